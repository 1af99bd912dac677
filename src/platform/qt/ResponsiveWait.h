// SPDX-License-Identifier: GPL-3.0-or-later
// A blocking wait on the main thread during which the windows keep painting. User input and
// timers are held back until the wait is over and then delivered in order, so nothing the
// user or a timer asks for runs in the middle of the work that waits.
#pragma once

#include <chrono>

namespace platform {

// Waits `duration`, showing the busy cursor meanwhile.
void WaitKeepingWindowsPainted(std::chrono::milliseconds duration);

}  // namespace platform
