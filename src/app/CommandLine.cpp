// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>

#ifndef ZV_VERSION
#define ZV_VERSION "unknown"
#endif

namespace {

constexpr int kUsageError = 2;

// Options that the application object takes for the window system; known here only so that
// they are not refused.
void AcceptWindowSystemOptions(QCommandLineParser& parser) {
  for (const char* name : {"platform", "platformpluginpath", "platformtheme", "plugin", "display",
                           "geometry", "qwindowgeometry", "qwindowtitle", "qwindowicon", "style",
                           "stylesheet", "session", "font", "name", "title"}) {
    QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }
  for (const char* name : {"reverse", "widgetcount", "sync", "nograb", "dograb"}) {
    QCommandLineOption option(QString::fromLatin1(name));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }
}

void Print(std::FILE* stream, const QString& text) {
  std::fputs(text.toLocal8Bit().constData(), stream);
  std::fflush(stream);
}

}  // namespace

std::optional<int> HandleCommandLine(int argc, char** argv, std::FILE* out, std::FILE* err) {
  // The parser words its usage from the application object; this one needs no display and
  // is gone again before the window's application object is made.
  int count = argc;
  const QCoreApplication application(count, argv);
  QCoreApplication::setApplicationVersion(QStringLiteral(ZV_VERSION));

  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Configures the wireless adapter: surveys networks, joins one, keeps "
                     "profiles, shows the link and sets the radio."));
  // The window system's options are written with one dash (-platform xcb).
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  AcceptWindowSystemOptions(parser);

  if (!parser.parse(QCoreApplication::arguments())) {
    Print(err, parser.errorText() + QStringLiteral("\n\n") + parser.helpText());
    return kUsageError;
  }
  if (parser.isSet(help)) {
    Print(out, parser.helpText());
    return 0;
  }
  if (parser.isSet(version)) {
    Print(out, QStringLiteral("zvconfig " ZV_VERSION "\n"));
    return 0;
  }
  return std::nullopt;
}
