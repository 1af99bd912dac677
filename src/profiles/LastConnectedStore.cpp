// SPDX-License-Identifier: GPL-3.0-or-later
#include "profiles/LastConnectedStore.h"

#include <QLocale>
#include <QObject>

#include "platform/qt/UiSettings.h"

namespace profiles {

namespace {

// A settings key for any profile name: hexadecimal UTF-8, so that slashes and other
// characters with a meaning in settings keys stay plain data.
QString KeyOf(const QString& profileName) {
  return QStringLiteral("LastConnected/") + QString::fromLatin1(profileName.toUtf8().toHex());
}

}  // namespace

std::optional<QDateTime> LastConnectedStore::When(const QString& profileName) const {
  const QDateTime when = QDateTime::fromString(
      platform::OpenUiSettings()->value(KeyOf(profileName)).toString(), Qt::ISODate);
  if (!when.isValid()) return std::nullopt;
  return when;
}

void LastConnectedStore::Record(const QString& profileName, const QDateTime& when) {
  const auto settings = platform::OpenUiSettings();
  settings->setValue(KeyOf(profileName), when.toUTC().toString(Qt::ISODate));
  settings->sync();
}

QString LastConnectedText(const std::optional<QDateTime>& when) {
  if (!when) return QObject::tr("Never");
  return QLocale().toString(when->toLocalTime(), QLocale::ShortFormat);
}

}  // namespace profiles
