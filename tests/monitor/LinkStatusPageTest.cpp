// SPDX-License-Identifier: GPL-3.0-or-later
// The Link Status page against trelvaned. Link figures move randomly in the service, so
// expectations are computed from the answers the journal recorded.
#include <functional>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QProgressBar>

#include "MonitorPageFixture.h"
#include "monitor/LinkFigures.h"
#include "monitor/LinkHistoryChart.h"
#include "monitor/LinkStatusPageController.h"
#include "support/EventLoop.h"
#include "support/Journal.h"

namespace {

using zvtest::JournalLine;

// Exactly 32 characters, the longest SSID 802.11 allows, so the Status text is checked at full
// length.
constexpr const char* kName32 = "ZvLinkTestNetworkNameOf32Bytes!!";
// One open network on channel 6, and byte counters a few hundred bytes below 2^32.
constexpr const char* kScenario = R"({
  "adapter": {"counters": {"tx_bytes": 4294967000, "rx_bytes": 4294967100}},
  "networks": [
    {"ssid": "ZvLinkTestNetworkNameOf32Bytes!!", "bssid": "00:1A:2B:3C:4D:5E",
     "channel": 6, "signal_dbm": -62}
  ]
})";

// Decodes the journal line's hex "out" field into a Record. A size mismatch fails the test, but
// the copy stops at the smaller size, so the value-initialised rest stays zero.
template <typename Record>
Record AnswerOf(const JournalLine& line) {
  Record record{};
  const std::vector<uint8_t> out = zvtest::HexField(line, "out");
  EXPECT_EQ(out.size(), sizeof record);
  std::memcpy(&record, out.data(), std::min(out.size(), sizeof record));
  return record;
}

class LinkStatusPageTest : public monitortest::MonitorPageTest {
 protected:
  LinkStatusPageTest() {
    Outlets outlets;
    // Gives the page the fixture's survey page as its SiteSurveyPage outlet, so tests can check
    // the connection line a refresh writes there through SurveyConnectionLine.
    outlets.SiteSurveyPage = &survey;
    page.setOutlets(outlets);
  }

  QString Shown(const char* name) { return Text(page.widget(), name); }
  int Bar(const char* name) { return page.widget()->findChild<QProgressBar*>(name)->value(); }
  QCheckBox* dBm() { return page.widget()->findChild<QCheckBox*>("dBm"); }

  // Runs one refresh and returns the structure calls it made.
  std::vector<JournalLine> Refresh(const std::string& mark, std::size_t expectedCalls) {
    EXPECT_TRUE(service.Mark(mark));
    page.OnTimer();
    // Waits until at least expectedCalls "close" entries follow the mark, so the refresh's queries
    // are all journalled before its structure calls are read.
    const auto lines = service.WaitForJournal([&](const auto& journal) {
      return zvtest::CallsOfKind(zvtest::AfterMark(journal, mark), "close").size() >= expectedCalls;
    });
    return zvtest::CallsOfKind(zvtest::AfterMark(lines, mark), "struct");
  }

  // Everything a page with no link must show: the given status, six empty texts, both bars at 0,
  // the dBm box cleared, and the survey page's disconnected line.
  void ExpectBlankPage(const QString& status) {
    EXPECT_EQ(Shown("Status"), status);
    for (const char* name : {"CurrentChannel", "CurrentTxRate", "ThroughputTx", "ThroughputRx",
                             "LinkQualityState", "SignalStrengthState"}) {
      EXPECT_EQ(Shown(name), "") << name;
    }
    EXPECT_EQ(Bar("LinkQuality"), 0);
    EXPECT_EQ(Bar("SignalStrength"), 0);
    EXPECT_FALSE(dBm()->isChecked());
    EXPECT_EQ(SurveyConnectionLine(), "** Disconnected **");
  }

  LinkStatusPageController page{context};
};

