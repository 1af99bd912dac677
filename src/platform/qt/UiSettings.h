// SPDX-License-Identifier: GPL-3.0-or-later
// The window's own settings (geometry, notification choice, when each profile was last
// connected), kept apart from the preference files the adapter settings live in:
// ~/.config/zvconfig/zvconfig.ini.
#pragma once

#include <memory>

#include <QSettings>
#include <QString>

namespace platform {

QString UiSettingsPath();
std::unique_ptr<QSettings> OpenUiSettings();

}  // namespace platform
