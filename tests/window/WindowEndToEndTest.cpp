// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on a real X server (xcb), against a running trelvaned, driven through its
// controls with Qt's test input: one pass through every page, checked against the service's
// journal, the preference files and what the pages show.
//
// Further cases drive the window as a keyboard user does, follow what the status bar says
// through joins that succeed and fail, and check that the window fits the screen. The
// window manager is openbox, started here when the display has none.
//
// With ZV_SCREENSHOT_DIR set, every page (and the two dialogs of the pass) is saved there
// as <page>.png while the pass runs; docs/screenshots holds the committed set.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include "AssociatedSsid.h"
#include "app/MainWindowObjects.h"
#include "app/StatusBarPresenter.h"
#include "driver/DriverRecords.h"
#include "driver/OidCatalogue.h"
#include "driver/ZX7100Access.h"
#include "driver/state/GlobalState.h"
#include "engine/TaskQueue.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "platform/qt/ConnectionEvents.h"
#include "platform/qt/StatusTexts.h"
#include "platform/qt/UiSettings.h"
#include "platform/qt/VisibleFocusFrame.h"
#include "profiles/ProfilePageController.h"
#include "profiles/ProfileStore.h"
#include "profiles/ProfileTableModel.h"
#include "support/EventLoop.h"
#include "support/Journal.h"
#include "support/PrivateEnvironment.h"
#include "support/RecordingAlertPanel.h"
#include "support/StoredProfile.h"
#include "support/TrelvanedFixture.h"
#include "survey/AccessPointTableModel.h"

namespace {

using zvtest::JournalLine;
namespace key = profiles::key;

constexpr const char* kHomeSsid = "ZvHome";
constexpr const char* kHomeBssid = "00-1A-2B-3C-00-03";
constexpr const char* kHomePassphrase = "correct horse battery";
constexpr const char* kAdapterMac = "00-0C-41-7A-10-01";

const std::string kScenario = R"({
  "adapter": {"mac": "00:0C:41:7A:10:01", "eeprom_version": "1.2",
              "counters": {"TransmittedFragmentCount": 1200, "FailedCount": 3}},
  "networks": [
    {"ssid": "ZvHome", "bssid": "00:1A:2B:3C:00:03", "channel": 11, "signal_dbm": -52,
     "security": "wpa-psk", "passphrase": "correct horse battery", "cipher": "aes"},
    {"ssid": "ZvCafe", "bssid": "00:1A:2B:3C:00:01", "channel": 1, "signal_dbm": -61},
    {"ssid": "ZvFlat", "bssid": "00:1A:2B:3C:00:02", "channel": 6, "signal_dbm": -74,
     "security": "wep", "wep_key": "A1B2C3D4E5"}
  ]})";

// Tab order of the main window.
enum Page { kProfilePage, kLinkStatusPage, kSurveyPage, kStatisticsPage, kAdvancePage, kAboutPage };

// A few supervision and survey ticks (2 seconds each) with room to spare.
constexpr int kTicksMs = 12000;

constexpr uint32_t Set(uint32_t oid) {
  return oid | OID_SET_FLAG;
}

std::string SsidOf(const std::vector<uint8_t>& payload) {
  NDIS_802_11_SSID ssid{};
  std::memcpy(&ssid, payload.data(), std::min(payload.size(), sizeof ssid));
  return std::string(reinterpret_cast<const char*>(ssid.Ssid), std::min(ssid.SsidLength, 32u));
}

class WindowEndToEndTest : public ::testing::Test {
 protected:
  virtual std::string Scenario() const { return kScenario; }

  void SetUp() override {
    ResetGlobalState();
    ProfileDataQueue.clear();
    ASSERT_TRUE(service.Start(Scenario())) << service.LastError();
    MainWindowObjects::Options options;
    options.alerts = &alerts;
    options.quit = [this] { ++quitRequests; };
    objects = std::make_unique<MainWindowObjects>(options);
    objects->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
  }
  void TearDown() override {
    objects.reset();
    ProfileDataQueue.clear();
    ResetGlobalState();
  }

  QMainWindow* window() { return objects->window(); }

  template <typename T>
  T* Control(QWidget* parent, const char* name) {
    T* control = parent->findChild<T*>(name);
    EXPECT_TRUE(control) << name;
    if (control) {
      EXPECT_EQ(control->accessibleName(), QString::fromLatin1(name));
    }
    return control;
  }
  template <typename T>
  T* Control(const char* name) {
    return Control<T>(window(), name);
  }

  void Click(QWidget* parent, const char* button) {
    if (auto* control = Control<QAbstractButton>(parent, button))
      QTest::mouseClick(control, Qt::LeftButton);
  }
  void Click(const char* button) { Click(window(), button); }

  // Clicks the page's tab, as a user does, and lets the page paint.
  void OpenPage(Page page) {
    auto* tabs = Control<QTabWidget>("TabView");
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
    ASSERT_EQ(tabs->currentIndex(), page);
    zvtest::RunEventLoopFor(100);
  }

