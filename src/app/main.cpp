// SPDX-License-Identifier: GPL-3.0-or-later
// zvconfig: reads its command line, waits until a user owns the console, then opens the
// main window.
#include <cstdio>

#include <QApplication>

#include "app/CommandLine.h"
#include "app/ConsoleUser.h"
#include "app/DesktopWindow.h"
#include "platform/Delay.h"

int main(int argc, char** argv) {
  if (const auto status = HandleCommandLine(argc, argv, stdout, stderr)) return *status;

  // Without a console user there is no display to open the window on.
  while (!ConsoleUserIsLoggedIn()) platform::Delay(3);

  QApplication application(argc, argv);
  QApplication::setApplicationName("ZvConfig7100");
  DesktopWindow window;
  window.objects().Show();
  return application.exec();
}
