// SPDX-License-Identifier: GPL-3.0-or-later
// The radio backend's OID answers against a stand-in wpa_supplicant speaking its text
// protocol over a real datagram socket. The interface is "lo": it exists on every host and
// is no wireless interface, so nl80211 settings are refused as they are without privilege.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <poll.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include "../RunningService.h"
#include "FakeSupplicant.h"
#include "OidLayer.h"
#include "driver/DriverRecords.h"
#include "driver/OidCatalogue.h"
#include "platform/ServiceWire.h"
#include "supplicant/RadioBackend.h"

namespace {

using radiotest::FakeSupplicant;
using service::OidReply;
using service::supplicant::RadioBackend;
using service::supplicant::RadioOptions;

constexpr const char* kConnected =
    "CTRL-EVENT-CONNECTED - Connection to 02:00:00:00:01:00 completed [id=0 id_str=]";

std::string Bss(uint32_t id, const std::string& bssid, const std::string& ssidHex) {
  char lengthHex[17];
  std::snprintf(lengthHex, sizeof(lengthHex), "%02zx", ssidHex.size() / 2);
  return "id=" + std::to_string(id) + "\nbssid=" + bssid +
         "\nfreq=2412\nbeacon_int=100\ncapabilities=0x0411\nlevel=-40\ntsf=0000000000000001\nie="
         "00" +
         lengthHex + ssidHex + "010482848b96\n";
}

std::vector<uint8_t> U32(uint32_t value) {
  std::vector<uint8_t> bytes(4);
  std::memcpy(bytes.data(), &value, 4);
  return bytes;
}

uint32_t U32At(const OidReply& reply, size_t offset = 0) {
  uint32_t value = 0;
  EXPECT_GE(reply.out.size(), offset + 4);
  if (reply.out.size() >= offset + 4) std::memcpy(&value, reply.out.data() + offset, 4);
  return value;
}

std::vector<uint8_t> SsidRecord(const std::string& name) {
  NDIS_802_11_SSID ssid{};
  ssid.SsidLength = static_cast<uint32_t>(name.size());
  std::memcpy(ssid.Ssid, name.data(), name.size());
  std::vector<uint8_t> bytes(sizeof(ssid));
  std::memcpy(bytes.data(), &ssid, sizeof(ssid));
  return bytes;
}

std::vector<uint8_t> WpaKeyRecord(uint8_t fill) {
  NDIS_802_11_KEY key{};
  key.Length = kWpaKeyRecordLength;
  key.KeyIndex = kKeyTransmitBit;
  key.KeyLength = 32;
  std::memset(key.KeyMaterial, fill, 32);
  std::vector<uint8_t> bytes(kWpaKeyRecordLength);
  std::memcpy(bytes.data(), &key, bytes.size());
  return bytes;
}

bool Contains(const std::vector<std::string>& commands, const std::string& command) {
  return std::find(commands.begin(), commands.end(), command) != commands.end();
}

class RadioBackendTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/radio-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    supplicant_ = std::make_unique<FakeSupplicant>(dir_, "lo");
    supplicant_->Reply("BSS FIRST", Bss(0, "02:00:00:00:01:00", "6c6162"));
    supplicant_->Reply("BSS NEXT-0", Bss(4, "02:00:00:00:02:00", "000000"));
    ASSERT_TRUE(supplicant_->Start());
    RadioOptions options;
    options.iface = "lo";
    options.controlDir = dir_;
    options.sysfsRoot = dir_ + "/sys";  // no rfkill entry
    backend_ = std::make_unique<RadioBackend>(options);
    std::string error;
    ASSERT_TRUE(backend_->Start(&error)) << error;
    layer_ = std::make_unique<service::OidLayer>(*backend_);
  }
  void TearDown() override {
    layer_.reset();
    backend_.reset();
    supplicant_.reset();
    std::filesystem::remove_all(dir_);
  }

  // Waits for the backend's descriptors and lets it handle what arrived, until `done`.
  template <typename Done>
  bool PumpUntil(Done done) {
    for (int round = 0; round < 40 && !done(); ++round) {
      std::vector<pollfd> polls;
      for (int fd : layer_->EventDescriptors()) polls.push_back({fd, POLLIN, 0});
      if (::poll(polls.data(), polls.size(), 100) > 0) layer_->ServiceEvents();
    }
    return done();
  }

  OidReply Query(uint32_t oid, uint32_t size) { return layer_->Handle(oid, nullptr, 0, size); }
  OidReply Set(uint32_t oid, const std::vector<uint8_t>& in) {
    return layer_->Handle(oid | OID_SET_FLAG, in.data(), static_cast<uint32_t>(in.size()), 0);
  }
  std::array<uint32_t, 3> LastJoin() {
    const OidReply reply = Query(ZX_OID_802_11_LAST_JOIN_RESULT, 12);
    EXPECT_EQ(reply.status, wire::kStatusSuccess);
    return {U32At(reply, 0), U32At(reply, 4), U32At(reply, 8)};
  }
  void JoinWpa2(const std::string& ssid) {
    ASSERT_EQ(Set(OID_802_11_AUTHENTICATION_MODE, U32(7)).status, wire::kStatusSuccess);
    ASSERT_EQ(Set(OID_802_11_WEP_STATUS, U32(Ndis802_11Encryption3Enabled)).status,
              wire::kStatusSuccess);
    ASSERT_EQ(Set(ZX_OID_802_11_ADD_WPA, WpaKeyRecord(0x5a)).status, wire::kStatusSuccess);
    supplicant_->ClearCommands();
    ASSERT_EQ(Set(OID_802_11_SSID, SsidRecord(ssid)).status, wire::kStatusSuccess);
  }

  std::string dir_;
  std::unique_ptr<FakeSupplicant> supplicant_;
  std::unique_ptr<RadioBackend> backend_;
  std::unique_ptr<service::OidLayer> layer_;  // the driver's answers, as the service loop sees them
};