  // Clicks the cell of `column` in the row whose `column` text is `text`; false when no
  // row shows it.
  static bool ClickRow(QTableView* table, int column, const QString& text) {
    for (int row = 0; row < table->model()->rowCount(); ++row) {
      const QModelIndex cell = table->model()->index(row, column);
      if (cell.data().toString() != text) continue;
      table->scrollTo(cell);
      QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(cell).center());
      return true;
    }
    return false;
  }

  // Picks an item of a list box with the keyboard, as a user without a mouse does: the
  // first item, then down to the wanted one.
  static void ChooseItem(QComboBox* box, const QString& text) {
    ASSERT_TRUE(box);
    const int wanted = box->findText(text);
    ASSERT_GE(wanted, 0) << text.toStdString();
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < wanted; ++i) QTest::keyClick(box, Qt::Key_Down);
    ASSERT_EQ(box->currentIndex(), wanted);
  }

  static void TypeInto(QLineEdit* field, const QString& text) {
    ASSERT_TRUE(field);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
  }

  // Saves what `widget`'s window shows on the X server as <name>.png when asked to.
  static void Screenshot(QWidget* widget, const char* name) {
    const QByteArray folder = qgetenv("ZV_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    zvtest::RunEventLoopFor(300);  // let the last changes paint
    QWidget* top = widget->window();
    QPixmap picture = top->screen()->grabWindow(top->winId());
    if (picture.isNull()) picture = top->grab();
    const QString path = QString::fromLocal8Bit(folder) + "/" + name + ".png";
    EXPECT_TRUE(picture.save(path)) << path.toStdString();
  }

  // The journal lines after a new mark, once `done` holds for them.
  std::string NewMark(const char* what) {
    const std::string mark = std::string(what) + "-" + std::to_string(++marks_);
    EXPECT_TRUE(service.Mark(mark));
    return mark;
  }
  std::vector<JournalLine> WaitAfter(
      const std::string& mark, const std::function<bool(const std::vector<JournalLine>&)>& done) {
    std::vector<JournalLine> after;
    zvtest::RunEventLoopUntil(
        [&] {
          after = zvtest::AfterMark(service.Journal(), mark);
          return done(after);
        },
        kTicksMs);
    return after;
  }
  static auto HasSet(uint32_t oid) {
    return [oid](const std::vector<JournalLine>& lines) {
      return !zvtest::StructCalls(lines, Set(oid)).empty();
    };
  }

  // The network the adapter is associated with now ("" when none).
  std::string AssociatedSsid() { return windowtest::AssociatedSsid(objects->context().Adapter); }

  int SurveyRows() { return Control<QTableView>("ApList")->model()->rowCount(); }
  QString LinkStatusText() { return Control<QLabel>("Status")->text(); }

  zvtest::TrelvanedFixture service;
  zvtest::RecordingAlertPanel alerts;
  std::unique_ptr<MainWindowObjects> objects;
  int quitRequests = 0;

 private:
  int marks_ = 0;
};