TEST_F(LinkStatusPageTest, connectedRefreshShowsTheLinkFromSixQueriesInOrder) {
  StartService(kScenario);
  ASSERT_TRUE(service.Mark("awake"));
  page.awakeFromNib();
  // The first structure call after awakeFromNib is read as the link status whose byte counters
  // serve as the throughput baselines.
  const auto baselineLines = service.WaitForJournal([](const auto& journal) {
    return !zvtest::CallsOfKind(zvtest::AfterMark(journal, "awake"), "struct").empty();
  });
  const auto baseline = AnswerOf<ZX_802_11_LINK_STATUS>(
      zvtest::CallsOfKind(zvtest::AfterMark(baselineLines, "awake"), "struct").at(0));
  Associate(kName32);
  // Marks the connection as made from a profile. The connected refresh below must then set
  // G_bCheckedProfileConnect to 1.
  G_configFromProfile = 1;
  // Let traffic flow (about 200 frames a second) so that the byte counters wrap.
  zvtest::RunEventLoopFor(200);

  // Six structure queries, in the order listed in expectedOrder.
  const auto first = Refresh("first", 6);
  ASSERT_EQ(first.size(), 6u);
  const uint32_t expectedOrder[] = {
      OID_GEN_MEDIA_CONNECT_STATUS,    OID_802_11_SSID, OID_802_11_BSSID, OID_802_11_CONFIGURATION,
      ZX_OID_802_11_QUERY_LINK_STATUS, OID_802_11_RSSI};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(zvtest::SelectorOf(first[i]), expectedOrder[i]);

  EXPECT_EQ(Shown("Status"), QString(kName32) + " <--> 00-1A-2B-3C-4D-5E");
  // Channel 6 in the 2.4 GHz band is 2437 MHz, shown in kHz.
  EXPECT_EQ(Shown("CurrentChannel"), "6 <--> 2437000 KHz");
  EXPECT_EQ(SurveyConnectionLine(), QString("Connected <--> ") + kName32);
  EXPECT_EQ(G_bCheckedProfileConnect, 1);

  const auto link1 = AnswerOf<ZX_802_11_LINK_STATUS>(first[4]);
  const int32_t rssi1 = AnswerOf<int32_t>(first[5]);
  EXPECT_EQ(Shown("CurrentTxRate").toStdString(), TxRateText(link1.TxRate));
  // The counters wrapped since the baseline: the difference is still the bytes sent.
  ASSERT_LT(link1.TxBytes, baseline.TxBytes) << "the service's counter did not wrap";
  uint32_t txBaseline = baseline.TxBytes;
  uint32_t rxBaseline = baseline.RxBytes;
  // With the scenario's tx baseline of 4294967000 and a wrapped reading of 500, the unsigned
  // 32-bit difference is 296 + 500 = 796 bytes.
  EXPECT_EQ(Shown("ThroughputTx").toStdString(), ThroughputText(link1.TxBytes, txBaseline));
  EXPECT_EQ(Shown("ThroughputRx").toStdString(), ThroughputText(link1.RxBytes, rxBaseline));

  // The first quality is smoothed against 0, as there is no earlier sample. The first signal
  // figure is the converted RSSI unsmoothed.
  const uint32_t quality1 = SmoothLinkQuality(0, link1.LinkQualityRaw);
  const uint32_t signal1 = adapter.ConvertRssiToSignalQuality(rssi1);
  // Text is the grade, then the percentage, then "%".
  EXPECT_EQ(Shown("LinkQualityState"),
            QString(QualityGrade(quality1)) + QString::number(quality1) + "%");
  EXPECT_EQ(Shown("SignalStrengthState"),
            QString(QualityGrade(signal1)) + QString::number(signal1) + "%");
  EXPECT_EQ(Bar("LinkQuality"), static_cast<int>(quality1));
  EXPECT_EQ(Bar("SignalStrength"), static_cast<int>(signal1));

  // The second sample is averaged with the first; the dBm box shows the raw level.
  dBm()->setChecked(true);
  G_configFromProfile = 0;
  const auto second = Refresh("second", 6);
  ASSERT_EQ(second.size(), 6u);
  const auto link2 = AnswerOf<ZX_802_11_LINK_STATUS>(second[4]);
  const int32_t rssi2 = AnswerOf<int32_t>(second[5]);
  const uint32_t quality2 = SmoothLinkQuality(quality1, link2.LinkQualityRaw);
  // Both figures of the second refresh are smoothed with the first refresh's figures.
  const uint32_t signal2 = SmoothSignalQuality(signal1, adapter.ConvertRssiToSignalQuality(rssi2));
  EXPECT_EQ(Shown("LinkQualityState"),
            QString(QualityGrade(quality2)) + QString::number(quality2) + "%");
  // With dBm checked, the text shows the raw RSSI in dBm. The grade and the bar still come from
  // the smoothed percentage.
  EXPECT_EQ(Shown("SignalStrengthState"),
            QString(QualityGrade(signal2)) + QString::number(rssi2) + " dBm");
  EXPECT_EQ(Bar("SignalStrength"), static_cast<int>(signal2));
  EXPECT_TRUE(dBm()->isChecked());
  // The refresh ran with G_configFromProfile at 0, so the flag is now expected to be 0.
  EXPECT_EQ(G_bCheckedProfileConnect, 0);
}