TEST_F(RadioBackendTest, ServesTheScanListWithHiddenNetworksNameless) {
  ASSERT_TRUE(layer_->Present());
  const OidReply list = Query(OID_802_11_BSSID_LIST, 4096);
  ASSERT_EQ(list.status, wire::kStatusSuccess);
  ASSERT_EQ(U32At(list), 2u);
  NDIS_WLAN_BSSID_EX first{};
  std::memcpy(&first, list.out.data() + 4, sizeof(first));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(first.Ssid.Ssid), first.Ssid.SsidLength), "lab");
  NDIS_WLAN_BSSID_EX second{};
  std::memcpy(&second, list.out.data() + 4 + first.Length, sizeof(second));
  EXPECT_EQ(second.Ssid.SsidLength, 0u);

  // New results arrive as an event; the list follows it without a request from the utility.
  supplicant_->Reply("BSS NEXT-0", "");
  supplicant_->Event("CTRL-EVENT-SCAN-RESULTS ");
  ASSERT_TRUE(PumpUntil([&] { return U32At(Query(OID_802_11_BSSID_LIST, 4096)) == 1; }));

  // A scan request is answered once the sweep's results are in: the list read right after
  // it is the new one.
  supplicant_->Reply("BSS NEXT-0", Bss(4, "02:00:00:00:02:00", "000000"));
  supplicant_->EventAfter("SCAN", "CTRL-EVENT-SCAN-RESULTS ");
  EXPECT_EQ(Set(OID_802_11_BSSID_LIST_SCAN, U32(0)).status, wire::kStatusSuccess);
  EXPECT_EQ(U32At(Query(OID_802_11_BSSID_LIST, 4096)), 2u);
  // A refused scan is a failure, not a silent success.
  supplicant_->Reply("SCAN", "FAIL\n");
  EXPECT_EQ(Set(OID_802_11_BSSID_LIST_SCAN, U32(0)).status, wire::kStatusGeneralError);
}

