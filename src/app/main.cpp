// SPDX-License-Identifier: GPL-3.0-or-later
// zvconfig: reads its command line, waits until a user owns the console, then opens the
// main window.
#include <cstdio>

#include <QApplication>

#include "app/CommandLine.h"
#include "app/ConnectionNotifier.h"
#include "app/ConsoleUser.h"
#include "app/MainWindowObjects.h"
#include "app/TrayController.h"
#include "platform/Delay.h"
#include "platform/qt/DesktopNotifier.h"

int main(int argc, char** argv) {
  if (const auto status = HandleCommandLine(argc, argv, stdout, stderr)) return *status;

  // Without a console user there is no display to open the window on.
  while (!ConsoleUserIsLoggedIn()) platform::Delay(3);

  QApplication application(argc, argv);
  QApplication::setApplicationName("ZvConfig7100");
  MainWindowObjects objects;
  platform::DesktopNotifier notifier;
  ConnectionNotifier notifications(objects.events(), notifier);
  TrayController tray(objects.outlets(), notifications);
  objects.Show();
  return application.exec();
}