TEST_F(WindowEndToEndTest, OnePassThroughEveryPage) {
  const std::string connectedText = std::string("Connected <--> ") + kHomeSsid;
  const std::string linkText = std::string(kHomeSsid) + " <--> " + kHomeBssid;

  // --- Site Survey: the window opens on it; the first tick finds the adapter.
  auto* tabs = Control<QTabWidget>("TabView");
  ASSERT_EQ(tabs->currentIndex(), kSurveyPage);
  ASSERT_TRUE(zvtest::RunEventLoopUntil([&] { return SurveyRows() == 3; }, kTicksMs))
      << "rows: " << SurveyRows();

  std::string mark = NewMark("rescan");
  Click("Rescan");
  EXPECT_FALSE(WaitAfter(mark, HasSet(OID_802_11_BSSID_LIST_SCAN)).empty());
  ASSERT_TRUE(zvtest::RunEventLoopUntil([&] { return SurveyRows() == 3; }, kTicksMs));
  Screenshot(window(), "site-survey");

  // Join the WPA-PSK network: select its row, Connect, type the key into the security
  // dialog and confirm.
  auto* apList = Control<QTableView>("ApList");
  ASSERT_TRUE(ClickRow(apList, AccessPointTableModel::SsidColumn, kHomeSsid));
  bool securityAsked = false;
  zvtest::WhenModalAppears([&](QWidget* dialog) {
    securityAsked = true;
    auto* auth = Control<QComboBox>(dialog, "AuthenType");
    auto* encryption = Control<QComboBox>(dialog, "EncryType");
    EXPECT_EQ(auth->currentText(), "WPA-PSK");
    EXPECT_EQ(encryption->currentText(), "AES");
    TypeInto(Control<QLineEdit>(dialog, "WPAPreSharedKey"), kHomePassphrase);
    Screenshot(dialog, "security-dialog");
    Click(dialog, "OKButton");
  });
  mark = NewMark("connect");
  Click("Connect");
  ASSERT_TRUE(securityAsked);
  // A surveyed network is joined by its address or its name, whichever the row allows.
  const auto joined = WaitAfter(mark, [](const std::vector<JournalLine>& lines) {
    return !zvtest::StructCalls(lines, Set(OID_802_11_SSID)).empty() ||
           !zvtest::StructCalls(lines, Set(OID_802_11_BSSID)).empty();
  });
  EXPECT_FALSE(zvtest::StructCalls(joined, Set(ZX_OID_802_11_ADD_WPA)).empty() &&
               zvtest::StructCalls(joined, Set(OID_802_11_ADD_KEY)).empty())
      << "the pairwise master key reached the adapter";
  EXPECT_TRUE(zvtest::RunEventLoopUntil([&] { return AssociatedSsid() == kHomeSsid; }, kTicksMs));
  EXPECT_TRUE(zvtest::RunEventLoopUntil([&] { return LinkStatusText().toStdString() == linkText; },
                                        kTicksMs))
      << LinkStatusText().toStdString();
  EXPECT_TRUE(zvtest::RunEventLoopUntil(
      [&] { return Control<QLabel>("ConnectStatus")->text().toStdString() == connectedText; },
      kTicksMs))
      << Control<QLabel>("ConnectStatus")->text().toStdString();

  // --- Profile: add a WPA-PSK profile for the network through the editor, then activate it.
  ASSERT_NO_FATAL_FAILURE(OpenPage(kProfilePage));
  auto* profileList = Control<QTableView>("profileList");
  EXPECT_EQ(profileList->model()->rowCount(), 0);
  bool editorShown = false;
  zvtest::WhenModalAppears([&](QWidget* editor) {
    editorShown = true;
    TypeInto(Control<QLineEdit>(editor, "ProfileName"), "Home");
    auto* ssid = Control<QComboBox>(editor, "SSID");
    EXPECT_GE(ssid->findText(kHomeSsid), 0) << "the editor offers the surveyed networks";
    TypeInto(ssid->lineEdit(), kHomeSsid);
    auto* editorTabs = Control<QTabWidget>(editor, "TabView");
    QTest::mouseClick(editorTabs->tabBar(), Qt::LeftButton, {},
                      editorTabs->tabBar()->tabRect(1).center());
    EXPECT_EQ(editorTabs->currentIndex(), 1);
    ChooseItem(Control<QComboBox>(editor, "AuthenType"), "WPA-PSK");
    ChooseItem(Control<QComboBox>(editor, "EncryType"), "AES");
    TypeInto(Control<QLineEdit>(editor, "WPAPreSharedKey"), kHomePassphrase);
    Screenshot(editor, "profile-editor");
    Click(editor, "OKButton");
  });
  Click("AddButton");
  ASSERT_TRUE(editorShown);
  ASSERT_EQ(profileList->model()->rowCount(), 1);
  EXPECT_EQ(profileList->model()->index(0, ProfileTableModel::Profile).data().toString(), "Home");

  // The profile is stored with its key, in files only the user can read.
  const profiles::ProfileEntry* stored = nullptr;
  const platform::UserDefaults written;
  if (const platform::PlistValue* list = written.ObjectForKey(profiles::kProfilesDefaultsKey);
      list && list->asArray() && list->asArray()->size() == 1) {
    stored = list->asArray()->front().asDict();
  }
  ASSERT_TRUE(stored);
  EXPECT_EQ(profiles::EntryText(*stored, key::kSsid), kHomeSsid);
  EXPECT_EQ(profiles::EntryText(*stored, key::kWpaPsk), kHomePassphrase);
  for (const std::string& file : {platform::UserDefaults::StandardDomainPath(),
                                  platform::PreferencesDirectory() + "/Profile.plist"}) {
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0) << file;
    EXPECT_EQ(status.st_mode & 0777, 0600u) << file;
  }

  ASSERT_TRUE(ClickRow(profileList, ProfileTableModel::Profile, "Home"));
  mark = NewMark("activate");
  Click("ActivateButton");
  const auto activated = WaitAfter(mark, HasSet(OID_802_11_SSID));
  const auto profileSsidSets = zvtest::StructCalls(activated, Set(OID_802_11_SSID));
  ASSERT_FALSE(profileSsidSets.empty());
  EXPECT_EQ(SsidOf(zvtest::HexField(profileSsidSets.back(), "in")), kHomeSsid);
  {
    const platform::UserDefaults afterActivation;
    const platform::PlistValue* activation =
        afterActivation.ObjectForKey(profiles::kProfileSettingDefaultsKey);
    ASSERT_TRUE(activation && activation->asArray() && !activation->asArray()->empty());
    EXPECT_EQ(
        profiles::EntryText(*activation->asArray()->front().asDict(), key::kActiveProfileFlag),
        "YES");
  }
  EXPECT_TRUE(zvtest::RunEventLoopUntil([&] { return LinkStatusText().toStdString() == linkText; },
                                        kTicksMs));
  // The page's own tick marks the activated profile as the connected one.
  EXPECT_TRUE(zvtest::RunEventLoopUntil(
      [&] {
        return profileList->model()->index(0, ProfileTableModel::Mark).data(Qt::UserRole) ==
               "CHECKMRK";
      },
      kTicksMs));
  zvtest::RunEventLoopFor(2200);  // the table redraws the mark at its next tick
  Screenshot(window(), "profile");

  // --- Link Status: connected to the network, with channel, rate and figures.
  ASSERT_NO_FATAL_FAILURE(OpenPage(kLinkStatusPage));
  EXPECT_EQ(LinkStatusText().toStdString(), linkText);
  EXPECT_TRUE(Control<QLabel>("CurrentChannel")->text().startsWith("11"))
      << Control<QLabel>("CurrentChannel")->text().toStdString();
  EXPECT_FALSE(Control<QLabel>("CurrentTxRate")->text().isEmpty());
  Screenshot(window(), "link-status");

  // --- Statistics: counters reset through the adapter, then shown from zero again.
  ASSERT_NO_FATAL_FAILURE(OpenPage(kStatisticsPage));
  auto* transmitted = Control<QLabel>("FTS");
  ASSERT_TRUE(
      zvtest::RunEventLoopUntil([&] { return transmitted->text().toLongLong() >= 1200; }, kTicksMs))
      << transmitted->text().toStdString();
  mark = NewMark("reset");
  Click("ResetCounter");
  EXPECT_FALSE(WaitAfter(mark, HasSet(ZX_OID_802_11_RESET_COUNTERS)).empty());
  EXPECT_TRUE(
      zvtest::RunEventLoopUntil([&] { return transmitted->text().toLongLong() < 1200; }, kTicksMs))
      << transmitted->text().toStdString();
  Screenshot(window(), "statistics");

  // --- Advance: Apply sends the radio settings and keeps them in their file.
  ASSERT_NO_FATAL_FAILURE(OpenPage(kAdvancePage));
  const std::string advancedFile =
      platform::PreferencesDirectory() + "/AdvancedProfileSetting.plist";
  std::filesystem::remove(advancedFile);
  auto* apply = Control<QAbstractButton>("Apply");
  Click("EnableTXburst");
  ASSERT_TRUE(apply->isEnabled()) << "a changed setting enables Apply";
  mark = NewMark("apply");
  Click("Apply");
  const auto applied = WaitAfter(mark, HasSet(OID_802_11_DESIRED_RATES));
  EXPECT_FALSE(zvtest::StructCalls(applied, Set(OID_802_11_DESIRED_RATES)).empty());
  EXPECT_FALSE(zvtest::StructCalls(applied, Set(ZX_OID_802_11_STA_CONFIG)).empty())
      << "the changed burst setting went to the adapter";
  EXPECT_TRUE(std::filesystem::exists(advancedFile));
  EXPECT_FALSE(apply->isEnabled());
  Screenshot(window(), "advance");

  // --- About: the utility's version from its information file, the adapter's address.
  ASSERT_NO_FATAL_FAILURE(OpenPage(kAboutPage));
  EXPECT_FALSE(Control<QLabel>("ZvConfigVersion")->text().isEmpty());
  EXPECT_FALSE(Control<QLabel>("DriverVersion")->text().isEmpty());
  EXPECT_EQ(Control<QLabel>("MacAddress")->text().toStdString(), kAdapterMac);
  Screenshot(window(), "about");

  // Nothing in the pass asked the user about a failure.
  for (const auto& alert : alerts.alerts) ADD_FAILURE() << "alert: " << alert.title;
}

