// SPDX-License-Identifier: GPL-3.0-or-later
// The probe that finds out, off the window's thread, when a driver service answers again:
// what counts as an answer, the growing pauses between attempts, and that it stops at once
// when it goes away in the middle of an attempt.
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "FakeDriverService.h"
#include "driver/ServiceAnswerProbe.h"
#include "support/PrivateEnvironment.h"

namespace {

using Behaviour = zvtest::FakeDriverService::Behaviour;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kShortTimeout{300};

bool WaitUntil(const std::function<bool()>& done, milliseconds limit = milliseconds(10000)) {
  const Clock::time_point end = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(milliseconds(5));
  }
  return true;
}

TEST(ServiceAnswerProbe, OnlyRunningOutOfTimeIsNoAnswer) {
  zvtest::PrivateEnvironment environment;
  EXPECT_TRUE(ServiceAnswerProbe::AskDriverService(kShortTimeout, -1)) << "no registry";
  struct Case {
    const char* what;
    Behaviour behaviour;
    bool answers;
  };
  const Case cases[] = {
      {"serves", Behaviour::kServe, true},
      {"refuses the open", Behaviour::kRefuseOpen, true},
      {"hangs up at the call", Behaviour::kHangUpOnCall, true},
      {"never answers", Behaviour::kSilent, false},
  };
  for (const Case& c : cases) {
    zvtest::FakeDriverService service(environment.RegistryDir(), "Trelvane-0", c.behaviour);
    EXPECT_EQ(ServiceAnswerProbe::AskDriverService(kShortTimeout, -1), c.answers) << c.what;
  }
}

// An attempt that fails `failures` times, then answers; it notes when each one began.
struct ScriptedService {
  int failures = 0;
  std::mutex mutex;
  std::vector<Clock::time_point> asked;

  ServiceAnswerProbe::Attempt Attempt() {
    return [this](int) {
      std::lock_guard lock(mutex);
      asked.push_back(Clock::now());
      return static_cast<int>(asked.size()) > failures;
    };
  }
  size_t Asked() {
    std::lock_guard lock(mutex);
    return asked.size();
  }
};

TEST(ServiceAnswerProbe, AsksAtOnceThenAfterGrowingPausesUntilTheServiceAnswers) {
  const std::vector<milliseconds> pauses = {milliseconds(40), milliseconds(160), milliseconds(320)};
  ScriptedService service;
  service.failures = 4;
  ServiceAnswerProbe probe(service.Attempt(), pauses);
  EXPECT_FALSE(probe.Answered());

  const Clock::time_point started = Clock::now();
  probe.Start();
  ASSERT_TRUE(WaitUntil([&] { return probe.Answered(); }));
  ASSERT_EQ(service.Asked(), 5u);
  EXPECT_LT(service.asked[0] - started, pauses[0]) << "the first attempt does not wait";
  // Each pause at least as long as planned; the last one repeats.
  const milliseconds expected[] = {pauses[0], pauses[1], pauses[2], pauses[2]};
  for (size_t i = 1; i < service.asked.size(); ++i) {
    EXPECT_GE(service.asked[i] - service.asked[i - 1], expected[i - 1]) << "pause " << i;
  }
  // It rests once the service has answered.
  std::this_thread::sleep_for(pauses[2]);
  EXPECT_EQ(service.Asked(), 5u);
}

TEST(ServiceAnswerProbe, ATimeoutSoonAfterAnAnswerIsProbedAfterThePauseThatComesNext) {
  const std::vector<milliseconds> pauses = {milliseconds(40), milliseconds(400)};
  ScriptedService service;
  service.failures = 1;
  ServiceAnswerProbe probe(service.Attempt(), pauses);
  probe.Start();
  ASSERT_TRUE(WaitUntil([&] { return probe.Answered(); }));
  ASSERT_EQ(service.Asked(), 2u);

  // The service answered the probe but the window's next request ran out of time again.
  const Clock::time_point restarted = Clock::now();
  probe.Start();
  EXPECT_FALSE(probe.Answered()) << "a new start forgets the old answer";
  ASSERT_TRUE(WaitUntil([&] { return probe.Answered(); }));
  ASSERT_EQ(service.Asked(), 3u);
  EXPECT_GE(service.asked[2] - restarted, pauses[1]);
}

TEST(ServiceAnswerProbe, GoingAwayEndsAnAttemptThatWaitsOnASilentService) {
  zvtest::PrivateEnvironment environment;
  zvtest::FakeDriverService service(environment.RegistryDir(), "Trelvane-0", Behaviour::kSilent);
  constexpr milliseconds kLongTimeout{60000};
  auto probe = std::make_unique<ServiceAnswerProbe>(kLongTimeout);
  probe->Start();
  ASSERT_TRUE(WaitUntil([&] { return service.Connections() > 0; }));

  const Clock::time_point stopping = Clock::now();
  probe.reset();
  // Far less than the attempt's own deadline: the attempt was cut short.
  EXPECT_LT(Clock::now() - stopping, kLongTimeout / 2);
}

}  // namespace
