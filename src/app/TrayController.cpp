// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TrayController.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QSystemTrayIcon>

#include "app/ConnectionNotifier.h"
#include "driver/state/GlobalState.h"
#include "monitor/LinkStatusPageController.h"
#include "profiles/ProfilePageController.h"
#include "settings/AdvancePageController.h"
#include "survey/SiteSurveyPageController.h"

namespace {

// Used as the tooltip until the first link report, and as the prefix of every later tooltip.
constexpr const char* kApplicationName = "ZvConfig7100";

// Only empty hooks are given defaults, so a caller may replace one hook and keep the default for
// the other.
TrayController::Hooks WithDefaults(TrayController::Hooks hooks) {
  if (!hooks.trayAvailable)
    hooks.trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
  if (!hooks.quit) hooks.quit = [] { QCoreApplication::quit(); };
  return hooks;
}

QAction* AddAction(QMenu* menu, const QString& text, const char* name) {
  QAction* action = menu->addAction(text);
  action->setObjectName(name);
  return action;
}

}  // namespace

TrayController::TrayController(const Outlets& outlets, ConnectionNotifier& notifier,
                               QObject* parent)
    : TrayController(outlets, notifier, Hooks{}, parent) {}

// The menu has no parent, so this controller deletes it in the destructor, while the icon is a
// child of this object. From here on the main window's close events pass through eventFilter.
TrayController::TrayController(const Outlets& outlets, ConnectionNotifier& notifier, Hooks hooks,
                               QObject* parent)
    : QObject(parent),
      outlets_(outlets),
      notifier_(notifier),
      hooks_(WithDefaults(std::move(hooks))),
      menu_(new QMenu),
      icon_(new QSystemTrayIcon(QIcon(QStringLiteral(":/images/zvconfig.svg")), this)) {
  BuildMenu();
  icon_->setContextMenu(menu_);
  icon_->setToolTip(kApplicationName);
  // Only a plain click (Trigger) shows the window; a double or middle click does nothing here.
  connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
    if (why == QSystemTrayIcon::Trigger) ShowWindow();
  });
  if (outlets_.LinkStatusPage) {
    connect(outlets_.LinkStatusPage, &LinkStatusPageController::LinkShown, this,
            &TrayController::ShowLink);
  }
  if (outlets_.mainWindow) outlets_.mainWindow->installEventFilter(this);
  icon_->show();
}

TrayController::~TrayController() {
  if (outlets_.mainWindow) outlets_.mainWindow->removeEventFilter(this);
  delete icon_;  // before the menu it shows
  delete menu_;
}

void TrayController::BuildMenu() {
  menu_->setObjectName("TrayMenu");
  connect(AddAction(menu_, tr("Show Window"), "TrayShowWindow"), &QAction::triggered, this,
          &TrayController::ShowWindow);
  connect(AddAction(menu_, tr("Rescan"), "TrayRescan"), &QAction::triggered, this, [this] {
    if (outlets_.SiteSurveyPage) outlets_.SiteSurveyPage->OnRescan();
  });
  profilesMenu_ = menu_->addMenu(tr("Activate Profile"));
  profilesMenu_->setObjectName("TrayProfiles");
  profilesMenu_->menuAction()->setObjectName("TrayActivateProfile");
  radio_ = AddAction(menu_, tr("Radio On"), "TrayRadio");
  radio_->setCheckable(true);
  // Qt flips the check before triggered fires. RefreshMenu then sets it from G_bRadio, so the mark
  // shows the radio's real state after the switch rather than the click.
  connect(radio_, &QAction::triggered, this, [this] {
    if (outlets_.AdvancePage) outlets_.AdvancePage->OnRadioSwitch();
    RefreshMenu();
  });
  menu_->addSeparator();
  notifications_ = AddAction(menu_, tr("Desktop Notifications"), "TrayNotifications");
  notifications_->setCheckable(true);
  // toggled also fires when RefreshMenu sets the check; comparing with Enabled keeps that from
  // writing the same setting back.
  connect(notifications_, &QAction::toggled, this, [this](bool on) {
    if (on != notifier_.Enabled()) notifier_.SetEnabled(on);
  });
  menu_->addSeparator();
  connect(AddAction(menu_, tr("Quit"), "TrayQuit"), &QAction::triggered, this,
          &TrayController::Quit);
  // The menu is refreshed each time it opens, so the radio mark, the notification mark and the
  // profile list follow changes made in the window.
  connect(menu_, &QMenu::aboutToShow, this, &TrayController::RefreshMenu);
  RefreshMenu();
}

void TrayController::RefreshMenu() {
  radio_->setChecked(G_bRadio != 0);
  notifications_->setChecked(notifier_.Enabled());

  // clear deletes the previous profile actions and their connections. Each new action captures its
  // row index, and the list is rebuilt on every opening, so the index still matches the profile
  // shown.
  profilesMenu_->clear();
  const QStringList names =
      outlets_.ProfilePage ? outlets_.ProfilePage->ProfileNames() : QStringList();
  profilesMenu_->setEnabled(!names.isEmpty());
  for (int row = 0; row < names.size(); ++row) {
    QAction* action = profilesMenu_->addAction(names[row]);
    connect(action, &QAction::triggered, this, [this, row] {
      if (outlets_.ProfilePage) outlets_.ProfilePage->ActivateProfile(row);
    });
  }
}

void TrayController::ShowWindow() {
  QMainWindow* window = outlets_.mainWindow;
  if (!window) return;
  // showNormal brings back a minimised or hidden window; raise and activateWindow then put it in
  // front.
  window->showNormal();
  window->raise();
  window->activateWindow();
}

void TrayController::Quit() {
  // This is set before close, so eventFilter lets this close through instead of hiding the window.
  quitting_ = true;
  if (outlets_.mainWindow) outlets_.mainWindow->close();
  hooks_.quit();
}

QString TrayController::toolTip() const {
  return icon_->toolTip();
}

void TrayController::ShowLink(const QString& status, const QString& network, int signalPercent) {
  // For example, network "Home" at 72 gives "ZvConfig7100: Home, signal 72%", with the status text
  // left out. An empty network gives the name followed by the status alone.
  const QString text =
      network.isEmpty()
          ? tr("%1: %2").arg(kApplicationName, status)
          : tr("%1: %2, signal %3%").arg(kApplicationName, network).arg(signalPercent);
  // Only a change goes to the tray host, so an idle link costs nothing every 2 seconds.
  if (icon_->toolTip() != text) icon_->setToolTip(text);
}

bool TrayController::eventFilter(QObject* watched, QEvent* event) {
  // A close while quitting, or with no tray to return to, goes on as usual. Otherwise the event is
  // ignored so the window is not closed, and returning true stops it here.
  if (watched == outlets_.mainWindow && event->type() == QEvent::Close && !quitting_ &&
      hooks_.trayAvailable()) {
    // The tray keeps the utility within reach: closing only hides the window.
    outlets_.mainWindow->hide();
    event->ignore();
    return true;
  }
  return QObject::eventFilter(watched, event);
}