// --- The window as a user without a mouse, and the status bar ---------------------------

namespace status = platform::status;

const std::string kUsabilityScenario = R"({
  "adapter": {"mac": "00:0C:41:7A:10:01"},
  "networks": [
    {"ssid": "ZvHome", "bssid": "00:1A:2B:3C:00:03", "channel": 11, "signal_dbm": -52,
     "security": "wpa-psk", "passphrase": "correct horse battery", "cipher": "aes"},
    {"ssid": "ZvCafe", "bssid": "00:1A:2B:3C:00:01", "channel": 1, "signal_dbm": -61},
    {"ssid": "ZvShared", "bssid": "00:1A:2B:3C:00:02", "channel": 6, "signal_dbm": -70,
     "security": "wep", "wep_key": "A1B2C3D4E5", "wep_auth": "shared"}
  ]})";

// The same neighbourhood after the café's access point went out of range.
const std::string kCafeGoneScenario = R"({
  "adapter": {"mac": "00:0C:41:7A:10:01"},
  "networks": [
    {"ssid": "ZvHome", "bssid": "00:1A:2B:3C:00:03", "channel": 11, "signal_dbm": -52,
     "security": "wpa-psk", "passphrase": "correct horse battery", "cipher": "aes"},
    {"ssid": "ZvShared", "bssid": "00:1A:2B:3C:00:02", "channel": 6, "signal_dbm": -70,
     "security": "wep", "wep_key": "A1B2C3D4E5", "wep_auth": "shared"}
  ]})";

// A join is asked about after three ticks without a link; this leaves room for the ticks
// of the join itself and the answer.
constexpr int kJoinOutcomeMs = 20000;

class WindowUsabilityTest : public WindowEndToEndTest {
 protected:
  std::string Scenario() const override { return kUsabilityScenario; }

  QString StatusText() { return objects->statusBar().Text(); }
  // Where a key typed now goes: the control with the focus, else the window.
  QWidget* KeyTarget() {
    QWidget* focused = window()->focusWidget();
    return focused != nullptr ? focused : window();
  }
  bool WaitForStatus(const QString& text, int timeoutMs = kJoinOutcomeMs) {
    return zvtest::RunEventLoopUntil([&] { return StatusText() == text; }, timeoutMs);
  }

  // The survey row that carries the connected marker, or -1.
  int MarkedSurveyRow() {
    QAbstractItemModel* model = Control<QTableView>("ApList")->model();
    for (int row = 0; row < model->rowCount(); ++row) {
      if (!model->index(row, AccessPointTableModel::ConnectedMarker)
               .data(Qt::DecorationRole)
               .isNull()) {
        return row;
      }
    }
    return -1;
  }
  int SurveyRowOf(const QString& ssid) {
    QAbstractItemModel* model = Control<QTableView>("ApList")->model();
    for (int row = 0; row < model->rowCount(); ++row) {
      if (model->index(row, AccessPointTableModel::SsidColumn).data().toString() == ssid)
        return row;
    }
    return -1;
  }

  // Selects the row of `text` in `column` with the arrow keys, the table having the focus.
  static void KeyToRow(QTableView* table, int column, const QString& text) {
    table->setFocus(Qt::TabFocusReason);
    QTest::keyClick(table, Qt::Key_Home);
    for (int row = 0; row < table->model()->rowCount(); ++row) {
      if (table->currentIndex().sibling(table->currentIndex().row(), column).data().toString() ==
          text) {
        return;
      }
      QTest::keyClick(table, Qt::Key_Down);
    }
    ADD_FAILURE() << "no row shows " << text.toStdString();
  }

  // Joins a surveyed network with Enter on its row; `answer` fills in the security dialog
  // (null for an open network).
  void JoinWithKeyboard(const QString& ssid, std::function<void(QWidget*)> answer) {
    auto* apList = Control<QTableView>("ApList");
    KeyToRow(apList, AccessPointTableModel::SsidColumn, ssid);
    bool asked = false;
    if (answer) {
      zvtest::WhenModalAppears([&](QWidget* dialog) {
        asked = true;
        answer(dialog);
      });
    }
    QTest::keyClick(apList, Qt::Key_Return);
    if (answer) {
      EXPECT_TRUE(asked) << "the security dialog opened for " << ssid.toStdString();
    }
  }

  // Types into the field that has the focus when the dialog opens, then presses Enter.
  static void TypeKeyAndPressEnter(QWidget* dialog, const char* expectedField, const QString& key) {
    QWidget* focused = dialog->focusWidget();
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->objectName(), expectedField) << "focus is in the first key field";
    auto* field = qobject_cast<QLineEdit*>(focused);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->echoMode(), QLineEdit::Password) << "keys are masked";
    QTest::keyClicks(field, key);
    QTest::keyClick(field, Qt::Key_Return);  // OK is the default button
    EXPECT_FALSE(dialog->isVisible()) << "Enter confirmed the dialog";
  }

  // The window only, without the event loop running: for moments inside the scan wait.
  static void ScreenshotNow(QWidget* widget, const char* name) {
    const QByteArray folder = qgetenv("ZV_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    const QString path = QString::fromLocal8Bit(folder) + "/" + name + ".png";
    EXPECT_TRUE(widget->window()->grab().save(path)) << path.toStdString();
  }

  void StoreProfiles(std::initializer_list<profiles::ProfileEntry> entries) {
    platform::PlistArray list;
    for (const profiles::ProfileEntry& entry : entries) list.push_back(platform::PlistValue(entry));
    objects->context().Defaults.SetObject(profiles::kProfilesDefaultsKey,
                                          platform::PlistValue(list));
    objects->context().Defaults.Synchronize();
    objects->outlets().ProfilePage->RefreshProfileList();
  }
};