TEST_F(RadioBackendTest, JoinAsksForTheNetworkAndStateFollowsTheEvents) {
  JoinWpa2("lab");
  const auto commands = supplicant_->Commands();
  std::string psk;
  for (int i = 0; i < 32; ++i) psk += "5a";
  for (const std::string& expected : std::vector<std::string>{
           "ADD_NETWORK", "SET_NETWORK 0 ssid 6c6162", "SET_NETWORK 0 key_mgmt WPA-PSK",
           "SET_NETWORK 0 proto RSN", "SET_NETWORK 0 pairwise CCMP", "SET_NETWORK 0 psk " + psk}) {
    EXPECT_TRUE(Contains(commands, expected)) << expected;
  }
  EXPECT_FALSE(Contains(commands, "SET_NETWORK 0 scan_ssid 1"));  // seen by name in the scan
  // Seen on 2412 MHz: a scan before the association needs only that channel.
  EXPECT_EQ(commands.back(), "SELECT_NETWORK 0 freq=2412");
  EXPECT_FALSE(Contains(commands, "ABORT_SCAN"));  // no sweep running
  EXPECT_EQ(LastJoin(), (std::array<uint32_t, 3>{1, 0, 0}));
  EXPECT_EQ(U32At(Query(OID_GEN_MEDIA_CONNECT_STATUS, 4)), 1u);  // not yet

  supplicant_->Reply("STATUS",
                     "bssid=02:00:00:00:01:00\nfreq=2412\nssid=lab\nwpa_state=COMPLETED\n");
  supplicant_->Event(kConnected);
  ASSERT_TRUE(PumpUntil([&] { return U32At(Query(OID_GEN_MEDIA_CONNECT_STATUS, 4)) == 0; }));
  EXPECT_EQ(LastJoin(), (std::array<uint32_t, 3>{2, 0, 0}));
  const OidReply ssid = Query(OID_802_11_SSID, 36);
  EXPECT_EQ(U32At(ssid), 3u);
  EXPECT_EQ(std::memcmp(ssid.out.data() + 4, "lab", 3), 0);
  const OidReply bssid = Query(OID_802_11_BSSID, 6);
  EXPECT_EQ(bssid.out, (std::vector<uint8_t>{2, 0, 0, 0, 1, 0}));
  EXPECT_EQ(U32At(Query(OID_802_11_CONFIGURATION, 32), 12), 2412000u);

  // Answering state asks wpa_supplicant nothing: it comes from the events.
  supplicant_->ClearCommands();
  for (int i = 0; i < 5; ++i) {
    Query(OID_GEN_MEDIA_CONNECT_STATUS, 4);
    Query(OID_802_11_SSID, 36);
    Query(OID_802_11_BSSID, 6);
  }
  EXPECT_TRUE(supplicant_->Commands().empty());

  // A second join replaces the network this backend added, and only that one.
  JoinWpa2("lab");
  EXPECT_TRUE(Contains(supplicant_->Commands(), "REMOVE_NETWORK 0"));
  EXPECT_TRUE(Contains(supplicant_->Commands(), "SELECT_NETWORK 1 freq=2412"));
}

TEST_F(RadioBackendTest, TheListAndJoinsFollowTheSweepsOfWpaSupplicant) {
  // A sweep starts, and wpa_supplicant drops a network from its list (aged out, or a
  // BSS_FLUSH): the list loses it at once, without waiting for the sweep's results.
  supplicant_->Reply("BSS NEXT-0", "");
  supplicant_->Event("CTRL-EVENT-SCAN-STARTED ");
  supplicant_->Event("CTRL-EVENT-BSS-REMOVED 4 02:00:00:00:02:00");
  ASSERT_TRUE(PumpUntil([&] { return U32At(Query(OID_802_11_BSSID_LIST, 4096)) == 1; }));

  // A join while the sweep runs stops the sweep first, so that the association does not
  // wait for the rest of the band.
  JoinWpa2("lab");
  auto commands = supplicant_->Commands();
  const auto abort = std::find(commands.begin(), commands.end(), "ABORT_SCAN");
  const auto select = std::find(commands.begin(), commands.end(), "SELECT_NETWORK 0 freq=2412");
  EXPECT_TRUE(abort != commands.end() && select != commands.end() && abort < select);

  // Once the sweep has ended, a join stops nothing.
  supplicant_->Reply("BSS NEXT-0", Bss(4, "02:00:00:00:02:00", "000000"));
  supplicant_->Event("CTRL-EVENT-SCAN-RESULTS ");
  ASSERT_TRUE(PumpUntil([&] { return U32At(Query(OID_802_11_BSSID_LIST, 4096)) == 2; }));
  JoinWpa2("lab");
  EXPECT_FALSE(Contains(supplicant_->Commands(), "ABORT_SCAN"));
  EXPECT_EQ(supplicant_->Commands().back(), "SELECT_NETWORK 1 freq=2412");
}

