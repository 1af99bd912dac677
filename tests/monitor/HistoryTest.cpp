// SPDX-License-Identifier: GPL-3.0-or-later
// The history behind the Link Status and Statistics charts: the fixed ring, link events,
// traffic rates across counter resets, and how samples become chart segments.
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <QChart>

#include "monitor/HistoryChartAxes.h"
#include "monitor/LinkHistory.h"
#include "monitor/SampleRing.h"
#include "monitor/SegmentedSeries.h"
#include "monitor/TrafficHistory.h"
#include "monitor/TrafficHistoryChart.h"

namespace {

// Two access points that differ only in their last byte, so a connected refresh that switches from
// one to the other counts as a roam.
const Bssid kFirstAp{0, 0x1A, 0x2B, 0x3C, 0, 1};
const Bssid kSecondAp{0, 0x1A, 0x2B, 0x3C, 0, 2};

// Copies the ring oldest first through its index operator, so a whole ring can be compared with
// one vector.
template <typename T, std::size_t N>
std::vector<T> Contents(const SampleRing<T, N>& ring) {
  std::vector<T> items;
  for (std::size_t i = 0; i < ring.size(); ++i) items.push_back(ring[i]);
  return items;
}

TEST(SampleRing, keepsTheNewestSamplesOnceFull) {
  SampleRing<int, 3> ring;
  EXPECT_TRUE(ring.empty());
  for (int i = 1; i <= 2; ++i) ring.Push(i);
  EXPECT_EQ(Contents(ring), (std::vector<int>{1, 2}));
  // With room for three, pushes 3 to 7 after 1 and 2 make seven pushes in all; each push past the
  // third drops the oldest sample, which leaves 5, 6, 7.
  for (int i = 3; i <= 7; ++i) ring.Push(i);
  EXPECT_EQ(Contents(ring), (std::vector<int>{5, 6, 7}));
  EXPECT_EQ(ring.back(), 7);
  ring.Clear();
  EXPECT_TRUE(ring.empty());
}

TEST(LinkHistory, holdsFiveMinutesOfRefreshesWhateverTheUptime) {
  LinkHistory history;
  // A day of 2-second refreshes, the link going down every hundredth.
  for (int tick = 0; tick < 43200; ++tick) {
    const double time = 2.0 * tick;
    // Ticks 99, 199, and so on are unlinked: 432 of the 43,200 refreshes. The last tick, 43,199,
    // is one of them.
    if (tick % 100 == 99) {
      history.RecordUnlinked(time);
    } else {
      history.RecordConnected(time, kFirstAp, 50, 60);
    }
  }
  // 42,768 connected refreshes fill the sample ring to capacity. The 432 losses and 432 rejoins
  // make 864 events, so the event ring is only checked for staying within its capacity.
  EXPECT_EQ(history.samples().size(), kHistoryCapacity);
  EXPECT_LE(history.events().size(), kHistoryCapacity);
  // The unlinked last tick adds no sample, so the newest sample comes from tick 43,198.
  EXPECT_EQ(history.samples().back().time, 2.0 * 43198) << "the newest sample is kept";
}

TEST(LinkHistory, marksJoinsLossesAndRoamsAndBreaksTheLineAtEach) {
  enum Step { Up1, Up2, Down };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<LinkEventKind> events;
    std::vector<bool> segmentStarts;  // one per connected refresh
  };
  // Steps run 2 s apart. A connected sample starts a segment when it follows no sample, a loss or
  // a different access point. In "up, down, down, up" the second Down adds neither an event nor a
  // sample, so only one Lost is recorded.
  const Case cases[] = {
      {"already up when the page starts", {Up1, Up1}, {}, {true, false}},
      {"down, then up", {Down, Up1, Up1}, {LinkEventKind::Joined}, {true, false}},
      {"up, down, down, up",
       {Up1, Down, Down, Up1},
       {LinkEventKind::Lost, LinkEventKind::Joined},
       {true, true}},
      {"moves to another access point",
       {Up1, Up2, Up2},
       {LinkEventKind::Roamed},
       {true, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LinkHistory history;
    double time = 0;
    for (Step step : c.steps) {
      time += 2;
      if (step == Down) {
        history.RecordUnlinked(time);
      } else {
        history.RecordConnected(time, step == Up1 ? kFirstAp : kSecondAp, 40, 50);
      }
    }
    std::vector<LinkEventKind> events;
    for (std::size_t i = 0; i < history.events().size(); ++i)
      events.push_back(history.events()[i].kind);
    EXPECT_EQ(events, c.events);
    std::vector<bool> starts;
    for (std::size_t i = 0; i < history.samples().size(); ++i)
      starts.push_back(history.samples()[i].startsSegment);
    EXPECT_EQ(starts, c.segmentStarts);
  }
}

// Argument order: transmitted, retried, failed, received. Only the received counter is 32 bits
// wide.
TrafficCounters Counters(int64_t transmitted, int64_t retried, int64_t failed, uint32_t received) {
  return {transmitted, retried, failed, received};
}

TEST(TrafficRateCalculator, ratesAndSharesBetweenTwoReadings) {
  TrafficRateCalculator calculator;
  // The first reading only sets the baseline, so there is no rate yet.
  EXPECT_FALSE(calculator.Next(10, Counters(1000, 100, 10, 500)));
  // Over 2 s, transmitted rises by 200 (100/s) and received by 400 (200/s). 50 retries on 200
  // transmissions give 25%, and the unchanged failures give 0%.
  const std::optional<TrafficRates> rates = calculator.Next(12, Counters(1200, 150, 10, 900));
  ASSERT_TRUE(rates);
  EXPECT_DOUBLE_EQ(rates->transmittedPerSecond, 100);
  EXPECT_DOUBLE_EQ(rates->receivedPerSecond, 200);
  EXPECT_DOUBLE_EQ(rates->retryPercent, 25);
  EXPECT_DOUBLE_EQ(rates->failurePercent, 0);

  // Identical counters mean zero transmissions in the interval, so the shares must come out as 0.
  const std::optional<TrafficRates> idle = calculator.Next(14, Counters(1200, 150, 10, 900));
  ASSERT_TRUE(idle);
  EXPECT_EQ(idle->transmittedPerSecond, 0);
  EXPECT_EQ(idle->retryPercent, 0) << "no transmissions: no share, not a division by zero";
}

TEST(TrafficRateCalculator, aCounterGoingBackGivesNoRateInsteadOfANegativeOne) {
  const struct {
    const char* what;
    TrafficCounters after;
  } cases[] = {
      {"transmitted", Counters(10, 100, 10, 900)},
      {"retried", Counters(1200, 0, 10, 900)},
      {"failed", Counters(1200, 150, 0, 900)},
      {"received", Counters(1200, 150, 10, 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TrafficRateCalculator calculator;
    calculator.Next(10, Counters(1200, 150, 10, 900));
    // Each case lowers one counter below the baseline of 1200, 150, 10, 900.
    EXPECT_FALSE(calculator.Next(12, c.after));
    // The reading after the reset is the new baseline.
    const auto next = calculator.Next(14, Counters(c.after.transmitted + 20, c.after.retried,
                                                   c.after.failed, c.after.received + 40));
    ASSERT_TRUE(next);
    // 20 more frames transmitted and 40 more received over 2 s give 10/s and 20/s.
    EXPECT_DOUBLE_EQ(next->transmittedPerSecond, 10);
    EXPECT_DOUBLE_EQ(next->receivedPerSecond, 20);
  }
}

TEST(TrafficRateCalculator, oddReadingsStayWithinBounds) {
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  TrafficRateCalculator calculator;
  // Going from int64 minimum to maximum is a difference that does not fit in int64. Received goes
  // from 0 to 2^32 - 1. Only the signs and the 100% bounds are checked.
  calculator.Next(0, Counters(kMin, kMin, kMin, 0));
  const auto extreme = calculator.Next(2, Counters(kMax, kMax, kMax, 0xFFFFFFFFu));
  ASSERT_TRUE(extreme);
  EXPECT_GT(extreme->transmittedPerSecond, 0);
  EXPECT_LE(extreme->retryPercent, 100);
  EXPECT_LE(extreme->failurePercent, 100);
  // The same time twice (or a clock going back) gives no rate.
  EXPECT_FALSE(calculator.Next(2, Counters(kMax, kMax, kMax, 0xFFFFFFFFu)));
  // More retries than transmissions: the share is capped.
  calculator.StartNewSegment();
  calculator.Next(10, Counters(0, 0, 0, 0));
  // 9 retries on 5 transmissions would be 180%.
  EXPECT_EQ(calculator.Next(12, Counters(5, 9, 0, 0))->retryPercent, 100);
}

TEST(TrafficHistory, aResetStartsANewSegment) {
  TrafficHistory history;
  // Trace: the reading at 0 is the baseline and the one at 2 gives sample 1. After Interrupt, the
  // reading at 4 is a new baseline and the one at 6 gives sample 2. At 8 transmitted falls from 50
  // to 10, so that reading becomes the baseline and the one at 10 gives sample 3. Each of the
  // three samples starts a segment.
  history.Record(0, Counters(100, 0, 0, 100));
  history.Record(2, Counters(300, 0, 0, 300));
  history.Interrupt();  // the reset button
  history.Record(4, Counters(0, 0, 0, 0));
  history.Record(6, Counters(50, 0, 0, 10));
  history.Record(8, Counters(10, 0, 0, 0));  // the driver starting over by itself
  history.Record(10, Counters(30, 0, 0, 4));

  ASSERT_EQ(history.samples().size(), 3u);
  const std::vector<bool> starts = {history.samples()[0].startsSegment,
                                    history.samples()[1].startsSegment,
                                    history.samples()[2].startsSegment};
  EXPECT_EQ(starts, (std::vector<bool>{true, true, true}));
  for (std::size_t i = 0; i < history.samples().size(); ++i) {
    EXPECT_GE(history.samples()[i].rates.transmittedPerSecond, 0);
    EXPECT_GE(history.samples()[i].rates.receivedPerSecond, 0);
  }
  // Recording after Interrupt clears the interrupted state.
  EXPECT_FALSE(history.Interrupted());
}

TEST(HistorySegments, splitsAtSegmentStartsAndLeavesOutWhatIsOlderThanTheWindow) {
  struct Sample {
    double time;
    double value;
    bool startsSegment;
  };
  SampleRing<Sample, 8> ring;
  ring.Push({10, 1, true});    // 390 s old at 400: outside the window
  ring.Push({100, 2, false});  // 300 s old: the window's first second
  ring.Push({200, 3, false});
  ring.Push({300, 4, true});
  ring.Push({400, 5, false});
  // Point x values are the sample time minus now (400). The sample at 100 opens the first segment
  // even without its own start flag, because the sample before it falls outside the window.
  const auto segments =
      HistorySegments(ring, 400, kHistoryWindowSeconds, [](const Sample& s) { return s.value; });
  ASSERT_EQ(segments.size(), 2u);
  EXPECT_EQ(segments[0], (QList<QPointF>{{-300, 2}, {-200, 3}}));
  EXPECT_EQ(segments[1], (QList<QPointF>{{-100, 4}, {0, 5}}));
}

TEST(JoinOldestSegments, theOldestShareALineAndTheNewestKeepTheirGaps) {
  using Segments = std::vector<QList<QPointF>>;
  // In each case the oldest segments are concatenated until only `lines` remain. For example, four
  // segments joined into 3 lines give a+b, c, d. Empty input, or no more segments than lines,
  // comes back unchanged.
  const QList<QPointF> a{{-40, 1}, {-38, 2}}, b{{-30, 3}}, c{{-20, 4}, {-18, 5}}, d{{-10, 6}};
  const struct {
    Segments in;
    std::size_t lines;
    Segments out;
  } cases[] = {
      {{}, 2, {}},
      {{a, b}, 2, {a, b}},
      {{a, b, c, d}, 2, {a + b + c, d}},
      {{a, b, c, d}, 3, {a + b, c, d}},
      {{a, b, c, d}, 1, {a + b + c + d}},
  };
  for (const auto& k : cases) EXPECT_EQ(JoinOldestSegments(k.in, k.lines), k.out) << k.lines;
}

TEST(TrafficHistoryChart, keepsABoundedNumberOfLinesHoweverOftenTheCountersReset) {
  TrafficHistoryChart chart;
  TrafficHistory history;
  double now = 0;
  // Five minutes of a driver starting over every third refresh: 50 stretches in the window.
  for (int tick = 0; tick < 150; ++tick, now += 2) {
    // Each interrupt makes the zero reading a baseline, and the next two readings (100 and 200
    // transmitted) become samples. That gives 50 stretches of two samples each.
    if (tick % 3 == 0) history.Interrupt();
    history.Record(now, Counters(100 * (tick % 3), 0, 0, 0));
    chart.Show(history, now);
  }
  const qsizetype quantities = 4;
  // Four charted quantities, each with at most kMaxSegmentLines series, however many stretches the
  // history holds.
  EXPECT_LE(chart.chart()->series().size(), quantities * qsizetype(kMaxSegmentLines));
  // Every sample in the window is still drawn.
  EXPECT_EQ(chart.TransmittedPoints().size(), qsizetype(history.samples().size()));
}

TEST(RateAxisTop, roundsUpToOneTwoOrFiveTimesAPowerOfTen) {
  const struct {
    double largest;
    double top;
  } cases[] = {{0, 1}, {-3, 1}, {0.5, 1}, {9, 10}, {10, 20}, {40, 50}, {95, 200}, {1234, 2000}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(RateAxisTop(c.largest), c.top) << c.largest;
  EXPECT_DOUBLE_EQ(RateAxisTop(std::numeric_limits<double>::quiet_NaN()), 1);
}

}  // namespace