// Records what the window shows while the first scan holds the main thread.
class ScanMoment : public QObject {
 public:
  explicit ScanMoment(MainWindowObjects& objects) : objects_(objects) {
    QObject::connect(&objects.events(), &platform::ConnectionEvents::statusMessage, this,
                     [this](const QString& text) { OnStatus(text); });
  }
  bool seen = false;
  QString statusText;
  bool noteShown = false;
  int paints = 0;
  bool busyCursorWhilePainting = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      ++paints;
      const QCursor* cursor = QGuiApplication::overrideCursor();
      busyCursorWhilePainting |= cursor != nullptr && cursor->shape() == Qt::BusyCursor;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  void OnStatus(const QString& text) {
    QWidget* window = objects_.window();
    if (text == status::Scanning() && !seen) {
      seen = true;
      statusText = objects_.statusBar().Text();
      auto* note = window->findChild<QWidget*>("ScanningNote");
      noteShown = note != nullptr && note->isVisible();
      for (QWidget* widget : window->findChildren<QWidget*>()) widget->installEventFilter(this);
      // Something to paint while the scan waits: the wait must let it through.
      window->update();
      if (!qgetenv("ZV_SCREENSHOT_DIR").isEmpty()) {
        window->grab().save(QString::fromLocal8Bit(qgetenv("ZV_SCREENSHOT_DIR")) +
                            "/status-scanning.png");
      }
    } else if (text.isEmpty() && seen) {
      for (QWidget* widget : window->findChildren<QWidget*>()) widget->removeEventFilter(this);
    }
  }
  MainWindowObjects& objects_;
};

// True when no LAST_JOIN_RESULT query sits inside a configuration series (from its
// DISASSOCIATE to its SSID or BSSID set).
bool JoinQueriesOnlyBetweenSeries(const std::vector<JournalLine>& lines) {
  bool inSeries = false;
  for (const JournalLine& line : zvtest::CallsOfKind(lines, "struct")) {
    const uint32_t selector = zvtest::SelectorOf(line);
    if (selector == Set(OID_802_11_DISASSOCIATE)) inSeries = true;
    if (selector == Set(OID_802_11_SSID) || selector == Set(OID_802_11_BSSID)) inSeries = false;
    if (selector == ZX_OID_802_11_LAST_JOIN_RESULT && inSeries) return false;
  }
  return true;
}

TEST_F(WindowUsabilityTest, StatusBarSaysHowJoinsGoAndTheMarkerFollowsTheLink) {
  ScanMoment scan(*objects);
  auto* statusBar = window()->findChild<QStatusBar*>("StatusBar");
  ASSERT_TRUE(statusBar);
  EXPECT_EQ(statusBar->accessibleName(), "StatusBar");

  // The first tick scans: the window keeps painting meanwhile, says so, with a busy cursor.
  ASSERT_TRUE(zvtest::RunEventLoopUntil([&] { return SurveyRows() == 3; }, kTicksMs));
  EXPECT_TRUE(scan.seen);
  EXPECT_EQ(scan.statusText, status::Scanning());
  EXPECT_TRUE(scan.noteShown) << "the empty table says it scans";
  EXPECT_GT(scan.paints, 0) << "the window painted during the scan wait";
  EXPECT_TRUE(scan.busyCursorWhilePainting);
  EXPECT_FALSE(Control<QWidget>("ScanningNote")->isVisible());
  // No row is marked before the first probe (the adapter is not even associated).
  EXPECT_EQ(MarkedSurveyRow(), -1);

  // A wrong passphrase.
  std::string mark = NewMark("wrong-key");
  JoinWithKeyboard("ZvHome", [](QWidget* dialog) {
    TypeKeyAndPressEnter(dialog, "WPAPreSharedKey", "not the passphrase");
  });
  ASSERT_TRUE(WaitForStatus(status::Joining("ZvHome"), kTicksMs)) << StatusText().toStdString();
  Screenshot(window(), "status-joining");
  EXPECT_TRUE(WaitForStatus(status::CouldNotJoin("ZvHome", status::WrongKey())))
      << StatusText().toStdString();
  Screenshot(window(), "status-wrong-key");
  EXPECT_EQ(Control<QLabel>("ConnectStatus")->text(), "** Disconnected **")
      << "the page's own text stays as it was";

  // A shared-key WEP network joined with "Open" (the dialog's choice for WEP networks).
  JoinWithKeyboard("ZvShared", [this](QWidget* dialog) {
    EXPECT_EQ(Control<QComboBox>(dialog, "AuthenType")->currentText(), "Open");
    TypeKeyAndPressEnter(dialog, "WEPKey1Text", "A1B2C3D4E5");
  });
  EXPECT_TRUE(WaitForStatus(status::CouldNotJoin("ZvShared", status::SharedKeyWanted())))
      << StatusText().toStdString();
  Screenshot(window(), "status-shared-key");

  // The right passphrase: no question to the driver, the link comes up, the row is marked.
  mark = NewMark("right-key");
  JoinWithKeyboard("ZvHome", [](QWidget* dialog) {
    TypeKeyAndPressEnter(dialog, "WPAPreSharedKey", kHomePassphrase);
  });
  EXPECT_TRUE(WaitForStatus(status::Connected("ZvHome"))) << StatusText().toStdString();
  EXPECT_TRUE(zvtest::RunEventLoopUntil([&] { return MarkedSurveyRow() == SurveyRowOf("ZvHome"); },
                                        kTicksMs));
  Screenshot(window(), "status-connected");
  EXPECT_TRUE(zvtest::StructCalls(zvtest::AfterMark(service.Journal(), mark),
                                  ZX_OID_802_11_LAST_JOIN_RESULT)
                  .empty());

  // The café goes out of range between the choice and the join. The link to ZvHome goes
  // down as the join starts: the marker goes with it at the next probe.
  auto* apList = Control<QTableView>("ApList");
  KeyToRow(apList, AccessPointTableModel::SsidColumn, "ZvCafe");
  const std::string gone = service.Environment().HomeDir() + "/cafe-gone.json";
  {
    QFile file(QString::fromStdString(gone));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kCafeGoneScenario.c_str());
  }
  QTest::keyClick(apList, Qt::Key_Return);
  ASSERT_EQ(service.Control("load " + gone), "ok");
  ASSERT_TRUE(WaitForStatus(status::Joining("ZvCafe"), kTicksMs)) << StatusText().toStdString();
  EXPECT_TRUE(zvtest::RunEventLoopUntil([&] { return MarkedSurveyRow() == -1; }, 2500))
      << "the marker left the old network at the first probe after the link went down";
  EXPECT_TRUE(WaitForStatus(status::CouldNotJoin("ZvCafe", status::OutOfRange())))
      << StatusText().toStdString();
  Screenshot(window(), "status-out-of-range");

  const auto all = service.Journal();
  EXPECT_GE(zvtest::StructCalls(all, ZX_OID_802_11_LAST_JOIN_RESULT).size(), 3u);
  EXPECT_TRUE(JoinQueriesOnlyBetweenSeries(all));
  for (const auto& alert : alerts.alerts) ADD_FAILURE() << "alert: " << alert.title;
}

