// SPDX-License-Identifier: GPL-3.0-or-later
// What every controller is given when the main window's objects are created, and the
// outlets through which the controllers reach each other once all of them exist. The
// pages share it, so it sits below the main window's code that fills it in.
#pragma once

class QMainWindow;
class QTabWidget;
class ZX7100Access;
class ZvConfig7100Controller;
class SiteSurveyPageController;
class ProfilePageController;
class LinkStatusPageController;
class StatisticsPageController;
class AdvancePageController;
class AboutPageController;
class ProfileEditorController;
class WEPSettingController;
class HiddenSSIDController;
class TaskQueueAccess;
class ProfileListAccess;
class ConnectDialogReceiver;

namespace platform {
class AlertPanel;
class ConnectionEvents;
class UserDefaults;
}  // namespace platform

struct AppContext {
  ZX7100Access& Adapter;             // shared: it keeps no state between requests
  platform::AlertPanel& Alerts;      // every user-facing failure goes through it
  platform::UserDefaults& Defaults;  // the application's user-defaults domain
  // Plain-words progress and join outcomes for the status bar, tray and notifications;
  // null where nobody listens (some tests).
  platform::ConnectionEvents* Events = nullptr;
};

struct Outlets {
  QMainWindow* mainWindow = nullptr;
  QTabWidget* TabView = nullptr;
  ZvConfig7100Controller* MainController = nullptr;
  SiteSurveyPageController* SiteSurveyPage = nullptr;
  ProfilePageController* ProfilePage = nullptr;
  LinkStatusPageController* LinkStatusPage = nullptr;
  StatisticsPageController* StatisticsPage = nullptr;
  AdvancePageController* AdvancePage = nullptr;
  AboutPageController* AboutPage = nullptr;
  ProfileEditorController* ProfileEditor = nullptr;
  WEPSettingController* WEPSetting = nullptr;
  HiddenSSIDController* HiddenSSID = nullptr;
  // Some of the same objects seen through the narrow interfaces by which the survey and
  // profile pages and the survey's dialogs reach each other without including each
  // other's classes. Whoever sets the outlets above sets these too.
  TaskQueueAccess* TaskQueueOwner = nullptr;        // the Site Survey page
  ProfileListAccess* ProfileList = nullptr;         // the Profile page
  ConnectDialogReceiver* ConnectDialogs = nullptr;  // the Site Survey page
};
