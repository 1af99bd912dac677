// SPDX-License-Identifier: GPL-3.0-or-later
// ZX7100Access against services that misbehave, and against crafted scan blocks: every
// failure answers NO and leaves the caller's buffer and length cell as they were; the scan
// list never grows past its buffer.
#include <cstring>
#include <fstream>
#include <memory>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include "FakeDriverService.h"
#include "ScanBuilders.h"
#include "driver/OidCatalogue.h"
#include "driver/RequestTimeoutLatch.h"
#include "driver/ScanList.h"
#include "driver/ZX7100Access.h"
#include "driver/state/GlobalState.h"
#include "platform/IOService.h"
#include "platform/ServiceWire.h"
#include "support/PrivateEnvironment.h"
#include "support/RecordingAlertPanel.h"

namespace {

using Behaviour = zvtest::FakeDriverService::Behaviour;
using Answer = zvtest::FakeDriverService::Answer;
using zvtest::MakeEntry;
using zvtest::MakeList;

// This timeout is passed to the adapter so that a request to a silent service fails within it,
// keeping the tests short.
constexpr std::chrono::milliseconds kShortTimeout{300};

class DriverFailureTest : public ::testing::Test {
 protected:
  // The scan list and flags are globals shared by all tests, and resetting on both sides keeps one
  // test's list out of another's checks.
  void SetUp() override { ResetGlobalState(); }
  void TearDown() override { ResetGlobalState(); }

  std::unique_ptr<zvtest::FakeDriverService> Fake(Behaviour behaviour,
                                                  zvtest::FakeDriverService::Handler handler = {},
                                                  const std::string& name = "Trelvane-0") {
    // Each fake listens under `name` in the private registry directory and answers structure calls
    // through `handler`. It lives as long as the returned pointer, so a loop's fake is gone before
    // the next case starts.
    return std::make_unique<zvtest::FakeDriverService>(environment.RegistryDir(), name, behaviour,
                                                       std::move(handler));
  }

  // A query of a 6-byte OID must fail and leave buffer and cell untouched.
  void ExpectQueryFailsUntouched(const char* why) {
    // These are sentinels: if a failed request wrote anything, the bytes or the 1234 would change.
    uint8_t buffer[6] = {9, 8, 7, 6, 5, 4};
    uint32_t returned = 1234;
    EXPECT_FALSE(adapter.OidQueryInformation(OID_802_3_CURRENT_ADDRESS, buffer, 6, &returned))
        << why;
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 6), (std::vector<uint8_t>{9, 8, 7, 6, 5, 4}))
        << why;
    EXPECT_EQ(returned, 1234u) << why;
  }

  zvtest::PrivateEnvironment environment;
  zvtest::RecordingAlertPanel alerts;
  ZX7100Access adapter{alerts, kShortTimeout};
};

Answer MacAnswer(uint8_t last) {
  return {0, {0, 1, 2, 3, 4, last}};
}

TEST_F(DriverFailureTest, AbsentAdapterAndStaleSocketGiveNo) {
  // Three ways to have no usable adapter are tried: no registry directory, an empty one, and an
  // entry nobody answers.
  ExpectQueryFailsUntouched("no registry at all");
  ::mkdir(environment.RegistryDir().c_str(), 0700);
  ExpectQueryFailsUntouched("empty registry");

  // A socket file left behind by a service that went away: nobody listens on it.
  std::string stale = environment.RegistryDir() + "/Trelvane-0";
  // bind creates the socket file, but with no listen and the descriptor closed, nothing accepts.
  // SearchDevice finds the entry while the connection fails.
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, stale.c_str(), sizeof(address.sun_path) - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ::close(fd);
  EXPECT_TRUE(adapter.SearchDevice());
  EXPECT_FALSE(adapter.OpenConnectToDevice());
  adapter.CloseConnectToDevice();
  ExpectQueryFailsUntouched("stale socket");
}

