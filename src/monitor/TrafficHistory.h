// SPDX-License-Identifier: GPL-3.0-or-later
// Transmit and receive rates from the Statistics page's cumulative counters: frames per
// second each way, and the share of transmitted frames that needed retries or failed, kept
// over the last minutes. A counter that goes back (the reset button, or the driver starting
// over) begins a new segment instead of giving a negative rate.
#pragma once

#include <cstdint>
#include <optional>

#include "monitor/HistoryWindow.h"
#include "monitor/SampleRing.h"

// The cumulative counters one refresh read.
struct TrafficCounters {
  int64_t transmitted = 0;  // fragments transmitted
  int64_t retried = 0;      // transmissions that needed retries
  int64_t failed = 0;       // transmissions that failed after all retries
  uint32_t received = 0;    // frames received without error
};

struct TrafficRates {
  double transmittedPerSecond = 0;
  double receivedPerSecond = 0;
  double retryPercent = 0;    // of the frames transmitted in the interval
  double failurePercent = 0;  // of the frames transmitted or given up in the interval
};

// Rates between two successive readings of the counters.
class TrafficRateCalculator {
 public:
  // The rates since the previous reading, or nullopt when there is none to compare with
  // (the first reading, one after StartNewSegment, or one where a counter went back).
  std::optional<TrafficRates> Next(double time, const TrafficCounters& counters);
  // Forgets the previous reading: the counters were reset or could not be read.
  void StartNewSegment() { previous_.reset(); }

 private:
  struct Reading {
    double time;
    TrafficCounters counters;
  };
  std::optional<Reading> previous_;
};

struct TrafficSample {
  double time = 0;
  TrafficRates rates;
  bool startsSegment = false;  // no line from the sample before
};

class TrafficHistory {
 public:
  using Samples = SampleRing<TrafficSample, kHistoryCapacity>;

  // One refresh's counters; adds a sample once there is a previous reading to compare with.
  void Record(double time, const TrafficCounters& counters);
  // The counters were reset, or the adapter is gone: the next rates start a new segment.
  void Interrupt();

  const Samples& samples() const { return samples_; }
  // True until a reading after an interruption gives rates again.
  bool Interrupted() const { return segmentBroken_; }

 private:
  TrafficRateCalculator calculator_;
  Samples samples_;
  bool segmentBroken_ = true;
};
