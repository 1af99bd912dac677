// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on a real X server against trelvaned, on a session bus with a recording
// notification server: the survey table sorted with the connected marker and every action
// on the row the user sees, the tray menu, notifications reaching the bus, and both
// history charts after the adapter was unplugged and plugged and the neighbourhood changed
// under a storm of rescans.
//
// With ZV_SCREENSHOT_DIR set, the charts are saved there as link-history.png and
// traffic-history.png; docs/screenshots holds the committed pair.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include "AssociatedSsid.h"
#include "NotificationRecorder.h"
#include "app/ConnectionNotifier.h"
#include "app/MainWindowObjects.h"
#include "app/TrayController.h"
#include "driver/DriverRecords.h"
#include "driver/OidCatalogue.h"
#include "driver/ZX7100Access.h"
#include "driver/state/GlobalState.h"
#include "engine/TaskQueue.h"
#include "monitor/LinkHistoryChart.h"
#include "monitor/LinkStatusPageController.h"
#include "monitor/StatisticsPageController.h"
#include "monitor/TrafficHistoryChart.h"
#include "platform/UserDefaults.h"
#include "platform/qt/ConnectionEvents.h"
#include "platform/qt/DesktopNotifier.h"
#include "platform/qt/UiSettings.h"
#include "profiles/ProfilePageController.h"
#include "profiles/ProfileStore.h"
#include "support/EventLoop.h"
#include "support/Journal.h"
#include "support/RecordingAlertPanel.h"
#include "support/StoredProfile.h"
#include "support/TrelvanedFixture.h"
#include "survey/AccessPointTableModel.h"

namespace {

using zvtest::JournalLine;

// Listed weakest-in-the-middle, so that the view's order by signal differs from the list's.
const std::string kScenario = R"({
  "adapter": {"mac": "00:0C:41:7A:10:01"},
  "networks": [
    {"ssid": "ZvCafe", "bssid": "00:1A:2B:3C:00:01", "channel": 1, "signal_dbm": -61},
    {"ssid": "ZvWeak", "bssid": "00:1A:2B:3C:00:02", "channel": 6, "signal_dbm": -80},
    {"ssid": "ZvStrong", "bssid": "00:1A:2B:3C:00:03", "channel": 11, "signal_dbm": -45,
     "security": "wpa-psk", "passphrase": "strong network key", "cipher": "aes"}
  ]})";
// The BSSIDs of ZvCafe and ZvWeak in kScenario, compared byte for byte with the payload of a BSSID
// set.
const uint8_t kCafeMac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x00, 0x01};
const uint8_t kWeakMac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x00, 0x02};
// ZvWeak's index in the scenario's list (0 ZvCafe, 1 ZvWeak, 2 ZvStrong), while sorted by signal
// (-45, -61, -80) it shows on the third row.
constexpr int kWeakListPosition = 1;

// Values match the tab order, and OpenPage uses them directly as tab indexes.
enum Page { kProfilePage, kLinkStatusPage, kSurveyPage, kStatisticsPage };
constexpr int kTicksMs = 12000;

// The journal records a set under its OID with OID_SET_FLAG added, so set calls are looked up by
// this selector, not by the bare OID.
constexpr uint32_t Set(uint32_t oid) {
  return oid | OID_SET_FLAG;
}

class TrayAndSortingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Globals and the profile queue are cleared before the service starts, so nothing from an
    // earlier test carries into this one.
    ResetGlobalState();
    ProfileDataQueue.clear();
    ASSERT_TRUE(service.Start(kScenario)) << service.LastError();
    {
      // One stored profile for the tray's profile menu.
      platform::UserDefaults prefs;
      // The profile is saved before the window objects are built, so the profile page and the
      // tray's profile menu each find exactly one entry.
      profiles::ProfileStore store(prefs);
      profiles::ProfileList list;
      list.Append(testsupport::StoredProfile(
          {{profiles::key::kProfileName, "Cafe"}, {profiles::key::kSsid, "ZvCafe"}}));
      store.SaveProfiles(list);
    }
    MainWindowObjects::Options options;
    options.alerts = &alerts;
    objects = std::make_unique<MainWindowObjects>(options);
    objects->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
    // Every test starts only after the first survey has filled all three rows.
    ASSERT_TRUE(
        zvtest::RunEventLoopUntil([&] { return Table()->model()->rowCount() == 3; }, kTicksMs));
  }
  void TearDown() override {
    // The window objects go first, before the globals they may still touch are reset.
    objects.reset();
    ProfileDataQueue.clear();
    ResetGlobalState();
  }

  QMainWindow* window() { return objects->window(); }
  QTableView* Table() { return window()->findChild<QTableView*>("ApList"); }
  QString Cell(int row, int column) {
    // Rows are those of the view's model, which follow the order on screen; the sorting checks
    // depend on this.
    return Table()->model()->index(row, column).data().toString();
  }
  QStringList ShownSsids() {
    QStringList names;
    for (int row = 0; row < Table()->model()->rowCount(); ++row)
      names << Cell(row, AccessPointTableModel::SsidColumn);
    return names;
  }
  QStringList MarkedSsids() {
    QStringList names;
    for (int row = 0; row < Table()->model()->rowCount(); ++row) {
      const QModelIndex marker =
          Table()->model()->index(row, AccessPointTableModel::ConnectedMarker);
      // Any valid decoration in the marker column counts as the connected marker.
      if (marker.data(Qt::DecorationRole).isValid())
        names << Cell(row, AccessPointTableModel::SsidColumn);
    }
    return names;
  }
  QRect CellRect(const QString& ssid) {
    // indexOf gives -1 when the name is not shown; the EXPECT records the failure without stopping
    // the test.
    const int row = static_cast<int>(ShownSsids().indexOf(ssid));
    EXPECT_GE(row, 0) << ssid.toStdString();
    return Table()->visualRect(Table()->model()->index(row, AccessPointTableModel::SsidColumn));
  }
  void ClickRow(const QString& ssid) {
    QTest::mouseClick(Table()->viewport(), Qt::LeftButton, {}, CellRect(ssid).center());
  }
  void Click(const char* name) {
    auto* button = window()->findChild<QAbstractButton*>(name);
    ASSERT_TRUE(button) << name;
    QTest::mouseClick(button, Qt::LeftButton);
  }
  void OpenPage(Page page) {
    auto* tabs = window()->findChild<QTabWidget*>("TabView");
    // Clicks the tab by its index, then gives the page 100 ms to paint.
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(page).center());
    zvtest::RunEventLoopFor(100);
  }

  std::string NewMark(const char* what) {
    // A running counter keeps marks distinct even when the label repeats, for example "connect-1"
    // and then "activate-2".
    const std::string mark = std::string(what) + "-" + std::to_string(++marks_);
    EXPECT_TRUE(service.Mark(mark));
    return mark;
  }
  // The payload of the first set of `oid` after `mark`, once one came.
  std::vector<uint8_t> SetAfter(const std::string& mark, uint32_t oid) {
    // Polls the journal until a set of the OID appears after the mark, for at most kTicksMs; on
    // timeout the result is an empty vector.
    std::vector<JournalLine> sets;
    zvtest::RunEventLoopUntil(
        [&] {
          sets = zvtest::StructCalls(zvtest::AfterMark(service.Journal(), mark), Set(oid));
          return !sets.empty();
        },
        kTicksMs);
    return sets.empty() ? std::vector<uint8_t>{} : zvtest::HexField(sets.front(), "in");
  }
  // Asks the adapter itself, not the window, so the result does not depend on what the pages show.
  std::string AssociatedSsid() { return windowtest::AssociatedSsid(objects->context().Adapter); }

  static void Screenshot(QWidget* widget, const char* name) {
    const QByteArray folder = qgetenv("ZV_SCREENSHOT_DIR");
    // Screenshots are taken only when ZV_SCREENSHOT_DIR is set.
    if (folder.isEmpty()) return;
    zvtest::RunEventLoopFor(300);
    QWidget* top = widget->window();
    // Grabs what the X server shows; if that yields nothing, the widget renders itself instead.
    QPixmap picture = top->screen()->grabWindow(top->winId());
    if (picture.isNull()) picture = top->grab();
    const QString path = QString::fromLocal8Bit(folder) + "/" + name + ".png";
    EXPECT_TRUE(picture.save(path)) << path.toStdString();
  }

  zvtest::TrelvanedFixture service;
  zvtest::RecordingAlertPanel alerts;
  std::unique_ptr<MainWindowObjects> objects;

 private:
  // Counter behind NewMark's suffixes.
  int marks_ = 0;
};

