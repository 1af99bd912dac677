// SPDX-License-Identifier: GPL-3.0-or-later
// Desktop notifications through the freedesktop notification service on the session bus
// (org.freedesktop.Notifications). A notification is sent without waiting for the server:
// without a bus or a server it is simply not shown.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace platform {

class DesktopNotifier : public QObject {
  Q_OBJECT
 public:
  explicit DesktopNotifier(QObject* parent = nullptr);
  DesktopNotifier(const QDBusConnection& bus, QObject* parent);

  void Notify(const QString& summary, const QString& body);

 signals:
  // The server's answer to one Notify call: its notification id, or 0 after an error.
  void Answered(uint id);

 private:
  QDBusConnection bus_;
};

}  // namespace platform
