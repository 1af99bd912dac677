// SPDX-License-Identifier: GPL-3.0-or-later
// Shows the connection events in the main window's status bar, in plain words. A standing
// sentence says where things are ("Connected to NAME", "The radio is off", ...); an
// activity ("Scanning…") shows over it until an empty status message ends it.
#pragma once

#include <QObject>
#include <QString>

class QLabel;
class QStatusBar;

namespace platform {
class ConnectionEvents;
}

class StatusBarPresenter : public QObject {
  Q_OBJECT
 public:
  // Gives `bar` its accessible name and a label for the standing sentence.
  StatusBarPresenter(QStatusBar* bar, platform::ConnectionEvents& events,
                     QObject* parent = nullptr);

  // What the bar shows now: the activity while one runs, else the standing sentence.
  QString Text() const;

 private:
  void OnStatusMessage(const QString& text);
  void ShowStanding(const QString& text);

  QStatusBar* bar_;
  QLabel* standing_;
};
