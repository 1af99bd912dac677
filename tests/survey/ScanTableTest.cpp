// SPDX-License-Identifier: GPL-3.0-or-later
// The survey table rebuilt from crafted scan lists, and the connected-row marker.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QIcon>
#include <QLabel>
#include <QTableView>
#include <QWidget>

#include "driver/ZX7100Access.h"
#include "driver/state/GlobalState.h"
#include "pages/AppContext.h"
#include "platform/UserDefaults.h"
#include "support/PrivateEnvironment.h"
#include "support/RecordingAlertPanel.h"
#include "survey/AccessPointTableModel.h"
#include "survey/ScanListBuilder.h"
#include "survey/SiteSurveyPageController.h"

namespace {

using surveytest::Bytes;
using surveytest::Concat;
using surveytest::Element;
using surveytest::Entry;
using surveytest::Network;
using surveytest::WpaElement;

// Members are built in declaration order, so the environment exists before defaults reads its home
// directory, and the adapter, alerts and defaults exist before the context and page that take
// them. Globals such as G_pBssidList, G_bCurSelItem and G_bRescan are reset before and after each
// test, so one test's list or marker never reaches the next.
class ScanTable : public ::testing::Test {
 protected:
  void SetUp() override { ResetGlobalState(); }
  void TearDown() override { ResetGlobalState(); }

  zvtest::PrivateEnvironment environment;
  zvtest::RecordingAlertPanel alerts;
  ZX7100Access adapter{alerts};
  platform::UserDefaults defaults{environment.HomeDir() + "/defaults.plist"};
  AppContext context{adapter, alerts, defaults};
  SiteSurveyPageController page{context};