TEST_F(TrayAndSortingTest, sortedSurveyKeepsTheMarkerAndActsOnTheRowTheUserSees) {
  // The view sorts by signal at the start: ZvStrong -45, ZvCafe -61, ZvWeak -80.
  EXPECT_EQ(ShownSsids(), (QStringList{"ZvStrong", "ZvCafe", "ZvWeak"})) << "strongest first";

  // Connect on the last row seen: the list's second network, not its third.
  ClickRow("ZvWeak");
  // The mark is placed before the click, so only sets caused by this Connect are considered.
  std::string mark = NewMark("connect");
  Click("Connect");
  EXPECT_EQ(SetAfter(mark, OID_802_11_BSSID), std::vector<uint8_t>(kWeakMac, kWeakMac + 6));
  ASSERT_TRUE(
      zvtest::RunEventLoopUntil([&] { return MarkedSsids() == QStringList{"ZvWeak"}; }, kTicksMs))
      << MarkedSsids().join(",").toStdString();
  // The selected item is counted in the scan list's order: ZvWeak is 1, although it is the third
  // row on screen.
  EXPECT_EQ(G_bCurSelItem, kWeakListPosition) << "counted in the scan list's order";

  // Sorting by name moves the rows; the marker stays with its network.
  QHeaderView* header = Table()->horizontalHeader();
  // Clicks 10 px into the SSID header section, halfway down, which sorts by name: ZvCafe,
  // ZvStrong, ZvWeak.
  const int ssidX = header->sectionViewportPosition(AccessPointTableModel::SsidColumn) + 10;
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(ssidX, header->height() / 2));
  EXPECT_EQ(ShownSsids(), (QStringList{"ZvCafe", "ZvStrong", "ZvWeak"}));
  EXPECT_EQ(MarkedSsids(), QStringList{"ZvWeak"});
  // Waits one probe tick, so the check shows that the marker survives a refresh and is not only
  // right just after the sort.
  zvtest::RunEventLoopFor(2500);  // a probe tick later, still there
  EXPECT_EQ(MarkedSsids(), QStringList{"ZvWeak"});
  EXPECT_EQ(G_bCurSelItem, kWeakListPosition);

  // A double-click joins the network of the row under the pointer.
  mark = NewMark("double-click");
  const QPoint cafe = CellRect("ZvCafe").center();
  // The plain click selects the row first; the double-click on the same point then joins it.
  QTest::mouseClick(Table()->viewport(), Qt::LeftButton, {}, cafe);
  QTest::mouseDClick(Table()->viewport(), Qt::LeftButton, {}, cafe);
  EXPECT_EQ(SetAfter(mark, OID_802_11_BSSID), std::vector<uint8_t>(kCafeMac, kCafeMac + 6));

  // Add to Profile takes the network of the selected row.
  QString editorSsid;
  // The handler must be registered before the click, because the modal editor blocks until it is
  // closed; Cancel means no profile is saved.
  zvtest::WhenModalAppears([&](QWidget* editor) {
    if (auto* ssid = editor->findChild<QComboBox*>("SSID")) editorSsid = ssid->currentText();
    if (auto* cancel = editor->findChild<QAbstractButton*>("CancelButton")) cancel->click();
  });
  ClickRow("ZvStrong");
  Click("AddProfile");
  EXPECT_EQ(editorSsid, "ZvStrong");
  // Any alert raised during the test counts as a failure.
  for (const auto& alert : alerts.alerts) ADD_FAILURE() << "alert: " << alert.title;
}