TEST_F(DriverFailureTest, MisbehavingServicesGiveNo) {
  struct Case {
    const char* why;
    Behaviour behaviour;
    zvtest::FakeDriverService::Handler handler;
  };
  // Each case gets a fresh fake. The last two do answer, one with a failure status and one with 7
  // bytes for a 6-byte buffer, and both must still leave the buffer untouched.
  const Case cases[] = {
      {"open refused", Behaviour::kRefuseOpen, {}},
      {"silent service", Behaviour::kSilent, {}},
      {"hangs up at the call", Behaviour::kHangUpOnCall, {}},
      {"driver failure status", Behaviour::kServe,
       [](uint32_t, const auto&, uint32_t) {
         return Answer{wire::kStatusNotReady, {1, 1, 1}};
       }},
      {"answer larger than asked for", Behaviour::kServe,
       [](uint32_t, const auto&, uint32_t) {
         return Answer{0, std::vector<uint8_t>(7, 0xEE)};
       }},
  };
  for (const Case& c : cases) {
    auto service = Fake(c.behaviour, c.handler);
    ExpectQueryFailsUntouched(c.why);
  }
}

TEST_F(DriverFailureTest, ATimedOutRequestFailsTheRestAtOnceUntilTheLatchIsReset) {
  int trips = 0;
  // The callback counts each trip, so the test can see that the latch trips once per timeout and
  // not on every later failure.
  RequestTimeoutLatch latch([&trips] { ++trips; });
  adapter.SetTimeoutLatch(&latch);
  auto service = Fake(Behaviour::kSilent);

  // The silent service makes this first request time out, which trips the latch.
  ExpectQueryFailsUntouched("silent service");
  EXPECT_TRUE(latch.Tripped());
  EXPECT_EQ(service->Connections(), 1);
  // Neither requests nor the presence check go near the service again.
  ExpectQueryFailsUntouched("after the timeout");
  uint32_t power = 50;
  EXPECT_FALSE(adapter.OidSetInformation(ZX_OID_802_11_TX_POWER_PERCENT, &power, 4, nullptr, 0));
  ASSERT_TRUE(adapter.SearchDevice());
  EXPECT_FALSE(adapter.OpenConnectToDevice());
  adapter.CloseConnectToDevice();
  EXPECT_EQ(service->Connections(), 1);
  EXPECT_EQ(trips, 1);

  // After Reset, the next request connects again (the second connection), times out again and
  // trips the latch a second time.
  latch.Reset();
  ExpectQueryFailsUntouched("silent again");
  EXPECT_EQ(service->Connections(), 2);
  EXPECT_EQ(trips, 2);
  // The latch is a local of this test while the adapter lives on in the fixture, so it is detached
  // before the test returns.
  adapter.SetTimeoutLatch(nullptr);
}

TEST_F(DriverFailureTest, FailuresOtherThanTimeoutsLeaveTheLatchOpen) {
  RequestTimeoutLatch latch;
  adapter.SetTimeoutLatch(&latch);
  ExpectQueryFailsUntouched("no registry");
  // A missing registry, a refused open and a hang-up are failures but not timeouts, and none of
  // them trips the latch.
  for (Behaviour behaviour : {Behaviour::kRefuseOpen, Behaviour::kHangUpOnCall}) {
    auto service = Fake(behaviour);
    ExpectQueryFailsUntouched("refused or hung up");
  }
  EXPECT_FALSE(latch.Tripped());
  adapter.SetTimeoutLatch(nullptr);
}

TEST_F(DriverFailureTest, OpenConnectToDeviceWaitsForTheServicesAnswer) {
  // Open must report the service's answer. A refusal and a silence past the short timeout both
  // give false, and only a serving fake gives true.
  for (Behaviour behaviour : {Behaviour::kRefuseOpen, Behaviour::kSilent}) {
    auto service = Fake(behaviour);
    ASSERT_TRUE(adapter.SearchDevice());
    EXPECT_FALSE(adapter.OpenConnectToDevice());
    adapter.CloseConnectToDevice();
  }
  auto service = Fake(Behaviour::kServe);
  ASSERT_TRUE(adapter.SearchDevice());
  EXPECT_TRUE(adapter.OpenConnectToDevice());
  adapter.CloseConnectToDevice();
}

