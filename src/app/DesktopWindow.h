// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as the program runs it on a desktop: with its tray icon and the desktop
// notifications of connection events on the session bus.
#pragma once

#include "app/ConnectionNotifier.h"
#include "app/MainWindowObjects.h"
#include "app/TrayController.h"
#include "platform/qt/DesktopNotifier.h"

class DesktopWindow {
 public:
  DesktopWindow()
      : notifications_(objects_.events(), notifier_), tray_(objects_.outlets(), notifications_) {}

  MainWindowObjects& objects() { return objects_; }

 private:
  MainWindowObjects objects_;
  platform::DesktopNotifier notifier_;
  ConnectionNotifier notifications_;
  TrayController tray_;
};
