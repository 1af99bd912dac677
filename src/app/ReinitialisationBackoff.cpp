// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ReinitialisationBackoff.h"

#include <algorithm>

// The wait doubles after it is used, so successive waits run 2, 4, 8, 16, 30, 30 s.
void ReinitialisationBackoff::Ran(Clock::time_point now) {
  notBefore_ = now + wait_;
  wait_ = std::min(wait_ * 2, kLongestWait);
}

void ReinitialisationBackoff::Reset() {
  notBefore_.reset();
  wait_ = kFirstWait;
}
