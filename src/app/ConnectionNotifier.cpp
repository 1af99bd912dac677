// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ConnectionNotifier.h"

#include "platform/qt/ConnectionEvents.h"
#include "platform/qt/DesktopNotifier.h"
#include "platform/qt/UiSettings.h"

namespace {

// When the key is absent, notifications start enabled.
constexpr const char* kEnabledKey = "Notifications/Enabled";

// An empty SSID would read badly in the sentences below, so it gets a plain-words label instead.
QString NetworkLabel(const QString& ssid) {
  return ssid.isEmpty() ? QObject::tr("a network without a name") : ssid;
}

}  // namespace

ConnectionNotifier::ConnectionNotifier(platform::ConnectionEvents& events,
                                       platform::DesktopNotifier& notifier, QObject* parent)
    : QObject(parent),
      notifier_(notifier),
      enabled_(platform::OpenUiSettings()->value(kEnabledKey, true).toBool()) {
  connect(&events, &platform::ConnectionEvents::joined, this, [this](const QString& ssid) {
    Send(tr("Connected"), tr("Connected to %1.").arg(NetworkLabel(ssid)));
  });
  connect(&events, &platform::ConnectionEvents::linkLost, this, [this](const QString& ssid) {
    Send(tr("Disconnected"), tr("The link to %1 went down.").arg(NetworkLabel(ssid)));
  });
  connect(&events, &platform::ConnectionEvents::joinFailed, this,
          [this](const QString& ssid, const QString& reason) {
            // An empty reason is replaced by a generic sentence so that the body is never blank.
            Send(tr("Could not join %1").arg(NetworkLabel(ssid)),
                 reason.isEmpty() ? tr("The join did not complete.") : reason);
          });
}

void ConnectionNotifier::SetEnabled(bool enabled) {
  enabled_ = enabled;
  const auto settings = platform::OpenUiSettings();
  settings->setValue(kEnabledKey, enabled);
  // sync writes the choice at once, so it holds for the next start even if the program ends
  // abruptly.
  settings->sync();
}

void ConnectionNotifier::Send(const QString& summary, const QString& body) {
  // When notifications are turned off, the events still arrive and are simply dropped here.
  if (enabled_) notifier_.Notify(summary, body);
}