TEST_F(DriverFailureTest, RequestIsOpenOneStructureCallAndMethodOne) {
  // The handler checks that the caller's buffer contents go as the input and the buffer size as
  // the output capacity.
  auto service = Fake(Behaviour::kServe, [](uint32_t, const auto& in, uint32_t capacity) {
    EXPECT_EQ(in, (std::vector<uint8_t>{9, 8, 7, 6, 5, 4}));
    EXPECT_EQ(capacity, 6u);
    return MacAnswer(0x42);
  });
  uint8_t buffer[6] = {9, 8, 7, 6, 5, 4};
  uint32_t returned = 0;
  ASSERT_TRUE(adapter.OidQueryInformation(OID_802_3_CURRENT_ADDRESS, buffer, 6, &returned));
  EXPECT_EQ(buffer[5], 0x42);
  EXPECT_EQ(returned, 6u);
  auto calls = service->Calls();
  // One request is exactly three calls on one connection: open with connection type 0, the
  // structure call under the OID, and a scalar call with selector 1.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].kind, "open");
  EXPECT_EQ(calls[0].selector, 0u) << "connection type 0";
  EXPECT_EQ(calls[1].kind, "struct");
  EXPECT_EQ(calls[1].selector, OID_802_3_CURRENT_ADDRESS);
  EXPECT_EQ(calls[2].kind, "scalar");
  EXPECT_EQ(calls[2].selector, 1u);
  EXPECT_EQ(service->Connections(), 1);
}

TEST_F(DriverFailureTest, ShortAnswerKeepsTheRestOfTheBuffer) {
  auto service = Fake(Behaviour::kServe, [](uint32_t, const auto&, uint32_t) {
    // The service answers two bytes for a 6-byte buffer. The cell reports 2, and bytes 3 to 6 keep
    // their values.
    return Answer{0, {0xAA, 0xBB}};
  });
  uint8_t buffer[6] = {1, 2, 3, 4, 5, 6};
  uint32_t returned = 0;
  ASSERT_TRUE(adapter.OidQueryInformation(OID_802_3_CURRENT_ADDRESS, buffer, 6, &returned));
  EXPECT_EQ(returned, 2u);
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 6),
            (std::vector<uint8_t>{0xAA, 0xBB, 3, 4, 5, 6}));
}

TEST_F(DriverFailureTest, OversizedRequestIsRefusedWithoutACall) {
  auto service = Fake(Behaviour::kServe);
  // A buffer one byte over the maximum is refused before any connection, so the fake records no
  // calls.
  std::vector<uint8_t> big(kMaxOidBufferSize + 1, 0x11);
  uint32_t returned = 5;
  EXPECT_FALSE(adapter.OidQueryInformation(OID_802_11_BSSID_LIST, big.data(),
                                           static_cast<uint32_t>(big.size()), &returned));
  EXPECT_EQ(returned, 5u);
  EXPECT_EQ(big.front(), 0x11);
  EXPECT_TRUE(service->Calls().empty());
}

TEST_F(DriverFailureTest, LastServiceInUnitOrderWinsAndOtherNamesAreIgnored) {
  // Units 2 and 10 are ordered numerically, 2 before 10, although as text Trelvane-10 sorts first.
  auto unit2 = Fake(
      Behaviour::kServe, [](uint32_t, const auto&, uint32_t) { return MacAnswer(2); },
      "Trelvane-2");
  auto unit10 = Fake(
      Behaviour::kServe, [](uint32_t, const auto&, uint32_t) { return MacAnswer(10); },
      "Trelvane-10");
  // Entries that do not name a unit of the class, even if something listens there.
  auto other = Fake(
      Behaviour::kServe, [](uint32_t, const auto&, uint32_t) { return MacAnswer(99); },
      "Trelvane-11a");
  // A name counts only as the exact prefix followed by a unit number. The listening 11a and these
  // plain files are all left out: an empty unit, a sign, a wrong or lowercase prefix, a number too
  // large for 32 bits, and a trailing space.
  for (const char* junk : {"Trelvane-", "Trelvane-+12", "TrelvaneX-30", "Trelvane-99999999999",
                           "trelvane-40", "Trelvane-1 "}) {
    std::ofstream(environment.RegistryDir() + "/" + junk) << "";
  }
  platform::MasterPort master;
  ASSERT_EQ(platform::IOMasterPort(platform::bootstrap_port, master), platform::KERN_SUCCESS);
  platform::IoIterator iterator;
  ASSERT_EQ(platform::IOServiceGetMatchingServices(master, platform::IOServiceMatching("Trelvane"),
                                                   iterator),
            platform::KERN_SUCCESS);
  std::vector<uint32_t> units;
  // Enumeration yields only the matching units, in unit order.
  while (platform::IoService service = platform::IOIteratorNext(iterator)) {
    units.push_back(service.Unit());
  }
  EXPECT_EQ(units, (std::vector<uint32_t>{2, 10}));

  uint8_t buffer[6] = {};
  uint32_t returned = 0;
  // The adapter talks to the last unit, 10, whose answer ends in 10, and unit 2 never gets a
  // connection.
  ASSERT_TRUE(adapter.OidQueryInformation(OID_802_3_CURRENT_ADDRESS, buffer, 6, &returned));
  EXPECT_EQ(buffer[5], 10);
  EXPECT_EQ(unit2->Connections(), 0);
}

