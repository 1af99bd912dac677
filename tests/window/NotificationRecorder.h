// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in notification server for tests: it owns org.freedesktop.Notifications on the
// session bus through a connection of its own, so that every notification the utility
// sends really crosses the bus, and it keeps what arrives.
#pragma once

#include <vector>

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace zvtest {

class NotificationRecorder : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
 public:
  struct Notification {
    QString application;
    QString summary;
    QString body;
  };

  NotificationRecorder();
  ~NotificationRecorder() override;
  // True once the service name is ours on the bus.
  bool Registered() const { return registered_; }
  const std::vector<Notification>& received() const { return received_; }

 public slots:
  uint Notify(const QString& application, uint replacesId, const QString& icon,
              const QString& summary, const QString& body, const QStringList& actions,
              const QVariantMap& hints, int timeout);
  QStringList GetCapabilities();
  void CloseNotification(uint id);

 private:
  QDBusConnection bus_;
  bool registered_ = false;
  std::vector<Notification> received_;
};

}  // namespace zvtest