TEST_F(RadioBackendTest, FailedJoinsShowNotConnectedWithTheirReason) {
  JoinWpa2("lab");
  supplicant_->Event("CTRL-EVENT-DISCONNECTED bssid=02:00:00:00:01:00 reason=15");
  supplicant_->Event(
      "CTRL-EVENT-SSID-TEMP-DISABLED id=0 ssid=\"lab\" auth_failures=1 duration=10 "
      "reason=WRONG_KEY");
  ASSERT_TRUE(PumpUntil([&] { return LastJoin()[0] == 3 && LastJoin()[1] == 1; }));
  EXPECT_EQ(LastJoin()[2], 15u);
  EXPECT_EQ(U32At(Query(OID_GEN_MEDIA_CONNECT_STATUS, 4)), 1u);

  // A name missing from the scan list is probed for by name.
  JoinWpa2("secret");
  EXPECT_TRUE(Contains(supplicant_->Commands(), "SET_NETWORK 1 scan_ssid 1"));
  // No channel is known for it: the first scan is not narrowed.
  EXPECT_EQ(supplicant_->Commands().back(), "SELECT_NETWORK 1");
  supplicant_->Event("CTRL-EVENT-NETWORK-NOT-FOUND");
  ASSERT_TRUE(PumpUntil([&] { return LastJoin()[1] == 2; }));
  EXPECT_EQ(LastJoin()[0], 3u);
}

TEST_F(RadioBackendTest, WpaNoneAnd8021XAreRefusedNeverSilentlyAccepted) {
  for (uint32_t mode : {uint32_t{Ndis802_11AuthModeWPANone}, uint32_t{Ndis802_11AuthModeWPA}, 6u}) {
    SCOPED_TRACE(mode);
    supplicant_->ClearCommands();
    EXPECT_NE(Set(OID_802_11_AUTHENTICATION_MODE, U32(mode)).status, wire::kStatusSuccess);
    EXPECT_EQ(U32At(Query(OID_802_11_AUTHENTICATION_MODE, 4)), mode);
    EXPECT_NE(Set(OID_802_11_SSID, SsidRecord("lab")).status, wire::kStatusSuccess);
    EXPECT_FALSE(Contains(supplicant_->Commands(), "ADD_NETWORK"));
    EXPECT_EQ(LastJoin(), (std::array<uint32_t, 3>{3, 4, 0}));
  }
}

TEST_F(RadioBackendTest, SettingsTheKernelRefusesAnswerAFailureAndKeepTheOldValue) {
  struct Case {
    uint32_t oid;
    std::vector<uint8_t> value;
    uint32_t before;
  };
  const Case cases[] = {
      {OID_802_11_RTS_THRESHOLD, U32(500), 2347},
      {OID_802_11_FRAGMENTATION_THRESHOLD, U32(1000), 2346},
      {ZX_OID_802_11_TX_POWER_PERCENT, U32(50), 100},
      {OID_802_11_POWER_MODE, U32(Ndis802_11PowerModeMAX_PSP), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.oid);
    EXPECT_EQ(Set(c.oid, c.value).status, wire::kStatusGeneralError);
    EXPECT_EQ(U32At(Query(c.oid, 4)), c.before);
  }
  const std::vector<uint8_t> rates = {2, 4, 11, 22, 0, 0, 0, 0};
  EXPECT_EQ(Set(OID_802_11_DESIRED_RATES, rates).status, wire::kStatusGeneralError);
  // Settings with no counterpart on real hardware are kept and reported back.
  EXPECT_EQ(Set(ZX_OID_802_11_PREAMBLE, U32(2)).status, wire::kStatusSuccess);
  EXPECT_EQ(U32At(Query(ZX_OID_802_11_PREAMBLE, 4)), 2u);
  EXPECT_EQ(Query(ZX_OID_VERSION_INFO, 4).status, wire::kStatusUnsupported);
  // Counters without a station read as zeros in whole records.
  const OidReply statistics = Query(OID_802_11_STATISTICS, 100);
  EXPECT_EQ(statistics.status, wire::kStatusSuccess);
  EXPECT_EQ(U32At(statistics), 100u);
  EXPECT_EQ(Query(ZX_OID_802_11_QUERY_LINK_STATUS, 16).out, std::vector<uint8_t>(16, 0));
  EXPECT_THROW(layer_->ReplaceScenario(service::Scenario{}), service::ScenarioError);
}