TEST_F(TrayAndSortingTest, trayMenuDrivesTheUtilityAndNotificationsReachTheBus) {
  zvtest::NotificationRecorder server;
  // The recorder must own the service name before the notifier sends anything.
  ASSERT_TRUE(server.Registered()) << "no session bus (run under dbus-run-session)";
  platform::DesktopNotifier notifier;
  ConnectionNotifier notifications(objects->events(), notifier);
  bool trayThere = true;
  int quits = 0;
  // The first callback tells whether a tray exists (trayThere), and the second counts quit
  // requests.
  TrayController tray(objects->outlets(), notifications,
                      {[&] { return trayThere; }, [&] { ++quits; }}, nullptr);
  QMenu& menu = tray.menu();
  const auto action = [&](const char* name) {
    QAction* found = menu.findChild<QAction*>(name);
    EXPECT_TRUE(found) << name;
    return found;
  };
  // Every named tray action must exist; a missing one fails the test through the EXPECT in the
  // lambda.
  for (const char* name : {"TrayShowWindow", "TrayRescan", "TrayActivateProfile", "TrayRadio",
                           "TrayNotifications", "TrayQuit"}) {
    action(name);
  }

  // Activate the stored profile from the tray.
  emit menu.aboutToShow();
  QMenu* profiles = action("TrayActivateProfile")->menu();
  ASSERT_TRUE(profiles);
  ASSERT_EQ(profiles->actions().size(), 1);
  EXPECT_EQ(profiles->actions().front()->text(), "Cafe");
  std::string mark = NewMark("activate");
  profiles->actions().front()->trigger();
  const std::vector<uint8_t> ssid = SetAfter(mark, OID_802_11_SSID);
  ASSERT_GE(ssid.size(), 10u);
  // The SSID record begins with a four-byte length, so bytes 4 to 9 hold the six characters of
  // "ZvCafe"; this is why size must be at least 10.
  EXPECT_EQ(std::string(ssid.begin() + 4, ssid.begin() + 10), "ZvCafe");
  EXPECT_TRUE(zvtest::RunEventLoopUntil([&] { return AssociatedSsid() == "ZvCafe"; }, kTicksMs));
  // The tooltip names the joined network together with its signal.
  EXPECT_TRUE(zvtest::RunEventLoopUntil([&] { return tray.toolTip().contains("ZvCafe, signal "); },
                                        kTicksMs))
      << tray.toolTip().toStdString();

  mark = NewMark("rescan");
  action("TrayRescan")->trigger();
  EXPECT_FALSE(SetAfter(mark, OID_802_11_BSSID_LIST_SCAN).empty());

  // The radio starts on (1); each trigger flips G_bRadio and sends the new value as the first
  // payload byte.
  ASSERT_EQ(G_bRadio, 1);
  mark = NewMark("radio-off");
  action("TrayRadio")->trigger();
  EXPECT_EQ(G_bRadio, 0);
  EXPECT_EQ(SetAfter(mark, ZX_OID_802_11_RADIO).at(0), 0);
  EXPECT_FALSE(action("TrayRadio")->isChecked());
  mark = NewMark("radio-on");
  action("TrayRadio")->trigger();
  EXPECT_EQ(SetAfter(mark, ZX_OID_802_11_RADIO).at(0), 1);

  // Closing keeps the utility in the tray while there is one, and closes it otherwise.
  window()->close();
  EXPECT_FALSE(window()->isVisible());
  EXPECT_EQ(quits, 0);
  action("TrayShowWindow")->trigger();
  EXPECT_TRUE(window()->isVisible());
  trayThere = false;
  QCloseEvent close;
  // A close event sent directly, with no tray reported, must be accepted; trayThere is then
  // restored for the later checks.
  QApplication::sendEvent(window(), &close);
  EXPECT_TRUE(close.isAccepted()) << "without a tray, closing the window closes it";
  trayThere = true;

  // Join outcomes reach the notification server on the bus: the pages' own (the profile's
  // join above) and each kind the connection events carry.
  EXPECT_TRUE(zvtest::RunEventLoopUntil(
      [&] {
        // The profile activated from the tray earlier must already have been announced, within 5
        // s.
        for (const auto& n : server.received())
          if (n.body == "Connected to ZvCafe.") return true;
        return false;
      },
      5000))
      << "the join through the tray was announced";
  // Counting from here, the three emitted events must land at before, before+1 and before+2 in the
  // same order.
  const std::size_t before = server.received().size();
  platform::ConnectionEvents& events = objects->events();
  emit events.joined("ZvCafe");
  emit events.linkLost("ZvCafe");
  emit events.joinFailed("ZvStrong", "The key was not accepted.");
  ASSERT_TRUE(
      zvtest::RunEventLoopUntil([&] { return server.received().size() >= before + 3; }, 5000))
      << server.received().size();
  const auto& sent = server.received();
  EXPECT_EQ(sent[before].application, "ZvConfig7100");
  EXPECT_EQ(sent[before].summary, "Connected");
  EXPECT_EQ(sent[before].body, "Connected to ZvCafe.");
  EXPECT_EQ(sent[before + 1].summary, "Disconnected");
  EXPECT_EQ(sent[before + 2].summary, "Could not join ZvStrong");
  EXPECT_EQ(sent[before + 2].body, "The key was not accepted.");

  // The option turns them off, and the choice is kept in the window's settings.
  ASSERT_TRUE(action("TrayNotifications")->isChecked());
  // Turning notifications off updates the notifier and the stored window settings.
  action("TrayNotifications")->trigger();
  EXPECT_FALSE(notifications.Enabled());
  EXPECT_FALSE(platform::OpenUiSettings()->value("Notifications/Enabled").toBool());
  const std::size_t whileOn = server.received().size();
  emit events.joined("ZvCafe");
  // 500 ms gives a stray notification time to arrive; the count must not change.
  zvtest::RunEventLoopFor(500);
  EXPECT_EQ(server.received().size(), whileOn);

  // Quit calls the quit callback exactly once and hides the window even though a tray is present.
  action("TrayQuit")->trigger();
  EXPECT_EQ(quits, 1);
  EXPECT_FALSE(window()->isVisible()) << "Quit closes the window even with a tray";
}

