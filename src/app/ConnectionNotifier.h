// SPDX-License-Identifier: GPL-3.0-or-later
// Desktop notifications of join outcomes: a link that came up, a link that went down and a
// join that failed, as the pages report them through the connection events. The user can
// turn them off; the choice is kept in the window's own settings file.
#pragma once

#include <QObject>
#include <QString>

namespace platform {
class ConnectionEvents;
class DesktopNotifier;
}  // namespace platform

class ConnectionNotifier : public QObject {
  Q_OBJECT
 public:
  ConnectionNotifier(platform::ConnectionEvents& events, platform::DesktopNotifier& notifier,
                     QObject* parent = nullptr);

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

 private:
  void Send(const QString& summary, const QString& body);

  platform::DesktopNotifier& notifier_;
  bool enabled_ = true;
};