  // These rows are the page's model data in scan-list order, so index i matches the i-th installed
  // entry.
  const std::vector<AccessPoint>& rows() const { return page.tableData().rows(); }
  // findChild returns nullptr when no child has that object name, so a renamed view makes the
  // callers crash instead of failing an expectation.
  QTableView* table() const { return page.widget()->findChild<QTableView*>("ApList"); }
};

// Pairs a crafted entry with the texts its row must show. name only labels the SCOPED_TRACE, and
// networkType is given only for the ad hoc and automatic cases.
struct RowExpectation {
  const char* name;
  Entry entry;
  const char* ssid;
  const char* authentication;
  const char* encryption;
  const char* networkType = "Infrastructure";
};

// Every row kind the walk tells apart, in one list.
std::vector<RowExpectation> CraftedNeighbourhood() {
  // Rows built on this element expect "WPA-PSK" and "TKIP", so the cases below vary one byte of it
  // at a time against that baseline.
  const Bytes tkipPsk = WpaElement(2, {2}, {2});
  // Exactly 32 characters, so the name fills the SSID bytes with no terminator; 2437000 kHz is
  // checked below to show as channel 6.
  const Entry name32 = Network("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345").Frequency(2437000);
  // An empty name with the privacy bit set and no elements must give an empty SSID cell with
  // "Unknown" and "WEP".
  const Entry hidden = Network("").Privacy();
  const Entry pskTkip = Network("psk").Privacy().Elements(tkipPsk);
  // Mode 0 with the same element turns the texts into "WPA-NONE" and "Ad Hoc".
  const Entry noneTkip = Network("adhoc").Privacy().Mode(0).Elements(tkipPsk);
  // Key-management type 1 instead of 2 changes the authentication text from "WPA-PSK" to "WPA".
  const Entry enterprise = Network("corp").Privacy().Elements(WpaElement(2, {2}, {1}));
  // Only the group suite differs from the baseline, and the expectations follow it: 4 gives
  // "AES-CCMP", while 1 and 5 both give "WEP".
  const Entry group4 = Network("ccmp").Privacy().Elements(WpaElement(4, {4}, {2}));
  const Entry group1 = Network("wep40").Privacy().Elements(WpaElement(1, {2}, {2}));
  const Entry group5 = Network("wep104").Privacy().Elements(WpaElement(5, {2}, {2}));
  const Entry twoPairwise = Network("two").Privacy().Elements(WpaElement(2, {2, 4}, {2}));
  // With a 16-byte vendor element first, the WPA element behind it no longer counts
  // ("Unknown"/"WEP"). With the 15-byte one below, it is found.
  const Entry vendorFirst =
      Network("vendor").Privacy().Elements(Concat({Element(221, Bytes(16, 0x11)), tkipPsk}));
  const Entry shortVendorFirst =
      Network("short").Privacy().Elements(Concat({Element(221, Bytes(15, 0x11)), tkipPsk}));
  // A Length 0 element in first place is passed over. The same after the first element ends the
  // search, as the next case expects.
  const Entry emptyFirst =
      Network("emptyfirst").Privacy().Elements(Concat({Element(0, {}), tkipPsk}));
  const Entry emptySecond =
      Network("emptysecond")
          .Privacy()
          .Elements(Concat({Element(0, Bytes(4, 'x')), Element(3, {}), tkipPsk}));
  // The WPA element continues past IELength.
  const Entry runsPast = Network("runspast").Privacy().Elements(tkipPsk).IeLengthField(12 + 10);
  // IELength beyond the entry: the next entry's WPA element must not be read as ours.
  const Entry overstated =
      Network("overstated").Elements(Element(0, Bytes(4, 'x'))).IeLengthField(400);
  // There is no privacy bit here, yet "WPA-PSK"/"TKIP" is expected, so the texts come from the
  // element and not from the flag.
  const Entry behindOverstated = Network("behind").Elements(tkipPsk);
  const Entry automatic = Network("auto").Mode(2).Elements(tkipPsk);
  // Last: the next entry would start inside this one.
  const Entry length104 = Network("short entry").Privacy().Elements(tkipPsk).LengthField(104);

  // Order matters: "overstated" must sit directly before "behind" so its oversized IELength
  // reaches a real WPA element.
  return {
      {"32-byte name", name32, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "Unknown", "Not Used"},
      {"hidden name", hidden, "", "Unknown", "WEP"},
      {"WPA-PSK TKIP", pskTkip, "psk", "WPA-PSK", "TKIP"},
      {"WPA-NONE TKIP", noneTkip, "adhoc", "WPA-NONE", "TKIP", "Ad Hoc"},
      {"key management 1", enterprise, "corp", "WPA", "TKIP"},
      {"group suite 4", group4, "ccmp", "WPA-PSK", "AES-CCMP"},
      {"group suite 1", group1, "wep40", "WPA-PSK", "WEP"},
      {"group suite 5", group5, "wep104", "WPA-PSK", "WEP"},
      {"two pairwise suites", twoPairwise, "two", "WPA-PSK", "TKIP"},
      {"vendor element of 16 bytes first", vendorFirst, "vendor", "Unknown", "WEP"},
      {"short vendor element skipped", shortVendorFirst, "short", "WPA-PSK", "TKIP"},
      {"first element of Length 0", emptyFirst, "emptyfirst", "WPA-PSK", "TKIP"},
      {"element of Length 0 after the first", emptySecond, "emptysecond", "Unknown", "WEP"},
      {"element running past IELength", runsPast, "runspast", "Unknown", "WEP"},
      {"IELength beyond the entry", overstated, "overstated", "Unknown", "Not Used"},
      {"entry behind it", behindOverstated, "behind", "WPA-PSK", "TKIP"},
      {"automatic network", automatic, "auto", "WPA-PSK", "TKIP", "Automatic"},
      {"Length 104 with bytes behind it", length104, "short entry", "Unknown", "WEP"},
  };
}

TEST_F(ScanTable, rebuildShowsOneRowPerEntryWithTheWalksTexts) {
  const std::vector<RowExpectation> expected = CraftedNeighbourhood();
  std::vector<Entry> entries;
  // The last MAC byte 0xA0 + i gives each row its own BSSID, e.g. entry 3 ends in A3, matching the
  // "%02X" text checked below.
  for (std::size_t i = 0; i < expected.size(); ++i) {
    entries.push_back(expected[i].entry);
    entries.back().mac[5] = static_cast<uint8_t>(0xA0 + i);
  }
  surveytest::InstallScanList(entries);

  page.RefreshAPList();

  // ASSERT rather than EXPECT so that the loop never indexes past the rows actually built.
  ASSERT_EQ(rows().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    const AccessPoint& row = rows()[i];
    EXPECT_EQ(row.ssid().toStdString(), expected[i].ssid);
    EXPECT_EQ(row.bssid(), QString::asprintf("00-11-22-33-44-%02X", unsigned(0xA0 + i)));
    EXPECT_EQ(row.authentication().toStdString(), expected[i].authentication);
    EXPECT_EQ(row.encryption().toStdString(), expected[i].encryption);
    EXPECT_EQ(row.network().toStdString(), expected[i].networkType);
  }
  // The 2437000 kHz entry shows "6" and the default 2412000 kHz shows "1".
  EXPECT_EQ(rows()[0].channel(), "6");
  EXPECT_EQ(rows()[1].channel(), "1");
  // The description joins name, BSSID, signal, channel, authentication, encryption and network
  // type with single spaces. The signal is taken from the row itself, since it comes from the RSSI
  // conversion.
  EXPECT_EQ(rows()[0].description(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345 00-11-22-33-44-A0 " +
                                         rows()[0].signal() + " 6 Unknown Not Used Infrastructure");
}

TEST_F(ScanTable, rebuildLeavesNoRowSelected) {
  surveytest::InstallScanList({Network("a"), Network("b")});
  page.RefreshAPList();
  // The ASSERT confirms the selection really took, otherwise the check after the rebuild would
  // pass trivially.
  table()->selectRow(1);
  ASSERT_TRUE(table()->selectionModel()->hasSelection());

  page.RefreshAPList();

  EXPECT_FALSE(table()->selectionModel()->hasSelection());
  EXPECT_EQ(rows().size(), 2u);
}

TEST_F(ScanTable, emptyOrMissingListGivesAnEmptyTable) {
  // After ResetGlobalState no list is installed, and the rebuild must still succeed and give no
  // rows.
  page.RefreshAPList();  // no list fetched yet
  EXPECT_TRUE(rows().empty());
  surveytest::InstallScanList({Network("a")});
  page.RefreshAPList();
  // A list with count 0 must clear the one row built just before rather than keep it.
  surveytest::InstallScanList({});
  page.RefreshAPList();
  EXPECT_TRUE(rows().empty());
}

TEST_F(ScanTable, unknownFrequencyAbandonsThatRebuildOnly) {
  // 2413000 kHz is not a frequency the test treats as a channel. The rebuild stops there, keeps
  // "before" and never reaches "after", and the failed condition's message is captured from
  // stderr.
  surveytest::InstallScanList(
      {Network("before"), Network("odd").Frequency(2413000), Network("after")});
  testing::internal::CaptureStderr();
  page.RefreshAPList();
  const std::string report = testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("Invalid parameter not satisfying: FALSE"), std::string::npos);
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(rows()[0].ssid(), "before");

  // The next tick's rebuild (the probe finds G_bRescan set) works on a sound list again.
  surveytest::InstallScanList({Network("before"), Network("after")});
  // These globals steer ProbeConnectStatus into its rebuild path, and G_bRescan is expected back
  // at 0 once it has rebuilt.
  G_bDeviceExist = 1;
  G_bRescan = 1;
  G_bRadio = 0;  // the probe stops after marking nothing: no driver here
  page.ProbeConnectStatus();
  EXPECT_EQ(rows().size(), 2u);
  EXPECT_EQ(G_bRescan, 0);
}

// 130 equal entries let the marker be checked at the first row, inside the list, on both sides of
// 128 and at the last row.
TEST_F(ScanTable, markerFollowsTheConnectedRowWhateverItsPosition) {
  std::vector<Entry> entries(130, Network("n"));
  surveytest::InstallScanList(entries);
  page.RefreshAPList();
  const QAbstractItemModel* model = table()->model();
  auto marked = [&] {
    std::vector<int> markedRows;
    for (int row = 0; row < model->rowCount(); ++row) {
      const QVariant image =
          model->index(row, AccessPointTableModel::ConnectedMarker).data(Qt::DecorationRole);
      if (image.isValid()) {
        EXPECT_FALSE(image.value<QIcon>().pixmap(16, 16).isNull()) << "no HANDSHAK image";
        markedRows.push_back(row);
      }
    }
    return markedRows;
  };

  // G_bCurSelItem is set with no rebuild in between, so the model must read it on each data()
  // call.
  for (int connectedRow : {0, 3, 127, 128, 129}) {
    G_bCurSelItem = connectedRow;
    EXPECT_EQ(marked(), std::vector<int>{connectedRow});
  }
  // -1 stands for no connected row, and no cell may then carry an image.
  G_bCurSelItem = -1;
  EXPECT_TRUE(marked().empty());
}

// Each control's accessible name must equal its object name. The status label must show the text
// it is given unchanged.
TEST_F(ScanTable, everyControlIsNamedForScreenReaders) {
  for (const char* name : {"ApList", "AddProfile", "Connect", "Rescan", "ConnectStatus"}) {
    QWidget* control = page.widget()->findChild<QWidget*>(name);
    ASSERT_NE(control, nullptr) << name;
    EXPECT_EQ(control->accessibleName(), name);
  }
  page.UpdateConnectStatus("Connected <--> ZvOpenCafe");
  EXPECT_EQ(page.widget()->findChild<QLabel*>("ConnectStatus")->text(),
            "Connected <--> ZvOpenCafe");
}

}  // namespace
