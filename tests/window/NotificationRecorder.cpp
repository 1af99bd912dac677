// SPDX-License-Identifier: GPL-3.0-or-later
#include "NotificationRecorder.h"

namespace zvtest {

namespace {
// A named connection of its own, apart from the application's default session connection, so the
// service belongs to a separate bus client and each notification really travels over the bus; the
// destructor disconnects by this same name.
constexpr const char* kConnectionName = "zvtest-notification-recorder";
}

NotificationRecorder::NotificationRecorder()
    : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnectionName)) {
  // Registered only if connecting, exporting the slots at the spec's object path and claiming the
  // well-known name all succeed; the && chain stops at the first failure.
  registered_ = bus_.isConnected() &&
                bus_.registerObject("/org/freedesktop/Notifications", this,
                                    QDBusConnection::ExportAllSlots) &&
                bus_.registerService("org.freedesktop.Notifications");
}

NotificationRecorder::~NotificationRecorder() {
  bus_.unregisterService("org.freedesktop.Notifications");
  bus_.unregisterObject("/org/freedesktop/Notifications");
  QDBusConnection::disconnectFromBus(kConnectionName);
}

uint NotificationRecorder::Notify(const QString& application, uint, const QString&,
                                  const QString& summary, const QString& body, const QStringList&,
                                  const QVariantMap&, int) {
  received_.push_back({application, summary, body});
  // The id is the running count, so the first notification gets 1 and the second 2; replacesId is
  // ignored, so every call adds an entry.
  return static_cast<uint>(received_.size());
}

QStringList NotificationRecorder::GetCapabilities() {
  return {QStringLiteral("body")};
}

// Closing does nothing, so what was received is kept.
void NotificationRecorder::CloseNotification(uint) {}

}  // namespace zvtest
