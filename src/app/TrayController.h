// SPDX-License-Identifier: GPL-3.0-or-later
// The tray icon: its tool tip tells the current link and signal, its menu shows the window,
// rescans, activates a profile, switches the radio, turns notifications on or off and
// quits. While a tray is there, closing the window keeps the utility running in it; without
// one, closing the window quits.
#pragma once

#include <functional>

#include <QObject>
#include <QString>

#include "pages/AppContext.h"

class QAction;
class QMenu;
class QSystemTrayIcon;
class ConnectionNotifier;

class TrayController : public QObject {
  Q_OBJECT
 public:
  struct Hooks {
    std::function<bool()> trayAvailable;  // default: whether the desktop has a tray
    std::function<void()> quit;           // default: ends the application's event loop
  };

  TrayController(const Outlets& outlets, ConnectionNotifier& notifier, QObject* parent = nullptr);
  TrayController(const Outlets& outlets, ConnectionNotifier& notifier, Hooks hooks,
                 QObject* parent);
  ~TrayController() override;

  QSystemTrayIcon& icon() const { return *icon_; }
  QMenu& menu() const { return *menu_; }
  QString toolTip() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildMenu();
  // Brings the menu's checks and the profile list up to date before it opens.
  void RefreshMenu();
  void ShowWindow();
  void Quit();
  void ShowLink(const QString& status, const QString& network, int signalPercent);

  Outlets outlets_;
  ConnectionNotifier& notifier_;
  Hooks hooks_;
  QMenu* menu_ = nullptr;            // owned here (a menu without a parent widget)
  QSystemTrayIcon* icon_ = nullptr;  // child of this object
  QMenu* profilesMenu_ = nullptr;    // child of menu_
  QAction* radio_ = nullptr;
  QAction* notifications_ = nullptr;
  bool quitting_ = false;
};
