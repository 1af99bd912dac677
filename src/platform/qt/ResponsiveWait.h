// SPDX-License-Identifier: GPL-3.0-or-later
// A blocking wait on the main thread during which the windows keep painting what the program
// itself changes, and nothing else runs: no timer, no user input, no queued call (zero-time
// timers, queued signals, D-Bus calls and the tray menu's clicks, which arrive as D-Bus
// calls), no window-system event. Everything held back is delivered in order once the wait
// is over, so nothing can make a driver request in the middle of the work that waits.
#pragma once

#include <chrono>

namespace platform {

// Waits `duration`, showing the busy cursor meanwhile.
void WaitKeepingWindowsPainted(std::chrono::milliseconds duration);

}  // namespace platform
