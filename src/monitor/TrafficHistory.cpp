// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitor/TrafficHistory.h"

#include <algorithm>

namespace {

// Percentage of `part` in `whole`, 0 for an empty whole; at most 100 whatever the driver
// reports.
double Share(double part, double whole) {
  if (whole <= 0) return 0;
  return std::clamp(100.0 * part / whole, 0.0, 100.0);
}

// The growth of a counter that did not go back, without signed overflow for any values.
double Growth(int64_t now, int64_t before) {
  return static_cast<double>(static_cast<uint64_t>(now) - static_cast<uint64_t>(before));
}

}  // namespace

std::optional<TrafficRates> TrafficRateCalculator::Next(double time,
                                                        const TrafficCounters& counters) {
  const std::optional<Reading> previous = previous_;
  previous_ = Reading{time, counters};
  if (!previous) return std::nullopt;

  const TrafficCounters& before = previous->counters;
  const double seconds = time - previous->time;
  if (seconds <= 0 || counters.transmitted < before.transmitted ||
      counters.retried < before.retried || counters.failed < before.failed ||
      counters.received < before.received) {
    return std::nullopt;  // counted from zero again: nothing to compare with
  }
  const double transmitted = Growth(counters.transmitted, before.transmitted);
  const double retried = Growth(counters.retried, before.retried);
  const double failed = Growth(counters.failed, before.failed);
  const double received = static_cast<double>(counters.received - before.received);
  return TrafficRates{transmitted / seconds, received / seconds, Share(retried, transmitted),
                      Share(failed, transmitted + failed)};
}

void TrafficHistory::Record(double time, const TrafficCounters& counters) {
  const std::optional<TrafficRates> rates = calculator_.Next(time, counters);
  if (!rates) {
    segmentBroken_ = true;
    return;
  }
  samples_.Push({time, *rates, segmentBroken_});
  segmentBroken_ = false;
}

void TrafficHistory::Interrupt() {
  calculator_.StartNewSegment();
  segmentBroken_ = true;
}