TEST_F(WindowUsabilityTest, StatusBarExplainsEmptyPagesAndTheRadioBringsTheProfileBack) {
  ASSERT_TRUE(zvtest::RunEventLoopUntil([&] { return SurveyRows() == 3; }, kTicksMs));
  StoreProfiles({testsupport::StoredProfile({{key::kProfileName, "Home"},
                                             {key::kSsid, kHomeSsid},
                                             {key::kAuthenticationType, "2"},
                                             {key::kEncryptionType, "1"},
                                             {key::kWpaPsk, kHomePassphrase}})});
  ASSERT_NO_FATAL_FAILURE(OpenPage(kProfilePage));
  ASSERT_TRUE(ClickRow(Control<QTableView>("profileList"), ProfileTableModel::Profile, "Home"));
  Click("ActivateButton");
  ASSERT_TRUE(WaitForStatus(status::Connected(kHomeSsid))) << StatusText().toStdString();

  // Radio off: the survey empties and the status bar says why.
  ASSERT_NO_FATAL_FAILURE(OpenPage(kAdvancePage));
  Click("Radio");
  EXPECT_TRUE(WaitForStatus(status::RadioOff(), kTicksMs)) << StatusText().toStdString();
  Screenshot(window(), "status-radio-off");
  EXPECT_EQ(AssociatedSsid(), "");

  // Radio on: the driver asks for the active profile again, and the link comes back.
  const std::string mark = NewMark("radio-on");
  Click("Radio");
  const auto reapplied = WaitAfter(mark, HasSet(OID_802_11_SSID));
  EXPECT_FALSE(zvtest::StructCalls(reapplied, ZX_OID_802_11_QUERY_REAPPLY_READY).empty());
  const auto ssidSets = zvtest::StructCalls(reapplied, Set(OID_802_11_SSID));
  ASSERT_FALSE(ssidSets.empty());
  EXPECT_EQ(SsidOf(zvtest::HexField(ssidSets.back(), "in")), kHomeSsid);
  EXPECT_TRUE(zvtest::RunEventLoopUntil([&] { return AssociatedSsid() == kHomeSsid; }, kTicksMs));
  EXPECT_TRUE(WaitForStatus(status::Connected(kHomeSsid))) << StatusText().toStdString();

  // No driver service: the status bar says what to start.
  ASSERT_EQ(service.Control("unplug"), "ok");
  EXPECT_TRUE(WaitForStatus(status::NoAdapter(), kTicksMs)) << StatusText().toStdString();
  Screenshot(window(), "status-no-adapter");
  ASSERT_EQ(service.Control("plug"), "ok");
  EXPECT_TRUE(
      zvtest::RunEventLoopUntil([&] { return StatusText() != status::NoAdapter(); }, kTicksMs));
}

