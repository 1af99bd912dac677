// SPDX-License-Identifier: GPL-3.0-or-later
// The Site Survey page (offscreen) against trelvaned: the table of its default
// neighbourhood, the connected-row marker, and Rescan through the page's own ticks.
#include <cstring>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "driver/DriverRecords.h"
#include "driver/OidCatalogue.h"
#include "driver/ZX7100Access.h"
#include "driver/state/GlobalState.h"
#include "engine/TaskQueue.h"
#include "pages/AppContext.h"
#include "platform/UserDefaults.h"
#include "support/EventLoop.h"
#include "support/Journal.h"
#include "support/RecordingAlertPanel.h"
#include "support/TrelvanedFixture.h"
#include "survey/AccessPointTableModel.h"
#include "survey/ScanListBuilder.h"
#include "survey/SiteSurveyPageController.h"

namespace {

// SetUp drains the task queue, starts the service and then scans, fetches and refreshes, so each
// test begins with the default neighbourhood shown. TearDown stops the timer before draining, so
// no tick queues a task afterwards.
class SurveyPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobalState();
    while (TaskQueue::GetTaskObject() != nullptr) TaskQueue::RemoveTaskObject();
    ASSERT_TRUE(service.Start()) << service.LastError();
    G_bDeviceExist = 1;
    // What the supervision tick does when it finds the adapter: scan, fetch, show.
    adapter.RescanBssidList();
    adapter.QueryBssidList();
    page.RefreshAPList();
  }
  void TearDown() override {
    page.StopSiteSurveyTimer();
    while (TaskQueue::GetTaskObject() != nullptr) TaskQueue::RemoveTaskObject();
    ResetGlobalState();
  }

  QTableView* table() { return page.widget()->findChild<QTableView*>("ApList"); }
  // Reads through the view's model, so rows follow the view's sorting; page.tableData() keeps
  // scan-list order instead.
  QString Cell(int row, int column) {
    return table()->model()->index(row, column).data().toString();
  }
  int RowOf(const QString& ssid) {
    for (int row = 0; row < table()->model()->rowCount(); ++row) {
      if (Cell(row, AccessPointTableModel::SsidColumn) == ssid) return row;
    }
    return -1;
  }
  // Lists view rows whose marker column carries an image.
  std::vector<int> MarkedRows() {
    std::vector<int> rows;
    for (int row = 0; row < table()->model()->rowCount(); ++row) {
      const QModelIndex marker =
          table()->model()->index(row, AccessPointTableModel::ConnectedMarker);
      if (marker.data(Qt::DecorationRole).isValid()) rows.push_back(row);
    }
    return rows;
  }
  // Setting the SSID through the adapter makes the service associate with that network, so later
  // probes see it as connected.
  void Associate(const std::string& ssid) {
    NDIS_802_11_SSID record{};
    record.SsidLength = static_cast<uint32_t>(ssid.size());
    std::memcpy(record.Ssid, ssid.data(), ssid.size());
    uint32_t returned = 0;
    ASSERT_TRUE(adapter.OidSetInformation(OID_802_11_SSID, &record, sizeof record, &returned, 3));
  }

  zvtest::TrelvanedFixture service;
  zvtest::RecordingAlertPanel alerts;
  ZX7100Access adapter{alerts};
  platform::UserDefaults defaults{service.Environment().HomeDir() + "/defaults.plist"};
  AppContext context{adapter, alerts, defaults};
  SiteSurveyPageController page{context};
};