// ---- scan-list assembly from crafted blocks

// Serves `blocks` in turn: the first for OID_802_11_BSSID_LIST, the rest for
// BSSID_LIST_NEXT; then empty answers (or `after` for every further block).
zvtest::FakeDriverService::Handler ServeBlocks(std::vector<Answer> blocks,
                                               std::optional<Answer> after = std::nullopt) {
  // The blocks and the read position are shared through the pointer, so every copy of the handler
  // advances the same position.
  auto state = std::make_shared<std::pair<std::vector<Answer>, size_t>>(std::move(blocks), 0);
  return [state, after](uint32_t selector, const auto&, uint32_t) {
    // A list request restarts the sequence, so each fetch sees the blocks from the first one
    // again.
    if (selector == OID_802_11_BSSID_LIST) state->second = 0;
    auto& [list, next] = *state;
    if (next < list.size()) return list[next++];
    // Past the list, every answer is `after`, or an empty successful answer if none was given.
    return after.value_or(Answer{});
  };
}

std::vector<std::string> SsidsOfList() {
  std::vector<std::string> ssids;
  for (const ScanEntry& entry : ScanListView::OfGlobalList()) ssids.push_back(entry.SsidText());
  return ssids;
}

TEST_F(DriverFailureTest, MalformedEntriesAreLeftOutAndNotCounted) {
  // Its Length field claims 400 bytes but only 200 arrive, so the entry runs past the end of its
  // block.
  std::vector<uint8_t> pastBlock = MakeEntry(400, "long");
  pastBlock.resize(200);  // its Length says 400, the block ends after 200
  auto service = Fake(Behaviour::kServe,
                      ServeBlocks({
                          // NumberOfItems claims ten entries; two are there.
                          {0, MakeList(10, {MakeEntry(130, "a", 14), MakeEntry(116, "b")})},
                          // A short entry ends its block's walk.
                          {0, MakeList(2, {MakeEntry(60, "short"), MakeEntry(116, "unseen")})},
                          {0, MakeList(2, {MakeEntry(104, "old"), pastBlock})},
                          {0, MakeList(1, {MakeEntry(120, "c")})},
                      }));
  adapter.QueryBssidList();
  // Only the entries kept are counted, giving 2 + 0 + 1 + 1 = 4. The first block's claim of ten
  // counts as two, and the short entry drops both itself and unseen. The entry running past its
  // block is dropped too.
  EXPECT_EQ(ScanListView::OfGlobalList().DeclaredCount(), 4u);
  EXPECT_EQ(SsidsOfList(), (std::vector<std::string>{"a", "b", "old", "c"}));
}

TEST_F(DriverFailureTest, FetchStopsWhenTheListBufferIsFull) {
  // Every block carries one entry of 4,000 bytes, without end.
  Answer block{0, MakeList(1, {MakeEntry(4000, "big", 3884, 0xDD)})};
  auto service = Fake(Behaviour::kServe, ServeBlocks({}, block));
  adapter.QueryBssidList();
  // Entries fill the buffer, less 4 bytes, in 4,000-byte steps. The entry that would overflow is
  // not added, and the declared count equals the entries kept.
  size_t fits = (kBssidListBufferSize - 4) / 4000;
  EXPECT_EQ(ScanListView::OfGlobalList().DeclaredCount(), fits);
  EXPECT_EQ(ScanListView::OfGlobalList().Count(), fits);
}