TEST_F(RadioBackendTest, SupplicantGoingAndReturningAsksForReapplication) {
  EXPECT_EQ(U32At(Query(ZX_OID_802_11_QUERY_REAPPLY_REQUEST, 4)), 0u);
  supplicant_->Event("CTRL-EVENT-TERMINATING");
  ASSERT_TRUE(PumpUntil([&] { return !layer_->Present(); }));
  supplicant_->Stop();
  ASSERT_TRUE(supplicant_->Start());
  ASSERT_TRUE(PumpUntil([&] { return layer_->Present(); }));
  EXPECT_EQ(U32At(Query(ZX_OID_802_11_QUERY_REAPPLY_REQUEST, 4)), 1u);
  EXPECT_EQ(U32At(Query(ZX_OID_802_11_QUERY_REAPPLY_REQUEST, 4)), 0u);
  EXPECT_EQ(U32At(Query(ZX_OID_802_11_QUERY_REAPPLY_READY, 4)), 1u);
}

// The whole service: trelvaned --radio publishes only while wpa_supplicant is there, and
// its journal never shows key bytes.
TEST(TrelvanedRadio, WithdrawsAndRepublishesAndMasksKeys) {
  simtest::RunningService service;
  FakeSupplicant supplicant(service.Dir(), "lo");
  // No networks known yet: the service sweeps once before it publishes itself.
  supplicant.EventAfter("SCAN", "CTRL-EVENT-SCAN-RESULTS ");
  ASSERT_TRUE(supplicant.Start());
  ASSERT_TRUE(service.Start("", {"--radio", "lo", "--supplicant-dir", service.Dir()}));

  const simtest::Reply set = service.Set(ZX_OID_802_11_ADD_WPA, WpaKeyRecord(0x5a));
  EXPECT_EQ(set.status, wire::kStatusSuccess);
  bool sawKeyLine = false;
  for (const std::string& line : service.JournalLines()) {
    EXPECT_EQ(line.find("5a5a"), std::string::npos) << line;
    const auto entry = nlohmann::json::parse(line);
    if (entry.value("selector", "") == "0x0DF10116") {
      sawKeyLine = true;
      EXPECT_EQ(entry["in"].get<std::string>().substr(56), std::string(86, '*'));
    }
  }
  EXPECT_TRUE(sawKeyLine);

  supplicant.Event("CTRL-EVENT-TERMINATING");
  supplicant.Stop();
  auto waitFor = [&](bool present) {
    for (int i = 0; i < 50; ++i) {
      if (std::filesystem::exists(service.ServicePath()) == present) return true;
      ::usleep(100000);
    }
    return false;
  };
  ASSERT_TRUE(waitFor(false)) << "the service stayed published without wpa_supplicant";
  ASSERT_TRUE(supplicant.Start());
  ASSERT_TRUE(waitFor(true)) << "the service did not return with wpa_supplicant";
  EXPECT_EQ(simtest::U32At(service.Query(ZX_OID_802_11_QUERY_REAPPLY_REQUEST, 4).out, 0), 1u);
  EXPECT_EQ(service.Terminate(), 0);
}

}  // namespace

