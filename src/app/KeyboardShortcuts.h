// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's keyboard: Ctrl+Q quits; Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PgDown and
// Ctrl+PgUp switch tab pages; the tables hand Tab back to the focus chain; Enter on a
// survey row connects, Enter on a profile row activates it and Delete deletes it.
#pragma once

#include <functional>

struct Outlets;

// `quit` runs on Ctrl+Q.
void InstallKeyboardShortcuts(const Outlets& outlets, std::function<void()> quit);
