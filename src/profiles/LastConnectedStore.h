// SPDX-License-Identifier: GPL-3.0-or-later
// When each profile was last connected, kept in the window's own settings file (never in
// the preference files the profiles themselves live in). Profiles are told apart by name.
#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

namespace profiles {

class LastConnectedStore {
 public:
  std::optional<QDateTime> When(const QString& profileName) const;
  void Record(const QString& profileName, const QDateTime& when);
};

// The Profile table's text for a time (or "Never").
QString LastConnectedText(const std::optional<QDateTime>& when);

}  // namespace profiles
