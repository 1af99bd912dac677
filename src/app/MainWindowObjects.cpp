// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainWindowObjects.h"

#include <chrono>

#include <QCoreApplication>
#include <QFrame>
#include <QMainWindow>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/KeyboardShortcuts.h"
#include "app/ManagerNotice.h"
#include "app/StatusBarPresenter.h"
#include "app/WindowGeometry.h"
#include "app/ZvConfig7100Controller.h"
#include "driver/ZX7100Access.h"
#include "monitor/LinkStatusPageController.h"
#include "monitor/StatisticsPageController.h"
#include "platform/AtomicFile.h"
#include "platform/UserDefaults.h"
#include "platform/qt/ConnectionEvents.h"
#include "platform/qt/QtAlertPanel.h"
#include "platform/qt/ResponsiveWait.h"
#include "platform/qt/StatusTexts.h"
#include "platform/qt/VisibleFocusFrame.h"
#include "profiles/ProfileEditorController.h"
#include "profiles/ProfilePageController.h"
#include "settings/AboutPageController.h"
#include "settings/AdvancePageController.h"
#include "survey/HiddenSSIDController.h"
#include "survey/SiteSurveyPageController.h"
#include "survey/WEPSettingController.h"
#include "ui_MainWindow.h"

namespace {

std::unique_ptr<QMainWindow> LoadWindow(Ui::MainWindow& ui) {
  auto window = std::make_unique<QMainWindow>();
  ui.setupUi(window.get());
  return window;
}

std::string FileName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Tells the user that a preference file that could not be read was kept aside before a new
// one took its place. Each refused file is kept aside once, so this is said once for it.
// The save that kept it aside may run inside a supervision tick: the notice waits for the
// user without holding that tick or the ones after it.
void AlertKeptAside(platform::AlertPanel& alerts, const platform::KeptAsideFile& file) {
  const std::string name = FileName(file.path);
  alerts.Notify("A preference file could not be read.",
                name + " could not be read: " + file.reason + ". It has been kept unchanged as " +
                    file.keptAs + ", and a new " + name + " has been written in its place.");
}

// Puts a page controller's widget into its tab page, inside a scroll area: on a small
// screen (or a large scale factor) every control of the page stays reachable.
void FillTab(QWidget* tab, QWidget* page) {
  if (tab == nullptr || page == nullptr) return;
  auto* scroller = new QScrollArea;
  scroller->setObjectName(tab->objectName() + QStringLiteral("Scroller"));
  scroller->setFrameShape(QFrame::NoFrame);
  scroller->setFocusPolicy(Qt::NoFocus);  // Tab goes to the page's controls, not to the area
  scroller->setWidgetResizable(true);
  scroller->setWidget(page);
  tab->layout()->addWidget(scroller);
}

}  // namespace

MainWindowObjects::MainWindowObjects() : MainWindowObjects(Options{}) {}

MainWindowObjects::MainWindowObjects(const Options& options)
    : ui_(std::make_unique<Ui::MainWindow>()),
      window_(LoadWindow(*ui_)),
      windowAlerts_(options.alerts != nullptr
                        ? nullptr
                        : std::make_unique<platform::QtAlertPanel>(window_.get())),
      alerts_(options.alerts != nullptr ? *options.alerts : *windowAlerts_),
      defaults_(std::make_unique<platform::UserDefaults>(
          options.defaultsPath.empty() ? platform::UserDefaults::StandardDomainPath()
                                       : options.defaultsPath)),
      adapter_(std::make_unique<ZX7100Access>(alerts_)),
      events_(std::make_unique<platform::ConnectionEvents>()),
      context_{*adapter_, alerts_, *defaults_, events_.get()} {
  // Temporary files of saves that were killed in an earlier run (a save holds its own
  // locked, so one still in progress in another instance is left alone).
  platform::RemoveAbandonedTemporaries(platform::PreferencesDirectory());
  defaults_->SetKeptAsideReport(
      [this](const platform::KeptAsideFile& file) { AlertKeptAside(alerts_, file); });
  CreateControllers();
  InsertPages();
  ConnectOutlets();
  InstallWindowBehaviour(options);
  Awake();
}

MainWindowObjects::~MainWindowObjects() {
  // A window that goes without being closed (the program quits) still keeps its place.
  if (window_->isVisible()) geometry_->Save();
  // The controllers are children of the window and hold references into the context:
  // they go first. The notice goes with the window: the adapter no longer reports to it.
  adapter_->SetSetFailureReport({});
  window_.reset();
}