TEST_F(DriverFailureTest, FetchEndsAtAFailureOrAUselessBlock) {
  struct Case {
    const char* why;
    Answer third;
  };
  // Two good blocks come first. Then comes either a failing continuation or, again and again, a
  // block whose only entry is 8 bytes long; either way only one and two remain.
  const Case cases[] = {
      {"continuation fails", Answer{wire::kStatusGeneralError, {}}},
      // Sent without end: the fetch must still come to an end.
      {"blocks without a usable entry", Answer{0, MakeList(3, {MakeEntry(8, "x")})}},
  };
  for (const Case& c : cases) {
    auto service = Fake(Behaviour::kServe, ServeBlocks({{0, MakeList(1, {MakeEntry(116, "one")})},
                                                        {0, MakeList(1, {MakeEntry(116, "two")})}},
                                                       c.third));
    adapter.QueryBssidList();
    EXPECT_EQ(SsidsOfList(), (std::vector<std::string>{"one", "two"})) << c.why;
    EXPECT_EQ(ScanListView::OfGlobalList().DeclaredCount(), 2u) << c.why;
  }
}

TEST_F(DriverFailureTest, ContinuationIsAskedForAfterAFailedOrEmptyFirstBlock) {
  struct Case {
    const char* why;
    Answer first;
  };
  const Case cases[] = {
      {"first block fails", Answer{wire::kStatusGeneralError, {}}},
      {"first block is empty", Answer{0, {}}},
  };
  for (const Case& c : cases) {
    // The reset is repeated inside the loop, since the first case's list would otherwise still be
    // in the globals when the second case is checked.
    ResetGlobalState();
    // The first answer, to the list OID, fails or is empty. The fetch still goes on to the
    // continuation blocks and keeps their entries.
    auto service =
        Fake(Behaviour::kServe, ServeBlocks({c.first,
                                             {0, MakeList(1, {MakeEntry(116, "one")})},
                                             {0, MakeList(1, {MakeEntry(116, "two")})}}));
    adapter.QueryBssidList();
    EXPECT_EQ(SsidsOfList(), (std::vector<std::string>{"one", "two"})) << c.why;
    EXPECT_EQ(ScanListView::OfGlobalList().DeclaredCount(), 2u) << c.why;
  }
}

TEST_F(DriverFailureTest, AbsentAdapterStillGivesAnEmptyList) {
  // With no registry at all, the fetch still leaves an allocated list whose count is 0.
  adapter.QueryBssidList();
  ASSERT_NE(G_pBssidList, nullptr);
  EXPECT_EQ(ScanListView::OfGlobalList().DeclaredCount(), 0u);
}

TEST_F(DriverFailureTest, CheckPhyModeLooksAtTheFirstFourTypesOnly) {
  struct Case {
    std::vector<uint32_t> words;  // NumberOfItems, then the types
    int8_t supportsA;
  };
  // A-mode is set only when value 2 appears among the first min(count, 4) types. The first two
  // cases list it; a count of 200 reads just 1, 3, 3, 1; and a count of 2 stops before the 2 in
  // third place.
  const Case cases[] = {
      {{3, 1, 3, 2, 0}, 1},
      {{4, 1, 3, 3, 2}, 1},
      {{200, 1, 3, 3, 1}, 0},  // a lying count reads no further than the record
      {{2, 1, 3, 2, 0}, 0},    // a value after the listed ones does not count
  };
  for (const Case& c : cases) {
    ResetGlobalState();
    auto service = Fake(Behaviour::kServe, [&](uint32_t selector, const auto&, uint32_t) {
      EXPECT_EQ(selector, OID_802_11_NETWORK_TYPES_SUPPORTED);
      // The words are copied into the answer bytes in host byte order.
      std::vector<uint8_t> bytes(c.words.size() * 4);
      std::memcpy(bytes.data(), c.words.data(), bytes.size());
      return Answer{0, bytes};
    });
    adapter.CheckPhyMode();
    EXPECT_EQ(G_bSupportAMode, c.supportsA) << c.words[0];
  }
}

}  // namespace
