// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/UiSettings.h"

#include <QDir>

namespace platform {

QString UiSettingsPath() {
  return QDir::homePath() + "/.config/zvconfig/zvconfig.ini";
}

// Each call builds a new QSettings on the same INI file; the caller owns it, and writes reach the
// disk on sync or destruction.
std::unique_ptr<QSettings> OpenUiSettings() {
  return std::make_unique<QSettings>(UiSettingsPath(), QSettings::IniFormat);
}

}  // namespace platform
