// SPDX-License-Identifier: GPL-3.0-or-later
// How soon the pages may be started again after a driver that opens but does not answer
// soundly. The first re-initialisation runs at once; while the answers stay bent, each one
// after it waits twice as long as the one before (2 s, 4 s, ... up to 30 s); the first
// sound answer makes the next one run at once again.
#pragma once

#include <chrono>
#include <optional>

class ReinitialisationBackoff {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kFirstWait{2};
  static constexpr std::chrono::seconds kLongestWait{30};

  // Whether a re-initialisation may run at `now`.
  bool Due(Clock::time_point now) const { return !notBefore_ || now >= *notBefore_; }
  // A re-initialisation finished at `now`: the next one waits, longer each time.
  void Ran(Clock::time_point now);
  // The driver answered soundly.
  void Reset();

 private:
  std::optional<Clock::time_point> notBefore_;
  std::chrono::seconds wait_ = kFirstWait;
};
