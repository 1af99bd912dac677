// SPDX-License-Identifier: GPL-3.0-or-later
// The pauses between re-initialisations while a driver keeps answering bent.
#include <chrono>

#include <gtest/gtest.h>

#include "app/ReinitialisationBackoff.h"

namespace {

using Clock = ReinitialisationBackoff::Clock;
using std::chrono::seconds;

TEST(ReinitialisationBackoffTest, PausesDoubleUpToThirtySecondsAndASoundAnswerEndsThem) {
  ReinitialisationBackoff backoff;
  Clock::time_point now{};
  EXPECT_TRUE(backoff.Due(now)) << "the first one runs at once";

  const seconds expected[] = {seconds(2),  seconds(4),  seconds(8),
                              seconds(16), seconds(30), seconds(30)};
  for (seconds pause : expected) {
    SCOPED_TRACE(pause.count());
    // Each Ran starts a pause from the time it is given, and the check one millisecond before each
    // deadline pins the pause exactly: it doubles from 2 s (2, 4, 8, 16) and then stays capped at
    // 30 s.
    backoff.Ran(now);
    EXPECT_FALSE(backoff.Due(now + pause - std::chrono::milliseconds(1)));
    EXPECT_TRUE(backoff.Due(now + pause));
    now += pause;
  }

  backoff.Ran(now);
  // Reset after a run makes Due true again at that same instant, and the next Ran starts the
  // doubling over from 2 s.
  backoff.Reset();
  EXPECT_TRUE(backoff.Due(now));
  backoff.Ran(now);
  EXPECT_FALSE(backoff.Due(now + seconds(1)));
  EXPECT_TRUE(backoff.Due(now + seconds(2))) << "the pauses start again from 2 s";
}

}  // namespace
