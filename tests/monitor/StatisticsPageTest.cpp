// SPDX-License-Identifier: GPL-3.0-or-later
// The Statistics page against trelvaned.
#include <string>
#include <vector>

#include <QPushButton>
#include <QTest>

#include "MonitorPageFixture.h"
#include "monitor/StatisticsPageController.h"
#include "monitor/TrafficHistoryChart.h"
#include "support/EventLoop.h"
#include "support/Journal.h"

namespace {

// The ten labels in the order Shown() reads them, so every expected vector below lists its values
// in this order. With the counter scenario, the second label reads -4: the 5 fragments sent minus
// the 9 retries, a difference the page shows as it is, below zero.
const char* const kFields[] = {"FTS",    "FTSWR", "FTSAR", "FFTRAAA", "RFSRC",
                               "RFFTRC", "FRS",   "FRWCE", "FDDTO",   "DFR"};

// Retries above the fragments sent, 64-bit counters and 32-bit counters at their top.
constexpr const char* kCounterScenario = R"({
  "adapter": {"counters": {
    "TransmittedFragmentCount": 5, "RetryCount": 9, "FailedCount": 3,
    "RTSSuccessCount": 6000000000, "RTSFailureCount": 1, "FCSErrorCount": 4294967296,
    "FrameDuplicateCount": -2, "rcv_ok": 4294967295, "rcv_no_buffer": 12}},
  "networks": []
})";

// Builds the Statistics page on the fixture's shared context, so its queries go through the same
// adapter and running service that the base class starts.
class StatisticsPageTest : public monitortest::MonitorPageTest {
 protected:
  // Reads the labels in kFields order. Text() records a failure for a missing label and gives an
  // empty string in its place, so a missing field also makes the comparison fail.
  std::vector<std::string> Shown() {
    std::vector<std::string> texts;
    for (const char* name : kFields) texts.push_back(Text(page.widget(), name).toStdString());
    return texts;
  }
  // One "0" for each of the ten fields: what the page shows right after a reset or with no device.
  const std::vector<std::string> zeros = std::vector<std::string>(10, "0");

  // Declared after the base-class members it takes, so context already exists when the page is
  // built.
  StatisticsPageController page{context};
};

// One OnTimer makes three struct queries in a fixed order: the 802.11 statistics block, with room
// for 100 bytes, then two 4-byte counters. 6000000000 and 4294967296 show that 64-bit values pass
// through whole. 4294967295 shows a 32-bit counter at its top stays unsigned.
TEST_F(StatisticsPageTest, refreshShowsTheCountersFromThreeQueries) {
  StartService(kCounterScenario);
  // The mark splits the journal so AfterMark leaves out the calls made while the service and page
  // were starting.
  ASSERT_TRUE(service.Mark("refresh"));

  page.OnTimer();

  EXPECT_EQ(Shown(), (std::vector<std::string>{"5", "-4", "9", "3", "6000000000", "1", "4294967295",
                                               "4294967296", "12", "-2"}));
  // Waits until at least three close entries follow the mark, so all three queries are in the
  // journal before they are counted.
  const auto lines = service.WaitForJournal([](const auto& journal) {
    return zvtest::CallsOfKind(zvtest::AfterMark(journal, "refresh"), "close").size() >= 3;
  });
  const auto refresh = zvtest::CallsOfKind(zvtest::AfterMark(lines, "refresh"), "struct");
  ASSERT_EQ(refresh.size(), 3u);
  EXPECT_EQ(zvtest::SelectorOf(refresh[0]), OID_802_11_STATISTICS);
  EXPECT_EQ(refresh[0]["out_capacity"], 100);
  EXPECT_EQ(zvtest::SelectorOf(refresh[1]), OID_GEN_RCV_OK);
  EXPECT_EQ(refresh[1]["out_capacity"], 4);
  EXPECT_EQ(zvtest::SelectorOf(refresh[2]), OID_GEN_RCV_NO_BUFFER);
  EXPECT_EQ(refresh[2]["out_capacity"], 4);
}

