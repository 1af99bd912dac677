// SPDX-License-Identifier: GPL-3.0-or-later
// Shows the connection events in the main window's status bar, in plain words. A standing
// sentence says where things are ("Connected to NAME", "The radio is off", ...); an
// activity ("Scanning…") shows over it until an empty status message ends it. Both show in
// one label whose accessible name is the words shown, so a screen reader reads the message
// and hears of every change.
#pragma once

#include <QAccessible>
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

  // Where a change of the words is announced: Qt's accessibility update (the default), or
  // a recorder of the same form as an installed QAccessible update handler. Qt hands its
  // events to an update handler only while a screen reader is active.
  using Announcer = void (*)(QAccessibleEvent* event);
  void SetAnnouncer(Announcer announcer) { announce_ = announcer; }

 private:
  void OnStatusMessage(const QString& text);
  void ShowStanding(const QString& text);
  // Puts the activity, or without one the standing sentence, into the label; a change is
  // announced to assistive technology.
  void ShowCurrent();

  QStatusBar* bar_;
  QLabel* label_;
  QString standing_;
  QString activity_;
  Announcer announce_ = &QAccessible::updateAccessibility;
};
