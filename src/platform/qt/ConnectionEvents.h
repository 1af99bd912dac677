// SPDX-License-Identifier: GPL-3.0-or-later
// What the utility is doing and how joins end, in plain words, for whoever shows it to the
// user: the status bar, the tray icon and desktop notifications. The pages emit these
// signals and never learn who listens; the main window's objects own the one instance.
#pragma once

#include <QObject>
#include <QString>

namespace platform {

class ConnectionEvents : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

 signals:
  // A sentence for the status bar ("Scanning…", "The radio is off", ...).
  void statusMessage(const QString& text);
  // A join the utility sent has left the task queue.
  void joining(const QString& ssid);
  // The link came up with this network.
  void joined(const QString& ssid);
  // A join the utility sent did not complete; reason is a plain sentence.
  void joinFailed(const QString& ssid, const QString& reason);
  // The link to this network went down.
  void linkLost(const QString& ssid);
};

}  // namespace platform