void MainWindowObjects::CreateControllers() {
  QMainWindow* parent = window_.get();
  outlets_.mainWindow = parent;
  outlets_.TabView = ui_->TabView;
  outlets_.MainController = new ZvConfig7100Controller(context_, parent);
  outlets_.SiteSurveyPage = new SiteSurveyPageController(context_, parent);
  outlets_.ProfilePage = new ProfilePageController(context_, parent);
  outlets_.LinkStatusPage = new LinkStatusPageController(context_, parent);
  outlets_.StatisticsPage = new StatisticsPageController(context_, parent);
  outlets_.AdvancePage = new AdvancePageController(context_, parent);
  outlets_.AboutPage = new AboutPageController(context_, parent);
  outlets_.ProfileEditor = new ProfileEditorController(context_, parent);
  outlets_.WEPSetting = new WEPSettingController(context_, parent);
  outlets_.HiddenSSID = new HiddenSSIDController(context_, parent);
  outlets_.TaskQueueOwner = outlets_.SiteSurveyPage;
  outlets_.ProfileList = outlets_.ProfilePage;
  outlets_.ConnectDialogs = outlets_.SiteSurveyPage;
}

void MainWindowObjects::InsertPages() {
  FillTab(ui_->ProfileTab, outlets_.ProfilePage->widget());
  FillTab(ui_->LinkStatusTab, outlets_.LinkStatusPage->widget());
  FillTab(ui_->SiteSurveyTab, outlets_.SiteSurveyPage->widget());
  FillTab(ui_->StatisticsTab, outlets_.StatisticsPage->widget());
  FillTab(ui_->AdvanceTab, outlets_.AdvancePage->widget());
  FillTab(ui_->AboutTab, outlets_.AboutPage->widget());
  // Large enough for the tallest page (the pages with history charts).
  window_->resize(window_->size().expandedTo(window_->minimumSizeHint()));
}

void MainWindowObjects::ConnectOutlets() {
  outlets_.MainController->setOutlets(outlets_);
  outlets_.SiteSurveyPage->setOutlets(outlets_);
  outlets_.ProfilePage->setOutlets(outlets_);
  outlets_.LinkStatusPage->setOutlets(outlets_);
  outlets_.StatisticsPage->setOutlets(outlets_);
  outlets_.AdvancePage->setOutlets(outlets_);
  outlets_.AboutPage->setOutlets(outlets_);
  outlets_.ProfileEditor->setOutlets(outlets_);
  outlets_.WEPSetting->setOutlets(outlets_);
  outlets_.HiddenSSID->setOutlets(outlets_);
  // A profile's Last Connected time follows what the driver reports about the link.
  QObject::connect(outlets_.LinkStatusPage, &LinkStatusPageController::AssociationReported,
                   outlets_.ProfilePage, &ProfilePageController::NoteAssociation);
}

void MainWindowObjects::Awake() {
  outlets_.SiteSurveyPage->awakeFromNib();
  outlets_.ProfilePage->awakeFromNib();
  outlets_.LinkStatusPage->awakeFromNib();
  outlets_.StatisticsPage->awakeFromNib();
  outlets_.AdvancePage->awakeFromNib();
  outlets_.AboutPage->awakeFromNib();
  outlets_.ProfileEditor->awakeFromNib();
  outlets_.WEPSetting->awakeFromNib();
  outlets_.HiddenSSID->awakeFromNib();
  // Last, so that the window opens on its page once every page is ready.
  outlets_.MainController->awakeFromNib();
}

void MainWindowObjects::InstallWindowBehaviour(const Options& options) {
  statusBar_ = new StatusBarPresenter(window_->statusBar(), *events_, window_.get());
  geometry_ = new WindowGeometryKeeper(window_.get());
  focusFrame_ = new platform::VisibleFocusFrame(window_.get());
  InstallKeyboardShortcuts(
      outlets_, options.quit ? options.quit : [] { QCoreApplication::quit(); });
  adapter_->SetScanWait([this](uint32_t ticks) { ScanWait(ticks); });
  managerNotice_ = new ManagerNotice(
      ManagerNotice::AskThrough(*adapter_),
      [events = events_.get()](const QString& text) { emit events->statusMessage(text); },
      window_.get());
  adapter_->SetSetFailureReport(
      [notice = managerNotice_](uint32_t oid) { notice->NoteSetFailed(oid); });
}

void MainWindowObjects::ScanWait(uint32_t ticks) {
  outlets_.SiteSurveyPage->ShowScanInProgress(true);
  emit events_->statusMessage(platform::status::Scanning());
  // Ticks of the 60 Hz clock.
  platform::WaitKeepingWindowsPainted(std::chrono::milliseconds(uint64_t{ticks} * 1000 / 60));
  emit events_->statusMessage(QString());
  outlets_.SiteSurveyPage->ShowScanInProgress(false);
}

void MainWindowObjects::Show() {
  geometry_->Restore();
  window_->show();
}