TEST_F(TrayAndSortingTest, chartsAfterUnplugPlugAndARescanStorm) {
  // Joined through a profile, so that the adapter is joined again after every plug.
  auto* profileList = window()->findChild<QTableView*>("profileList");
  // Waits until the profile stored in SetUp is listed, then activates row 0, so the adapter is
  // joined again after each plug.
  ASSERT_TRUE(
      zvtest::RunEventLoopUntil([&] { return profileList->model()->rowCount() == 1; }, kTicksMs));
  objects->outlets().ProfilePage->ActivateProfile(0);
  ASSERT_TRUE(zvtest::RunEventLoopUntil([&] { return AssociatedSsid() == "ZvCafe"; }, kTicksMs));
  // Gives the charts six seconds of samples before the storm begins.
  zvtest::RunEventLoopFor(6000);

  // A positive ZV_STORM_ROUNDS sets the number of rounds; if it is unset, zero or negative, 2
  // rounds are run.
  const int rounds = qEnvironmentVariableIntValue("ZV_STORM_ROUNDS") > 0
                         ? qEnvironmentVariableIntValue("ZV_STORM_ROUNDS")
                         : 2;
  for (int round = 0; round < rounds; ++round) {
    ASSERT_EQ(service.Control("unplug"), "ok");
    zvtest::RunEventLoopFor(5000);
    ASSERT_EQ(service.Control("plug"), "ok");
    // Rejoining after a plug may take several ticks, so this wait allows up to 20 s.
    ASSERT_TRUE(zvtest::RunEventLoopUntil([&] { return AssociatedSsid() == "ZvCafe"; }, 20000))
        << "round " << round;
    // A storm of rescans while the link is up.
    for (int i = 0; i < 6; ++i) {
      Click("Rescan");
      zvtest::RunEventLoopFor(700);
    }
    zvtest::RunEventLoopFor(6000);
  }

  const LinkHistoryChart* link = objects->outlets().LinkStatusPage->historyChart();
  // Each round has one unplug and one rejoin, so each kind of event must have at least `rounds`
  // points.
  EXPECT_GE(link->EventPoints(LinkEventKind::Lost).size(), rounds);
  EXPECT_GE(link->EventPoints(LinkEventKind::Joined).size(), rounds);
  EXPECT_FALSE(link->SignalPoints().isEmpty());
  const TrafficHistoryChart* traffic = objects->outlets().StatisticsPage->historyChart();
  // No transmitted sample may be below zero.
  for (const QPointF& point : traffic->TransmittedPoints()) EXPECT_GE(point.y(), 0);
  EXPECT_FALSE(traffic->TransmittedPoints().isEmpty());

  // Each page is opened before its screenshot, so that page's chart is the one on screen.
  OpenPage(kLinkStatusPage);
  Screenshot(window(), "link-history");
  OpenPage(kStatisticsPage);
  Screenshot(window(), "traffic-history");
}

}  // namespace

int main(int argc, char** argv) {
  // Without an X display the test returns 77, the common exit code for a skipped test.
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    std::fputs("tray test: no X display (run it under xvfb-run); skipped\n", stderr);
    return 77;
  }
  // Forces the X11 platform plugin, so the window runs on the X server named by DISPLAY.
  qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication application(argc, argv);
  // The test closes the window on purpose; that must not end the application under it.
  QApplication::setQuitOnLastWindowClosed(false);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