TEST_F(WindowUsabilityTest, EverythingWorksFromTheKeyboard) {
  ASSERT_TRUE(zvtest::RunEventLoopUntil([&] { return SurveyRows() == 3; }, kTicksMs));
  auto* tabs = Control<QTabWidget>("TabView");
  auto* apList = Control<QTableView>("ApList");
  auto framed = [&] { return objects->focusFrame().FramedWidget(); };

  // Tab leaves the table for the page's buttons, Shift+Tab comes back; the frame follows.
  KeyToRow(apList, AccessPointTableModel::SsidColumn, "ZvCafe");
  EXPECT_EQ(framed(), apList);
  QTest::keyClick(apList, Qt::Key_Tab);
  QWidget* next = window()->focusWidget();
  ASSERT_TRUE(next);
  EXPECT_NE(next, apList) << "Tab left the table";
  EXPECT_TRUE(qobject_cast<QAbstractButton*>(next)) << next->objectName().toStdString();
  EXPECT_EQ(framed(), next);
  EXPECT_TRUE(objects->window()->findChild<QWidget*>("FocusFrame")->isVisible());
  QTest::keyClick(next, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(window()->focusWidget(), apList);

  // Enter on an open network's row joins it.
  std::string mark = NewMark("enter-joins");
  QTest::keyClick(apList, Qt::Key_Return);
  EXPECT_FALSE(WaitAfter(mark, HasSet(OID_802_11_BSSID)).empty());
  EXPECT_TRUE(zvtest::RunEventLoopUntil([&] { return AssociatedSsid() == "ZvCafe"; }, kTicksMs));

  // Tab pages from the keyboard.
  const std::pair<QKeyCombination, int> switches[] = {
      {Qt::CTRL | Qt::Key_Tab, kStatisticsPage},
      {Qt::CTRL | Qt::Key_PageUp, kSurveyPage},
      {Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, kLinkStatusPage},
      {Qt::CTRL | Qt::Key_PageDown, kSurveyPage},
      {Qt::CTRL | Qt::Key_PageUp, kLinkStatusPage},
      {Qt::CTRL | Qt::Key_PageUp, kProfilePage},
  };
  for (const auto& [keys, page] : switches) {
    QTest::keyClick(KeyTarget(), keys.key(), keys.keyboardModifiers());
    EXPECT_EQ(tabs->currentIndex(), page) << QKeySequence(keys).toString().toStdString();
  }

  // Profile page: Enter activates, Tab reaches the buttons, Delete asks first.
  StoreProfiles(
      {testsupport::StoredProfile({{key::kProfileName, "Home"},
                                   {key::kSsid, kHomeSsid},
                                   {key::kAuthenticationType, "2"},
                                   {key::kEncryptionType, "1"},
                                   {key::kWpaPsk, kHomePassphrase}}),
       testsupport::StoredProfile({{key::kProfileName, "Cafe"}, {key::kSsid, "ZvCafe"}})});
  auto* profileList = Control<QTableView>("profileList");
  KeyToRow(profileList, ProfileTableModel::Profile, "Home");
  mark = NewMark("enter-activates");
  QTest::keyClick(profileList, Qt::Key_Enter, Qt::KeypadModifier);
  const auto activated = WaitAfter(mark, HasSet(OID_802_11_SSID));
  ASSERT_FALSE(zvtest::StructCalls(activated, Set(OID_802_11_SSID)).empty());
  EXPECT_EQ(
      SsidOf(zvtest::HexField(zvtest::StructCalls(activated, Set(OID_802_11_SSID)).back(), "in")),
      kHomeSsid);

  QTest::keyClick(profileList, Qt::Key_Tab);
  EXPECT_EQ(window()->focusWidget(), Control<QWidget>("AddButton"));
  for (const char* button : {"DeleteButton", "EditButton", "ActivateButton"}) {
    QTest::keyClick(window()->focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(window()->focusWidget(), Control<QWidget>(button));
  }

  // The editor through its mnemonic: the profile name has the focus, keys are masked, the
  // security page puts the focus into its first key field.
  KeyToRow(profileList, ProfileTableModel::Profile, "Home");
  bool edited = false;
  zvtest::WhenModalAppears([&](QWidget* editor) {
    edited = true;
    EXPECT_EQ(editor->focusWidget(), Control<QWidget>(editor, "ProfileName"));
    auto* key = Control<QLineEdit>(editor, "WPAPreSharedKey");
    auto* showKeys = Control<QCheckBox>(editor, "ShowKeys");
    EXPECT_EQ(key->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(qobject_cast<QPushButton*>(Control<QWidget>(editor, "OKButton"))->isDefault());
    auto* editorTabs = Control<QTabWidget>(editor, "TabView");
    QTest::keyClick(editorTabs, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(editorTabs->currentIndex(), 1);
    EXPECT_EQ(editor->focusWidget(), key);
    showKeys->setFocus();
    QTest::keyClick(showKeys, Qt::Key_Space);
    EXPECT_EQ(key->echoMode(), QLineEdit::Normal) << "Show keys shows them";
    EXPECT_EQ(key->text(), kHomePassphrase);
    Screenshot(editor, "profile-editor-keys");
    QTest::keyClick(editor->focusWidget(), Qt::Key_Escape);
  });
  // A mnemonic clicks its button the way a click looks: after a short delay.
  QTest::keyClick(profileList, Qt::Key_E, Qt::AltModifier);
  ASSERT_TRUE(zvtest::RunEventLoopUntil([&] { return edited; }, 3000)) << "Alt+E opened the editor";
  // The window manager hands the focus back to the main window once the sheet is gone.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window()));

  alerts.confirmAnswer = false;
  KeyToRow(profileList, ProfileTableModel::Profile, "Cafe");
  QTest::keyClick(profileList, Qt::Key_Delete);
  Click("DeleteButton");
  using Question = zvtest::RecordingAlertPanel::Alert;
  EXPECT_EQ(alerts.questions, (std::vector<Question>{{"Delete the profile \"Cafe\"?", "Delete"},
                                                     {"Delete the profile \"Cafe\"?", "Delete"}}));
  EXPECT_EQ(profileList->model()->rowCount(), 2) << "declined twice: nothing deleted";
  alerts.confirmAnswer = true;
  KeyToRow(profileList, ProfileTableModel::Profile, "Cafe");
  QTest::keyClick(profileList, Qt::Key_Delete);
  EXPECT_EQ(profileList->model()->rowCount(), 1);

  // The security dialog: focus in the key field, OK the default, keys masked until asked.
  QTest::keyClick(KeyTarget(), Qt::Key_PageDown, Qt::ControlModifier);
  QTest::keyClick(KeyTarget(), Qt::Key_PageDown, Qt::ControlModifier);
  ASSERT_EQ(tabs->currentIndex(), kSurveyPage)
      << "focus on " << KeyTarget()->objectName().toStdString();
  mark = NewMark("dialog-keys");
  JoinWithKeyboard(kHomeSsid, [this](QWidget* dialog) {
    EXPECT_TRUE(qobject_cast<QPushButton*>(Control<QWidget>(dialog, "OKButton"))->isDefault());
    auto* showKeys = Control<QCheckBox>(dialog, "ShowKeys");
    EXPECT_FALSE(showKeys->isChecked());
    TypeKeyAndPressEnter(dialog, "WPAPreSharedKey", kHomePassphrase);
  });
  EXPECT_FALSE(WaitAfter(mark, HasSet(ZX_OID_802_11_ADD_WPA)).empty());

  QTest::keyClick(KeyTarget(), Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(quitRequests, 1) << "Ctrl+Q quits";
  for (const auto& alert : alerts.alerts) ADD_FAILURE() << "alert: " << alert.title;
}

// --- Fitting the screen ------------------------------------------------------------------

// Run on an 800x600 screen and at scale factor 2 by the test command (see CMakeLists.txt),
// and on whatever screen the rest of the window test has.
class WindowFit : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobalState();
    ProfileDataQueue.clear();
  }
  void TearDown() override { ResetGlobalState(); }

  std::unique_ptr<MainWindowObjects> OpenWindow() {
    MainWindowObjects::Options options;
    options.alerts = &alerts;
    auto objects = std::make_unique<MainWindowObjects>(options);
    objects->Show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(objects->window()));
    // The window manager frames and places the window; a loaded machine may take a while.
    QWidget* window = objects->window();
    zvtest::RunEventLoopUntil([&] { return window->frameGeometry() != window->geometry(); }, 3000);
    zvtest::RunEventLoopFor(300);
    return objects;
  }

  zvtest::PrivateEnvironment environment;  // no driver service, and a home of its own
  zvtest::RecordingAlertPanel alerts;
};

TEST_F(WindowFit, FirstSizeFitsTheScreenAndEveryControlIsReachable) {
  auto objects = OpenWindow();
  QMainWindow* window = objects->window();
  const QRect available = window->screen()->availableGeometry();
  EXPECT_TRUE(available.contains(window->frameGeometry()))
      << "frame " << window->frameGeometry().width() << "x" << window->frameGeometry().height()
      << " on " << available.width() << "x" << available.height();

  auto* tabs = window->findChild<QTabWidget*>("TabView");
  ASSERT_TRUE(tabs);
  for (int page = 0; page < tabs->count(); ++page) {
    tabs->setCurrentIndex(page);
    zvtest::RunEventLoopFor(50);
    auto* scroller = qobject_cast<QScrollArea*>(tabs->currentWidget()->findChild<QScrollArea*>());
    ASSERT_TRUE(scroller) << "page " << page;
    for (QWidget* control : scroller->widget()->findChildren<QWidget*>()) {
      const bool interactive =
          qobject_cast<QAbstractButton*>(control) || qobject_cast<QLineEdit*>(control) ||
          qobject_cast<QComboBox*>(control) || qobject_cast<QSlider*>(control) ||
          qobject_cast<QAbstractItemView*>(control);
      if (!interactive || !control->isVisibleTo(scroller->widget())) continue;
      // The parts of a table (headers, corner button) come with the table.
      bool part = false;
      for (QWidget* up = control->parentWidget(); up != nullptr; up = up->parentWidget())
        part = part || qobject_cast<QAbstractItemView*>(up) != nullptr;
      if (part) continue;
      scroller->ensureWidgetVisible(control, 0, 0);
      zvtest::RunEventLoopFor(5);
      // Scrolled to, a control that fits the visible part of the page is seen whole; a
      // larger one (a table) is seen in part and scrolls itself.
      const QRect visible(scroller->viewport()->mapTo(window, QPoint(0, 0)),
                          scroller->viewport()->size());
      const QRect rect(control->mapTo(window, QPoint(0, 0)), control->size());
      const bool fits =
          control->width() <= visible.width() && control->height() <= visible.height();
      EXPECT_TRUE((fits ? visible.contains(rect) : visible.intersects(rect)) &&
                  window->rect().contains(visible))
          << "page " << page << ": " << control->objectName().toStdString() << " at " << rect.x()
          << "," << rect.y() << " " << rect.width() << "x" << rect.height() << ", visible "
          << visible.x() << "," << visible.y() << " " << visible.width() << "x" << visible.height();
    }
  }
  tabs->setCurrentIndex(kSurveyPage);
  zvtest::RunEventLoopFor(300);
  const QByteArray folder = qgetenv("ZV_SCREENSHOT_DIR");
  if (!folder.isEmpty()) {
    const QSize screen = window->screen()->size();
    const QString name = QStringLiteral("window-%1x%2%3")
                             .arg(screen.width())
                             .arg(screen.height())
                             .arg(window->devicePixelRatio() > 1 ? "-scale2" : "");
    QPixmap picture = window->screen()->grabWindow(0);
    EXPECT_TRUE(picture.save(QString::fromLocal8Bit(folder) + "/" + name + ".png"));
  }
}

TEST_F(WindowFit, PlaceAndSizeAreKeptForTheNextStart) {
  QRect left;
  {
    auto objects = OpenWindow();
    QMainWindow* window = objects->window();
    const QRect available = window->screen()->availableGeometry();
    // Far from the centred first place, so that a place not kept would show.
    window->resize(window->size() - QSize(200, 150));
    window->move(available.topLeft() + QPoint(10, 10));
    zvtest::RunEventLoopFor(400);
    left = window->geometry();
    window->close();
  }
  EXPECT_TRUE(QFile::exists(platform::UiSettingsPath()));
  auto objects = OpenWindow();
  EXPECT_EQ(objects->window()->size(), left.size());
  // The window manager may shift the window by its frame.
  EXPECT_LE((objects->window()->geometry().topLeft() - left.topLeft()).manhattanLength(), 30);
}

}  // namespace

namespace {

// True when a window manager runs on the display (it announces itself on the root window).
bool WindowManagerRunning() {
  QProcess xprop;
  xprop.start(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"});
  if (!xprop.waitForFinished(3000)) return false;
  return xprop.readAllStandardOutput().contains("window id");
}

// A bare X server (xvfb-run) gets openbox, so that the window is framed, placed and
// focused as on a desktop. A display that has its own window manager keeps it.
std::unique_ptr<QProcess> StartWindowManager() {
  if (WindowManagerRunning()) return nullptr;
  if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()) {
    std::fputs("window test: openbox not found; running without a window manager\n", stderr);
    return nullptr;
  }
  auto openbox = std::make_unique<QProcess>();
  openbox->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  openbox->start(QStringLiteral("openbox"), {"--sm-disable"});
  if (!openbox->waitForStarted(3000)) return nullptr;
  for (int i = 0; i < 60 && !WindowManagerRunning(); ++i) zvtest::RunEventLoopFor(50);
  return openbox;
}

}  // namespace

int main(int argc, char** argv) {
  // The pass runs on a real X server; without one there is nothing to test.
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    std::fputs("window test: no X display (run it under xvfb-run); skipped\n", stderr);
    return 77;
  }
  qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication application(argc, argv);
  const std::unique_ptr<QProcess> windowManager = StartWindowManager();
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  if (windowManager) {
    windowManager->terminate();
    windowManager->waitForFinished(3000);
  }
  return result;
}