TEST_F(LinkStatusPageTest, everyWayOfHavingNoLinkBlanksThePage) {
  StartService(kScenario);
  page.awakeFromNib();
  Associate(kName32);
  G_configFromProfile = 1;
  // A connected refresh sets the profile flag first, so each state below can be seen to clear it.
  page.OnTimer();
  ASSERT_EQ(G_bCheckedProfileConnect, 1);
  ASSERT_NE(Shown("CurrentChannel"), "");

  const struct {
    const char* name;
    std::function<void()> arrange;
    const char* status;
  } states[] = {
      {"disassociated", [&] { SetU32(OID_802_11_DISASSOCIATE, 0); }, "Disconnected"},
      {"radio flag off", [&] { G_bRadio = 0; }, "Radio Status <--> OFF"},
      {"adapter radio off",
       [&] {
         // Turns the flag back on so that only the adapter's radio setting is off.
         G_bRadio = 1;
         SetU32(ZX_OID_802_11_RADIO, 0);
       },
       "Radio Status <--> OFF"},
      {"service gone", [&] { ASSERT_EQ(service.Control("unplug"), "ok"); }, "No Device!!"},
      {"no device", [&] { G_bDeviceExist = 0; }, "No Device!!"},
  };
  for (const auto& state : states) {
    SCOPED_TRACE(state.name);
    // Checked before each refresh, so the blanked page must clear it.
    dBm()->setChecked(true);
    state.arrange();
    page.OnTimer();
    ExpectBlankPage(state.status);
    EXPECT_EQ(G_bCheckedProfileConnect, 0);
  }

  // Not from a profile: the flag is left as it was.
  G_configFromProfile = 0;
  G_bCheckedProfileConnect = 1;
  page.OnTimer();
  EXPECT_EQ(G_bCheckedProfileConnect, 1);
}

TEST_F(LinkStatusPageTest, chartFollowsTheShownFiguresAndMarksTheLinkComingAndGoing) {
  StartService(kScenario);
  page.awakeFromNib();
  std::vector<std::pair<QString, int>> reported;
  QObject::connect(&page, &LinkStatusPageController::LinkShown,
                   [&](const QString&, const QString& network, int signal) {
                     reported.emplace_back(network, signal);
                   });
  // Not yet associated: LinkShown still fires, with an empty network name.
  page.OnTimer();  // not associated yet
  Associate(kName32);
  page.OnTimer();
  // One connected refresh gives one sample. Its figures are the ones on the bars.
  const QList<QPointF> signal = page.historyChart()->SignalPoints();
  ASSERT_EQ(signal.size(), 1);
  EXPECT_EQ(signal[0].y(), Bar("SignalStrength")) << "the chart shows the bar's figure";
  EXPECT_EQ(page.historyChart()->QualityPoints().at(0).y(), Bar("LinkQuality"));
  EXPECT_EQ(page.historyChart()->EventPoints(LinkEventKind::Joined).size(), 1);
  // LinkShown fires once per refresh: once for the unassociated refresh and once for the connected
  // one.
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_EQ(reported[0].first, "");
  EXPECT_EQ(reported[1], std::make_pair(QString(kName32), Bar("SignalStrength")));

  SetU32(OID_802_11_DISASSOCIATE, 0);
  // The loss is marked as an event, and no sample is added without a link.
  page.OnTimer();
  EXPECT_EQ(page.historyChart()->EventPoints(LinkEventKind::Lost).size(), 1);
  EXPECT_EQ(page.historyChart()->SignalPoints().size(), 1) << "no sample without a link";
}

TEST_F(LinkStatusPageTest, everyOutletIsNamedForScreenReaders) {
  for (const char* name :
       {"CurrentChannel", "CurrentTxRate", "dBm", "LinkQuality", "LinkQualityState",
        "SignalStrength", "SignalStrengthState", "Status", "ThroughputRx", "ThroughputTx"}) {
    // Each outlet's accessible name must equal its object name.
    QWidget* control = page.widget()->findChild<QWidget*>(name);
    ASSERT_NE(control, nullptr) << name;
    EXPECT_EQ(control->accessibleName(), name);
  }
}

}  // namespace