TEST_F(SurveyPageTest, tableShowsTheDefaultNeighbourhood) {
  // Twelve rows are shown but only ten are checked here; ZvFarAway, used by later tests, is one of
  // the rest.
  ASSERT_EQ(table()->model()->rowCount(), 12);
  const struct {
    const char* ssid;
    const char* channel;
    const char* authentication;
    const char* encryption;
    const char* networkType;
  } expected[] = {
      {"ZvOpenCafe", "1", "Unknown", "Not Used", "Infrastructure"},
      {"ZvWep64", "3", "Unknown", "WEP", "Infrastructure"},
      {"ZvHomeTKIP", "6", "WPA-PSK", "TKIP", "Infrastructure"},
      {"ZvOfficeAES", "8", "WPA-PSK", "AES-CCMP", "Infrastructure"},
      {"ZvCorp8021X", "11", "WPA", "TKIP", "Infrastructure"},
      {"ZvAdhocOpen", "10", "Unknown", "Not Used", "Ad Hoc"},
      {"ZvAdhocWpaNone", "13", "WPA-NONE", "TKIP", "Ad Hoc"},
      {"", "14", "WPA-PSK", "AES-CCMP", "Infrastructure"},  // hidden network
      {"ZvHomeWPA2", "9", "WPA2-PSK", "AES", "Infrastructure"},
      {"ZvCorpWPA2", "5", "WPA2", "AES", "Infrastructure"},
  };
  for (const auto& network : expected) {
    SCOPED_TRACE(network.ssid);
    const int row = RowOf(network.ssid);
    ASSERT_GE(row, 0);
    EXPECT_EQ(Cell(row, AccessPointTableModel::ChannelColumn), network.channel);
    EXPECT_EQ(Cell(row, AccessPointTableModel::AuthenticationColumn), network.authentication);
    EXPECT_EQ(Cell(row, AccessPointTableModel::EncryptionColumn), network.encryption);
    EXPECT_EQ(Cell(row, AccessPointTableModel::NetworkTypeColumn), network.networkType);
  }
  const int cafe = RowOf("ZvOpenCafe");
  // Ties the cell to the conversion of this scenario's RSSI of -48, not to a fixed percentage.
  EXPECT_EQ(Cell(cafe, AccessPointTableModel::SignalColumn),
            QString::number(adapter.ConvertRssiToSignalQuality(-48)));
  // Seventeen characters are six two-digit bytes plus five separators.
  EXPECT_EQ(Cell(cafe, AccessPointTableModel::BssidColumn).size(), 17);
  EXPECT_FALSE(table()->selectionModel()->hasSelection());
}

TEST_F(SurveyPageTest, tableShowsStrongestFirstWithBarsAndFlagsWhatItCannotJoin) {
  const int rows = table()->model()->rowCount();
  ASSERT_GT(rows, 2);
  // Starting above 100 lets row 0 pass any percentage, and each later row must not exceed the one
  // above.
  int previous = 101;
  for (int row = 0; row < rows; ++row) {
    const QModelIndex signal = table()->model()->index(row, AccessPointTableModel::SignalColumn);
    const int percent = signal.data().toInt();
    EXPECT_LE(percent, previous) << "row " << row;
    previous = percent;
    EXPECT_EQ(signal.data(Qt::AccessibleTextRole).toString(), QString("Signal %1%").arg(percent));
    EXPECT_FALSE(signal.data(Qt::DecorationRole).value<QIcon>().isNull());
  }
  const int enterprise = RowOf("ZvCorp8021X");
  ASSERT_GE(enterprise, 0);
  const QModelIndex name = table()->model()->index(enterprise, AccessPointTableModel::SsidColumn);
  // The enterprise row is flagged with a tooltip containing "802.1X" and an icon, while the open
  // network has neither.
  EXPECT_TRUE(name.data(Qt::ToolTipRole).toString().contains("802.1X"));
  EXPECT_FALSE(name.data(Qt::DecorationRole).value<QIcon>().isNull());
  const QModelIndex open =
      table()->model()->index(RowOf("ZvOpenCafe"), AccessPointTableModel::SsidColumn);
  EXPECT_FALSE(open.data(Qt::ToolTipRole).isValid());
  EXPECT_FALSE(open.data(Qt::DecorationRole).isValid());

  // Another column sorts the view; the data keeps the scan list's order.
  const std::vector<AccessPoint> listOrder = page.tableData().rows();
  // Sorting the view by channel must leave page.tableData() in its scan-list order, which is
  // compared BSSID by BSSID.
  table()->sortByColumn(AccessPointTableModel::ChannelColumn, Qt::AscendingOrder);
  EXPECT_EQ(Cell(0, AccessPointTableModel::ChannelColumn), "1");
  EXPECT_EQ(Cell(rows - 1, AccessPointTableModel::ChannelColumn), "14");
  ASSERT_EQ(page.tableData().rows().size(), listOrder.size());
  for (std::size_t i = 0; i < listOrder.size(); ++i) {
    EXPECT_EQ(page.tableData().rows()[i].bssid(), listOrder[i].bssid());
  }
}