// A wpa_supplicant that answers late, not at all, dies, repeats itself or floods: the
// backend stays in step with it and never stalls for it.
namespace {

TEST_F(RadioBackendTest, ALateReplyNeverAnswersTheNextCommand) {
  // The SCAN's reply is held back; the scan request is answered without it.
  supplicant_->Hold("SCAN");
  EXPECT_EQ(Set(OID_802_11_BSSID_LIST_SCAN, U32(0)).status, wire::kStatusGeneralError);
  ASSERT_EQ(supplicant_->HeldCount(), 1u) << "the request waited for the held reply";

  // The reply arrives after all ("OK" to the SCAN): it must not become the answer to the
  // join's ADD_NETWORK, nor shift the replies of the commands after it.
  ASSERT_EQ(supplicant_->ReleaseHeld(), 1u);
  supplicant_->Reply("ADD_NETWORK", "3\n");
  JoinWpa2("lab");
  EXPECT_EQ(LastJoin(), (std::array<uint32_t, 3>{1, 0, 0}));
  EXPECT_EQ(supplicant_->Commands().back(), "SELECT_NETWORK 3 freq=2412");
  const OidReply list = Query(OID_802_11_BSSID_LIST, 4096);
  EXPECT_EQ(U32At(list), 2u);
}

// The utility gives up on a request after 3 s: an answer later than that is no answer.
constexpr auto kClientBound = std::chrono::seconds(3);

TEST_F(RadioBackendTest, NoReplyLeavesTheBackendUsable) {
  supplicant_->Drop("SCAN");
  supplicant_->Drop("SIGNAL_POLL");
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(Set(OID_802_11_BSSID_LIST_SCAN, U32(0)).status, wire::kStatusGeneralError);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, kClientBound);
  EXPECT_TRUE(backend_->Present());
  // State comes from the events; the join's commands get their own replies.
  JoinWpa2("lab");
  EXPECT_EQ(supplicant_->Commands().back(), "SELECT_NETWORK 0 freq=2412");
  supplicant_->Reply("STATUS",
                     "bssid=02:00:00:00:01:00\nfreq=2412\nssid=lab\nwpa_state=COMPLETED\n");
  supplicant_->Event(kConnected);
  ASSERT_TRUE(PumpUntil([&] { return U32At(Query(OID_GEN_MEDIA_CONNECT_STATUS, 4)) == 0; }));
  // A link figure wpa_supplicant does not give reads as no signal, in time for the utility.
  const auto polled = std::chrono::steady_clock::now();
  EXPECT_EQ(static_cast<int32_t>(U32At(Query(OID_802_11_RSSI, 4))), -100);
  EXPECT_LT(std::chrono::steady_clock::now() - polled, kClientBound);
}

TEST_F(RadioBackendTest, ACrashAndARestartOnTheSamePathAreNoticed) {
  // Killed: no TERMINATING, its socket file stays; a new one binds the same path.
  supplicant_->Crash();
  FakeSupplicant successor(dir_, "lo");
  successor.Reply("BSS FIRST", Bss(0, "02:00:00:00:01:00", "6c6162"));
  ASSERT_TRUE(successor.Start());
  ASSERT_TRUE(PumpUntil([&] { return successor.AttachedCount() == 1; }))
      << "the backend never attached to the new wpa_supplicant";
  ASSERT_TRUE(PumpUntil([&] { return backend_->Present(); }));
  EXPECT_EQ(Set(OID_802_11_BSSID_LIST_SCAN, U32(0)).status, wire::kStatusSuccess);
  EXPECT_TRUE(Contains(successor.Commands(),
                       "SCAN freq=2412,2417,2422,2427,2432,2437,2442,2447,"
                       "2452,2457,2462,2467,2472,2484"));
  // Coming back is a plugged-in adapter: the utility applies its profile again.
  EXPECT_EQ(U32At(Query(ZX_OID_802_11_QUERY_REAPPLY_REQUEST, 4)), 1u);
}

std::string BssAt(uint32_t id, const std::string& bssid, uint32_t mhz) {
  std::string reply = Bss(id, bssid, "6e6574");
  const size_t at = reply.find("freq=2412");
  return reply.replace(at, 9, "freq=" + std::to_string(mhz));
}