TEST_F(StatisticsPageTest, resetShowsZerosAtOnceAndSendsAnEmptySet) {
  StartService(kCounterScenario);
  page.OnTimer();
  ASSERT_TRUE(service.Mark("reset"));

  // The labels must read zero as soon as the click returns, before any answer from the driver.
  QTest::mouseClick(page.widget()->findChild<QPushButton*>("ResetCounter"), Qt::LeftButton);
  EXPECT_EQ(Shown(), zeros);

  const auto lines = service.WaitForJournal([](const auto& journal) {
    return !zvtest::CallsOfKind(zvtest::AfterMark(journal, "reset"), "struct").empty();
  });
  const auto reset = zvtest::CallsOfKind(zvtest::AfterMark(lines, "reset"), "struct");
  ASSERT_EQ(reset.size(), 1u);
  // The reset is one set call: the reset selector combined with OID_SET_FLAG, and no input bytes.
  EXPECT_EQ(zvtest::SelectorOf(reset[0]), ZX_OID_802_11_RESET_COUNTERS | OID_SET_FLAG);
  EXPECT_EQ(reset[0]["in_size"], 0);

  // The next refresh shows what the driver reports after its reset.
  page.OnTimer();
  EXPECT_EQ(Shown(), zeros);
}

TEST_F(StatisticsPageTest, resetButtonStartsANewSegmentOfRatesNeverANegativeOne) {
  StartService(kCounterScenario);
  const auto refresh = [&] {
    // The 20 ms pause makes the two refreshes happen at different times, so a rate can be worked
    // out between them.
    zvtest::RunEventLoopFor(20);  // time moves between refreshes
    page.OnTimer();
  };
  refresh();
  refresh();
  // Two refreshes give one sample, because the first refresh only sets the baseline.
  ASSERT_EQ(page.history().samples().size(), 1u);
  EXPECT_EQ(page.historyChart()->TransmittedPoints().size(), 1);

  QTest::mouseClick(page.widget()->findChild<QPushButton*>("ResetCounter"), Qt::LeftButton);
  // The counters drop from their earlier values to zero. Without a new segment, the next rate
  // would come out below zero.
  refresh();  // the driver's counters went back to zero: the new baseline
  refresh();

  const auto& samples = page.history().samples();
  // The second sample is marked as the start of a segment. No chart point is below zero, and each
  // series has one point per sample.
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_TRUE(samples[1].startsSegment);
  for (const auto& points :
       {page.historyChart()->TransmittedPoints(), page.historyChart()->ReceivedPoints(),
        page.historyChart()->RetryPoints()}) {
    EXPECT_EQ(points.size(), 2);
    for (const QPointF& point : points) EXPECT_GE(point.y(), 0);
  }
  // Transmit reads 0.0 because the driver's counters did not change between the last two
  // refreshes.
  EXPECT_TRUE(Text(page.widget(), "TrafficRates").startsWith("Transmit 0.0 frames/s"))
      << Text(page.widget(), "TrafficRates").toStdString();
}

TEST_F(StatisticsPageTest, withoutADeviceEveryFieldReadsZeroAndNothingIsAsked) {
  StartService(kCounterScenario);
  page.OnTimer();
  // Nonzero values must show first, so the zeros that follow prove the device's absence changed
  // them.
  ASSERT_NE(Shown(), zeros);
  G_bDeviceExist = 0;
  ASSERT_EQ(service.Control("unplug"), "ok");

  QTest::mouseClick(page.widget()->findChild<QPushButton*>("ResetCounter"), Qt::LeftButton);
  EXPECT_EQ(Shown(), zeros);
  ASSERT_TRUE(service.Mark("absent"));
  page.OnTimer();
  EXPECT_EQ(Shown(), zeros);
  // Waiting until the end mark is the journal's last entry means every call made after "absent"
  // has already been recorded when the check runs.
  ASSERT_TRUE(service.Mark("end"));
  const auto lines = service.WaitForJournal([](const auto& journal) {
    return !journal.empty() && zvtest::IsMark(journal.back(), "end");
  });
  EXPECT_TRUE(zvtest::CallsOfKind(zvtest::AfterMark(lines, "absent"), "struct").empty());
}

// Each counter label, and the reset button, carries an accessible name equal to its object name.
TEST_F(StatisticsPageTest, everyCounterFieldIsNamedForScreenReaders) {
  for (const char* name : kFields) {
    QWidget* field = page.widget()->findChild<QWidget*>(name);
    ASSERT_NE(field, nullptr) << name;
    EXPECT_EQ(field->accessibleName(), name);
  }
  EXPECT_EQ(page.widget()->findChild<QWidget*>("ResetCounter")->accessibleName(), "ResetCounter");
}

}  // namespace