TEST_F(SurveyPageTest, probeMarksTheConnectedRow) {
  const int farAway = RowOf("ZvFarAway");
  ASSERT_GE(farAway, 0);
  Associate("ZvFarAway");

  // One tick runs the probe, which finds the association and sets G_bCurSelItem without asking for
  // a rescan or queuing a task.
  page.OnTimer();

  // G_bCurSelItem counts in scan-list order; the view shows the mark wherever sorting put
  // that row.
  ASSERT_GE(G_bCurSelItem, 0);
  EXPECT_EQ(page.tableData().rows().at(static_cast<std::size_t>(G_bCurSelItem)).ssid(),
            "ZvFarAway");
  // The marker appears on the view row found by name, though G_bCurSelItem indexes the scan-list
  // rows.
  EXPECT_EQ(MarkedRows(), std::vector<int>{farAway});
  EXPECT_EQ(G_bRescan, 0);
  EXPECT_EQ(TaskQueue::GetTaskObject(), nullptr);
}

TEST_F(SurveyPageTest, probeAsksForARescanWhileTheConnectedNetworkIsNotListed) {
  Associate("ZvFarAway");
  surveytest::InstallScanList({surveytest::Network("elsewhere")});

  // The connected SSID is absent from the installed list, so no row is marked, G_bRescan is set
  // and a rescan task is queued.
  page.ProbeConnectStatus();

  EXPECT_EQ(G_bCurSelItem, -1);
  EXPECT_TRUE(MarkedRows().empty());
  EXPECT_EQ(G_bRescan, 1);
  ASSERT_NE(TaskQueue::GetTaskObject(), nullptr);
  EXPECT_EQ(TaskQueue::GetTaskObject()->getTaskType(), kTaskRescan);

  // The next probe rebuilds the rows from the newest list and asks again.
  page.ProbeConnectStatus();
  ASSERT_EQ(table()->model()->rowCount(), 1);
  EXPECT_EQ(Cell(0, AccessPointTableModel::SsidColumn), "elsewhere");
  // After the second probe the test expects two entries in ProfileDataQueue.
  EXPECT_EQ(ProfileDataQueue.size(), 2u);
}

TEST_F(SurveyPageTest, rescanShowsAChangedNeighbourhoodWithinTwoTicks) {
  const std::string scenario = service.Environment().HomeDir() + "/changed.json";
  // The scenario file is written into the service's home directory and loaded through its control
  // channel. The "rescan" mark splits the journal so that only later calls are counted.
  std::ofstream(scenario) << R"({"networks": [
      {"ssid": "ZvNewNeighbour", "bssid": "00:1A:2B:3C:4D:01", "channel": 9},
      {"ssid": "ZvSecondNewcomer", "bssid": "00:1A:2B:3C:4D:02", "channel": 2}]})";
  ASSERT_EQ(service.Control("load " + scenario), "ok");
  ASSERT_TRUE(service.Mark("rescan"));

  page.StartSiteSurveyTimer();
  QTest::mouseClick(page.widget()->findChild<QPushButton*>("Rescan"), Qt::LeftButton);
  // Waits up to 10000 ms of event-loop time, driven by the timer started above, until the two new
  // networks are shown.
  ASSERT_TRUE(zvtest::RunEventLoopUntil([&] { return table()->model()->rowCount() == 2; }, 10000));

  EXPECT_GE(RowOf("ZvNewNeighbour"), 0);
  EXPECT_GE(RowOf("ZvSecondNewcomer"), 0);
  // One probe per tick: the rows changed on the second tick at the latest.
  const auto probes = zvtest::StructCalls(zvtest::AfterMark(service.Journal(), "rescan"),
                                          OID_GEN_MEDIA_CONNECT_STATUS);
  EXPECT_LE(probes.size(), 2u);
}

}  // namespace
