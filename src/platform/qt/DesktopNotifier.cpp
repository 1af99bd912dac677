// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/DesktopNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace platform {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr const char* kApplicationName = "ZvConfig7100";
constexpr const char* kIconName = "network-wireless";
// A timeout of -1 leaves it to the notification server to decide how long the notification stays.
constexpr int kServerChoosesTimeout = -1;

}  // namespace

DesktopNotifier::DesktopNotifier(QObject* parent)
    : DesktopNotifier(QDBusConnection::sessionBus(), parent) {}

DesktopNotifier::DesktopNotifier(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), bus_(bus) {}

void DesktopNotifier::Notify(const QString& summary, const QString& body) {
  // Without a session-bus connection nothing is sent and Answered is never emitted.
  if (!bus_.isConnected()) return;
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
  // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout
  call << QString::fromLatin1(kApplicationName) << 0u << QString::fromLatin1(kIconName) << summary
       << body << QStringList() << QVariantMap() << kServerChoosesTimeout;
  // asyncCall does not block; the watcher is a child of the notifier, so it is destroyed with it
  // if the call never ends.
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    const QDBusPendingReply<uint> reply = *w;
    // Answered carries the id the server gave the notification, or 0 when the call failed.
    emit Answered(reply.isError() ? 0u : reply.value());
    // deleteLater rather than delete, since this runs inside the watcher's own finished signal.
    w->deleteLater();
  });
}

}  // namespace platform