TEST_F(RadioBackendTest, TheWalkSkipsWhatItCannotReadAndStopsOnARepeat) {
  struct Case {
    const char* label;
    std::map<std::string, std::string> replies;
    uint32_t served;
  };
  const Case cases[] = {
      {"an entry that repeats itself",
       {{"BSS NEXT-0", Bss(4, "02:00:00:00:02:00", "000000")},
        {"BSS NEXT-4", Bss(4, "02:00:00:00:02:00", "000000")}},
       2},
      {"a list that loops back",
       {{"BSS NEXT-0", Bss(4, "02:00:00:00:02:00", "000000")},
        {"BSS NEXT-4", Bss(0, "02:00:00:00:01:00", "6c6162")}},
       2},
      {"an entry whose elements overflow the reply",
       {{"BSS NEXT-0", "id=5\nbssid=02:00:00:00:05:00\nfreq=2412\nie=00046c616"},
        {"BSS NEXT-0 MASK=0x1", "id=5\n"},
        {"BSS NEXT-5", Bss(6, "02:00:00:00:06:00", "6e6574")}},
       2},
      {"channels outside the adapter's table",
       {{"BSS NEXT-0", BssAt(7, "02:00:00:00:07:00", 5825)},    // 5 GHz channel 165
        {"BSS NEXT-7", BssAt(8, "02:00:00:00:08:00", 5955)},    // 6 GHz
        {"BSS NEXT-8", BssAt(9, "02:00:00:00:09:00", 5180)},    // 5 GHz channel 36: in it
        {"BSS NEXT-9", BssAt(10, "02:00:00:00:0a:00", 2472)}},  // channel 13
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    for (const auto& [command, reply] : c.replies) supplicant_->Reply(command, reply);
    supplicant_->ClearCommands();
    supplicant_->Event("CTRL-EVENT-SCAN-RESULTS ");
    ASSERT_TRUE(PumpUntil([&] { return Contains(supplicant_->Commands(), "BSS FIRST"); }));
    EXPECT_EQ(U32At(Query(OID_802_11_BSSID_LIST, 4096)), c.served);
    EXPECT_LT(supplicant_->Commands().size(), 10u);
    for (const auto& [command, reply] : c.replies) supplicant_->Reply(command, "");
  }
}

TEST_F(RadioBackendTest, AFloodOfEventsLeavesTheLoopFreeBetweenBatches) {
  // The flood ends by itself after a while, so that a backend that keeps reading for as
  // long as it lasts fails here instead of hanging.
  supplicant_->StartFlood("CTRL-EVENT-BSS-REMOVED 4 02:00:00:00:02:00", std::chrono::seconds(6));
  for (int i = 0; i < 500 && supplicant_->Flooded() < 100; ++i) ::usleep(2000);
  backend_->ServiceEvents();
  EXPECT_TRUE(supplicant_->Flooding()) << "handling the events waited for the flood to end";
  EXPECT_EQ(Query(OID_802_11_BSSID_LIST, 4096).status, wire::kStatusSuccess);
  EXPECT_TRUE(supplicant_->Flooding());
  supplicant_->StopFlood();
}

TEST_F(RadioBackendTest, NetworkIdsOutsideTheIntRangeAreRefused) {
  for (const char* id : {"4294967296\n", "2147483648\n", "-1\n"}) {
    SCOPED_TRACE(id);
    supplicant_->Reply("ADD_NETWORK", id);
    supplicant_->ClearCommands();
    Set(OID_802_11_SSID, SsidRecord("lab"));
    EXPECT_EQ(LastJoin()[0], 3u);
    for (const std::string& command : supplicant_->Commands()) {
      EXPECT_FALSE(command.starts_with("SET_NETWORK") || command.starts_with("SELECT_NETWORK"))
          << command;
    }
  }
  // The next join removes no network: none was ours, and number 0 may be another's.
  supplicant_->Reply("ADD_NETWORK", "1\n");
  JoinWpa2("lab");
  EXPECT_FALSE(Contains(supplicant_->Commands(), "REMOVE_NETWORK 0"));
}

TEST_F(RadioBackendTest, AWpaNoneKeyLeavesThePskAlone) {
  ASSERT_EQ(Set(ZX_OID_802_11_ADD_WPA, WpaKeyRecord(0x5a)).status, wire::kStatusSuccess);
  std::vector<uint8_t> adHocKey = WpaKeyRecord(0x11);
  ASSERT_EQ(Set(OID_802_11_ADD_KEY, adHocKey).status, wire::kStatusSuccess);
  ASSERT_EQ(Set(OID_802_11_AUTHENTICATION_MODE, U32(7)).status, wire::kStatusSuccess);
  ASSERT_EQ(Set(OID_802_11_WEP_STATUS, U32(Ndis802_11Encryption3Enabled)).status,
            wire::kStatusSuccess);
  supplicant_->ClearCommands();
  ASSERT_EQ(Set(OID_802_11_SSID, SsidRecord("lab")).status, wire::kStatusSuccess);
  std::string psk;
  for (int i = 0; i < 32; ++i) psk += "5a";
  EXPECT_TRUE(Contains(supplicant_->Commands(), "SET_NETWORK 0 psk " + psk));
}

TEST_F(RadioBackendTest, HalfMegabitRatesShowWhole) {
  supplicant_->Reply("STATUS",
                     "bssid=02:00:00:00:01:00\nfreq=2412\nssid=lab\nwpa_state=COMPLETED\n");
  supplicant_->Event(kConnected);
  ASSERT_TRUE(PumpUntil([&] { return U32At(Query(OID_GEN_MEDIA_CONNECT_STATUS, 4)) == 0; }));
  struct Case {
    const char* linkSpeed;
    uint32_t units;  // 500 kbit/s
  };
  for (const Case& c : {Case{"5", 11}, Case{"11", 22}, Case{"54", 108}}) {
    SCOPED_TRACE(c.linkSpeed);
    supplicant_->Reply("SIGNAL_POLL", std::string("RSSI=-50\nLINKSPEED=") + c.linkSpeed + "\n");
    ::usleep(600000);  // the previous sample has aged out
    EXPECT_EQ(U32At(Query(ZX_OID_802_11_QUERY_LINK_STATUS, 16)), c.units);
  }
}

// The library's default client socket is /tmp/wpa_ctrl_<pid>-<n>, a name anyone can take
// first. Another user's entries there cannot be removed by this process; directories of
// another owner stand in for them (as root, a foreign file would simply be unlinked, but a
// directory cannot be, by anyone).
TEST(RadioClientSockets, AnotherUsersFilesAtThePredictablePathChangeNothing) {
  std::vector<std::string> taken;
  for (int n = 0; n < 400; ++n) {
    const std::string path =
        "/tmp/wpa_ctrl_" + std::to_string(::getpid()) + "-" + std::to_string(n);
    if (::mkdir(path.c_str(), 0700) != 0) continue;
    if (::getuid() == 0) (void)!::chown(path.c_str(), 65534, 65534);
    taken.push_back(path);
  }
  char pattern[] = "/tmp/radio-test-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  {
    FakeSupplicant supplicant(dir, "lo");
    supplicant.Reply("BSS FIRST", Bss(0, "02:00:00:00:01:00", "6c6162"));
    ASSERT_TRUE(supplicant.Start());
    RadioOptions options;
    options.iface = "lo";
    options.controlDir = dir;
    options.sysfsRoot = dir + "/sys";
    RadioBackend backend(options);
    std::string error;
    ASSERT_TRUE(backend.Start(&error)) << error;
    EXPECT_TRUE(backend.Present());
    EXPECT_EQ(supplicant.AttachedCount(), 1u);
  }
  for (const std::string& path : taken) ::rmdir(path.c_str());
  std::filesystem::remove_all(dir);
}

