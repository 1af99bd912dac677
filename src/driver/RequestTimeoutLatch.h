// SPDX-License-Identifier: GPL-3.0-or-later
// Remembers that a driver request ran out of time, so that the requests that follow in the
// same piece of work fail at once instead of each waiting out its own deadline. Whoever
// owns the latch decides when that piece of work ends and resets it; the latch tells its
// owner when it trips so that the owner can arrange that reset.
#pragma once

#include <functional>
#include <utility>

class RequestTimeoutLatch {
 public:
  // `onTrip` runs each time the latch goes from open to tripped.
  explicit RequestTimeoutLatch(std::function<void()> onTrip = {}) : onTrip_(std::move(onTrip)) {}

  bool Tripped() const { return tripped_; }
  void Trip() {
    if (tripped_) return;
    tripped_ = true;
    if (onTrip_) onTrip_();
  }
  void Reset() { tripped_ = false; }

 private:
  std::function<void()> onTrip_;
  bool tripped_ = false;
};