// A wpa_supplicant that stops answering: a second client's request is served meanwhile,
// and the first client's connection lasts through its own request.
TEST(TrelvanedRadio, ASilentSupplicantHoldsUpNoClient) {
  simtest::RunningService service;
  FakeSupplicant supplicant(service.Dir(), "lo");
  supplicant.Reply("BSS FIRST", Bss(0, "02:00:00:00:01:00", "6c6162"));
  ASSERT_TRUE(supplicant.Start());
  ASSERT_TRUE(service.Start("", {"--radio", "lo", "--supplicant-dir", service.Dir()}));

  supplicant.Drop("SCAN");
  simtest::Reply scan;
  std::thread first([&] { scan = service.Set(OID_802_11_BSSID_LIST_SCAN, simtest::U32Bytes(0)); });
  for (int i = 0; i < 200 && !Contains(supplicant.Commands(),
                                       "SCAN freq=2412,2417,2422,2427,2432,"
                                       "2437,2442,2447,2452,2457,2462,"
                                       "2467,2472,2484");
       ++i) {
    ::usleep(5000);
  }
  const simtest::Reply status = service.Query(OID_GEN_MEDIA_CONNECT_STATUS, 4);
  first.join();
  EXPECT_TRUE(status.answered) << "a status query waited for wpa_supplicant's silence";
  EXPECT_TRUE(scan.answered) << "the scan request's connection was dropped";
  EXPECT_EQ(scan.status, wire::kStatusGeneralError);
  EXPECT_EQ(service.Terminate(), 0);
}

}  // namespace
