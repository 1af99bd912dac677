// SPDX-License-Identifier: GPL-3.0-or-later
// What the radio backend reads from wpa_supplicant, without a radio: BSS replies into scan
// entries with their real elements, events into the join result, and the utility's
// settings into the network that is asked for.
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <pthread.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "driver/DriverRecords.h"
#include "platform/ServiceWire.h"
#include "supplicant/BssEntries.h"
#include "supplicant/JoinTracker.h"
#include "supplicant/NetworkBlock.h"
#include "supplicant/Nl80211.h"
#include "supplicant/ReplyText.h"
#include "supplicant/SupplicantProcess.h"
#include "supplicant/WpaControl.h"

namespace {

using namespace service::supplicant;

// SSID "lab", rates 1, 2, 5.5, 11 (basic) and 6, 9, DS channel 6, then an RSN element.
constexpr const char* kLabIes = "00036c6162010682848b960c1203010630020100";

// Builds a BSS reply in wpa_supplicant's key=value text: entry id 7 on 2437 MHz, level -41, and
// tsf written in decimal, so 16909060 gives the timestamp bytes 04 03 02 01 00 00 00 00 checked
// below. Only the ie and capabilities values change from call to call.
std::string BssReply(const std::string& ies, const std::string& caps = "0x0411") {
  return "id=7\nbssid=02:00:00:00:01:00\nfreq=2437\nbeacon_int=100\ncapabilities=" + caps +
         "\nqual=0\nnoise=-92\nlevel=-41\ntsf=0000000016909060\nage=1\nie=" + ies +
         "\nflags=[WPA2-PSK-CCMP][ESS]\nssid=lab\n";
}

// Copies the leading fixed record out into a zeroed struct with memcpy, so the byte vector's
// alignment does not matter when its fields are read.
NDIS_WLAN_BSSID_EX FixedPart(const std::vector<uint8_t>& entry) {
  NDIS_WLAN_BSSID_EX fixed{};
  EXPECT_GE(entry.size(), sizeof(fixed));
  std::memcpy(&fixed, entry.data(), sizeof(fixed));
  return fixed;
}

TEST(BssReply, BecomesAScanEntryWithTheRealElements) {
  auto bss = ParseBssReply(BssReply(kLabIes));
  ASSERT_TRUE(bss);
  EXPECT_EQ(bss->id, 7u);
  const std::vector<uint8_t> entry = BuildRadioScanEntry(*bss);
  const NDIS_WLAN_BSSID_EX fixed = FixedPart(entry);

  // Length covers the whole entry and is a multiple of 4, so a reader can step from one entry to
  // the next by Length, as the scan-list test does with first.Length.
  EXPECT_EQ(fixed.Length % 4, 0u);
  EXPECT_EQ(fixed.Length, entry.size());
  EXPECT_EQ(std::memcmp(fixed.MacAddress, "\x02\x00\x00\x00\x01\x00", 6), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(fixed.Ssid.Ssid), fixed.Ssid.SsidLength),
            "lab");
  // Capabilities 0x0411 has the 802.11 privacy bit 0x0010 set. The cases below with 0x0002 and
  // 0x0001 lack it and read Privacy 0.
  EXPECT_EQ(fixed.Privacy, 1u);
  EXPECT_EQ(fixed.Rssi, -41);
  // DSConfig is in kHz: 2437 MHz from the reply times 1000.
  EXPECT_EQ(fixed.Configuration.DSConfig, 2437000u);
  EXPECT_EQ(fixed.InfrastructureMode, static_cast<uint32_t>(Ndis802_11Infrastructure));
  // The rates include 6 and 9 Mbit/s (0x0c, 0x12), so the cell reads as OFDM 2.4 GHz. The cases
  // below with only 0x82/0x84 read as DS.
  EXPECT_EQ(fixed.NetworkTypeInUse, static_cast<uint32_t>(Ndis802_11OFDM24));
  // The Supported Rates element (01 06 ...) is copied as it stands, basic-rate bit 0x80 included.
  // Its six rates are padded with zeros to eight.
  const uint8_t rates[] = {0x82, 0x84, 0x8b, 0x96, 0x0c, 0x12, 0, 0};
  EXPECT_EQ(std::memcmp(fixed.SupportedRates, rates, sizeof(rates)), 0);

  // The IE area: timestamp (printed in decimal: 16909060 is 0x01020304), interval and
  // capabilities as the beacon has them, then the elements byte for byte.
  const auto ies = DecodeHex(kLabIes);
  // The IE area holds the beacon's 12 fixed bytes (8 timestamp, 2 interval, 2 capabilities, all
  // little-endian), then the reply's elements. kLabIes decodes to 20 bytes: SSID 5, rates 8, DS 3,
  // RSN 4.
  ASSERT_EQ(fixed.IELength, kFixedIeSize + ies->size());
  // The area starts kBssidExFixedSize bytes into the entry, right after the fixed record.
  const uint8_t* area = entry.data() + kBssidExFixedSize;
  const uint8_t fixedFields[] = {0x04, 0x03, 0x02, 0x01, 0, 0, 0, 0, 100, 0, 0x11, 0x04};
  EXPECT_EQ(std::memcmp(area, fixedFields, sizeof(fixedFields)), 0);
  EXPECT_EQ(std::memcmp(area + kFixedIeSize, ies->data(), ies->size()), 0);
}

TEST(BssReply, AdHocHiddenAndBOnlyCells) {
  struct Case {
    const char* label;
    std::string ies;
    const char* caps;
    uint32_t ssidLength;
    uint32_t mode;
    uint32_t type;
    uint32_t privacy;
  };
  // The ad hoc cell has capability bit 0x0002 and only 1 and 2 Mbit/s, so it reads as IBSS/DS. A
  // zero-length SSID element and an SSID of four zero bytes both read as a nameless network,
  // SsidLength 0.
  const Case cases[] = {
      {"ad hoc, open", "0004636f6c6401028284", "0x0002", 4, Ndis802_11IBSS, Ndis802_11DS, 0},
      {"hidden: empty SSID", "00000104828b0c12", "0x0011", 0, Ndis802_11Infrastructure,
       Ndis802_11OFDM24, 1},
      {"hidden: zero bytes", "000400000000010182", "0x0001", 0, Ndis802_11Infrastructure,
       Ndis802_11DS, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto bss = ParseBssReply(BssReply(c.ies, c.caps));
    ASSERT_TRUE(bss);
    const NDIS_WLAN_BSSID_EX fixed = FixedPart(BuildRadioScanEntry(*bss));
    EXPECT_EQ(fixed.Ssid.SsidLength, c.ssidLength);
    EXPECT_EQ(fixed.InfrastructureMode, c.mode);
    EXPECT_EQ(fixed.NetworkTypeInUse, c.type);
    EXPECT_EQ(fixed.Privacy, c.privacy);
  }
}

TEST(BssReply, BrokenRepliesGiveNoEntry) {
  const std::string good = BssReply(kLabIes);
  // Removes the whole first line holding key=, newline included. For "id" the first match is the
  // leading id=7 line, because the bssid= line comes after it.
  auto without = [&](const std::string& key) {
    std::string text = good;
    const size_t at = text.find(key + "=");
    text.erase(at, text.find('\n', at) - at + 1);
    return text;
  };
  // An empty reply is how wpa_supplicant ends the BSS walk, so it must give no entry. The other
  // cases lack a required field or carry bad hex or a bad MAC.
  const std::pair<const char*, std::string> cases[] = {
      {"empty (no more entries)", ""},
      {"FAIL", "FAIL\n"},
      {"no id", without("id")},
      {"no bssid", without("bssid")},
      {"no freq", without("freq")},
      {"no ie", without("ie")},
      {"odd hex", BssReply("00036c616")},
      {"not hex", BssReply("zz")},
      {"bad bssid", "id=1\nbssid=02:00:00:00:01\nfreq=2412\nie=\n"},
  };
  for (const auto& [label, reply] : cases) {
    EXPECT_FALSE(ParseBssReply(reply)) << label;
  }
}

TEST(BssReply, ElementsStayWholeAndEntryFitsOneBlock) {
  // An element whose length runs past the end is dropped, the ones before it stay.
  auto cut = ParseBssReply(BssReply("00036c6162dd10aabb"));
  ASSERT_TRUE(cut);
  NDIS_WLAN_BSSID_EX fixed = FixedPart(BuildRadioScanEntry(*cut));
  EXPECT_EQ(fixed.IELength, kFixedIeSize + 5);

  // Far more elements than one block holds: whole elements up to the block's size.
  std::string many = "00036c6162";
  // Each dd 7f element is 2 + 127 = 129 bytes, and 40 of them are about 5 KB. Only whole elements
  // may be kept, so the bytes after the SSID are a multiple of 129, and the entry plus the list
  // header fit kMaxStructureSize.
  for (int i = 0; i < 40; ++i) many += "dd7f" + std::string(254, 'a');
  auto big = ParseBssReply(BssReply(many));
  ASSERT_TRUE(big);
  const std::vector<uint8_t> entry = BuildRadioScanEntry(*big);
  fixed = FixedPart(entry);
  EXPECT_LE(entry.size() + sizeof(NDIS_802_11_BSSID_LIST_EX), wire::kMaxStructureSize);
  EXPECT_EQ((fixed.IELength - kFixedIeSize - 5) % 129, 0u);
}

TEST(ReplyText, SsidEscapesAndEventFields) {
  EXPECT_EQ(UnescapeSsid(R"(caf\xc3\xa9 \"x\" \\ \t)"), std::string("caf\xc3\xa9 \"x\" \\ \t"));
  EXPECT_EQ(UnescapeSsid(R"(\x4)"), std::nullopt);
  EXPECT_EQ(UnescapeSsid(R"(\)"), std::nullopt);
  EXPECT_EQ(UnescapeSsid(R"(\q)"), std::nullopt);
  EXPECT_EQ(EventField("CTRL-EVENT-DISCONNECTED bssid=02:00:00:00:01:00 reason=15", "reason"),
            "15");
  // The key must match as a whole word: sreason=1 is no reason field.
  EXPECT_EQ(EventField("X sreason=1", "reason"), std::nullopt);
  EXPECT_EQ(ParseMac("02:00:0a:0B:ff:10"), (service::MacAddress{2, 0, 10, 11, 255, 16}));
  EXPECT_EQ(ParseMac("02-00-0a-0b-ff-10"), std::nullopt);
}

// Each case feeds its events in order after Started(), then checks the state, failure reason,
// numeric detail and association. Auth-reject at transaction 2 is a refusal, but at transaction 4
// it is a wrong key. A later CONNECTED clears an earlier failure. A locally generated disconnect
// leaves the join running.
TEST(JoinTracker, EventsDecideHowTheJoinEnded) {
  struct Case {
    const char* label;
    std::vector<const char*> events;
    JoinState state;
    JoinFailure reason;
    uint32_t detail;
    bool associated;
  };
  const Case cases[] = {
      {"connected",
       {"CTRL-EVENT-CONNECTED - Connection to 02:00:00:00:01:00 completed [id=0 id_str=]"},
       JoinState::kJoined,
       JoinFailure::kUnknown,
       0,
       true},
      {"wrong WPA key",
       {"CTRL-EVENT-DISCONNECTED bssid=02:00:00:00:01:00 reason=15",
        "CTRL-EVENT-SSID-TEMP-DISABLED id=0 ssid=\"lab\" auth_failures=1 duration=10 "
        "reason=WRONG_KEY"},
       JoinState::kFailed,
       JoinFailure::kWrongKey,
       15,
       false},
      {"network gone",
       {"CTRL-EVENT-NETWORK-NOT-FOUND"},
       JoinState::kFailed,
       JoinFailure::kNetworkNotFound,
       0,
       false},
      {"shared key refused",
       {"CTRL-EVENT-AUTH-REJECT 02:00:00:00:01:00 auth_type=1 auth_transaction=2 status_code=13"},
       JoinState::kFailed,
       JoinFailure::kAuthenticationRefused,
       13,
       false},
      {"wrong shared WEP key",
       {"CTRL-EVENT-AUTH-REJECT 02:00:00:00:01:00 auth_type=1 auth_transaction=4 status_code=15"},
       JoinState::kFailed,
       JoinFailure::kWrongKey,
       15,
       false},
      {"association refused",
       {"CTRL-EVENT-ASSOC-REJECT bssid=02:00:00:00:01:00 status_code=17"},
       JoinState::kFailed,
       JoinFailure::kAssociationRefused,
       17,
       false},
      {"own disconnect while joining is no failure",
       {"CTRL-EVENT-DISCONNECTED bssid=02:00:00:00:01:00 reason=3 locally_generated=1"},
       JoinState::kJoining,
       JoinFailure::kUnknown,
       0,
       false},
      {"link lost after joining",
       {"CTRL-EVENT-CONNECTED - Connection to 02:00:00:00:01:00 completed [id=0 id_str=]",
        "CTRL-EVENT-DISCONNECTED bssid=02:00:00:00:01:00 reason=4"},
       JoinState::kFailed,
       JoinFailure::kUnknown,
       4,
       false},
      {"a failure, then success on a retry",
       {"CTRL-EVENT-ASSOC-REJECT bssid=02:00:00:00:01:00 status_code=17",
        "CTRL-EVENT-CONNECTED - Connection to 02:00:00:00:01:00 completed [id=0 id_str=]"},
       JoinState::kJoined,
       JoinFailure::kUnknown,
       0,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A new tracker for each case, so no earlier case's result carries over.
    JoinTracker tracker;
    tracker.Started();
    for (const char* event : c.events) tracker.Feed(event);
    EXPECT_EQ(tracker.Result().state, c.state);
    EXPECT_EQ(tracker.Result().reason, c.reason);
    EXPECT_EQ(tracker.Result().detail, c.detail);
    EXPECT_EQ(tracker.Associated(), c.associated);
  }
}

TEST(JoinTracker, NetworkNotFoundOutsideAJoinChangesNothing) {
  JoinTracker tracker;
  tracker.Feed("CTRL-EVENT-NETWORK-NOT-FOUND");
  EXPECT_EQ(tracker.Result().state, JoinState::kNone);
  // Feed reports scan results only for the exact event name followed by a space. SCAN-RESULTSX
  // does not count.
  EXPECT_TRUE(tracker.Feed("CTRL-EVENT-SCAN-RESULTS ").scanResults);
  EXPECT_FALSE(tracker.Feed("CTRL-EVENT-SCAN-RESULTSX").scanResults);
}

// Returns the first field with that name, or the sentinel "<unset>", so a missing field can be
// compared like a value.
std::string Field(const NetworkBlock& block, const std::string& name) {
  for (const auto& [field, value] : block.fields) {
    if (field == name) return value;
  }
  return "<unset>";
}

TEST(NetworkBlock, SettingsBecomeTheNetworkAskedFor) {
  service::PairwiseMasterKey pmk{};
  pmk.fill(0xab);
  // The third member is false here, and scan_ssid stays unset. With true it becomes 1 below,
  // except for the ad hoc network.
  JoinTarget lab{"lab", std::nullopt, false};

  JoinSettings wpa2;
  wpa2.authenticationMode = 7;
  wpa2.wepStatus = Ndis802_11Encryption3Enabled;
  wpa2.pairwiseMasterKey = pmk;
  NetworkBlock block = BuildNetworkBlock(wpa2, lab);
  EXPECT_FALSE(block.refusal);
  EXPECT_EQ(Field(block, "ssid"), "6c6162");
  EXPECT_EQ(Field(block, "key_mgmt"), "WPA-PSK");
  EXPECT_EQ(Field(block, "proto"), "RSN");
  EXPECT_EQ(Field(block, "pairwise"), "CCMP");
  std::string pmkHex;
  for (int i = 0; i < 32; ++i) pmkHex += "ab";
  // psk is the 32-byte master key as 64 hex digits, not a passphrase.
  EXPECT_EQ(Field(block, "psk"), pmkHex);
  EXPECT_EQ(Field(block, "scan_ssid"), "<unset>");

  JoinSettings wpaTkip = wpa2;
  wpaTkip.authenticationMode = Ndis802_11AuthModeWPAPSK;
  wpaTkip.wepStatus = Ndis802_11Encryption2Enabled;
  // WPA-PSK with TKIP gives proto WPA and TKIP for both pairwise and group.
  block = BuildNetworkBlock(wpaTkip, JoinTarget{"lab", std::nullopt, true});
  EXPECT_EQ(Field(block, "proto"), "WPA");
  EXPECT_EQ(Field(block, "pairwise"), "TKIP");
  EXPECT_EQ(Field(block, "group"), "TKIP");
  EXPECT_EQ(Field(block, "scan_ssid"), "1");

  JoinSettings wep;
  wep.authenticationMode = Ndis802_11AuthModeShared;
  wep.wepStatus = Ndis802_11WEPEnabled;
  // Each filled WEP slot becomes a wep_keyN hex field and empty slots are left out. The 13 bytes
  // of 0xee become 26 'e'. transmitSlot becomes wep_tx_keyidx.
  wep.wepKeys[0] = {1, 2, 3, 4, 5};
  wep.wepKeys[2] = std::vector<uint8_t>(13, 0xee);
  wep.transmitSlot = 2;
  block = BuildNetworkBlock(wep, lab);
  EXPECT_EQ(Field(block, "key_mgmt"), "NONE");
  EXPECT_EQ(Field(block, "auth_alg"), "SHARED");
  EXPECT_EQ(Field(block, "wep_key0"), "0102030405");
  EXPECT_EQ(Field(block, "wep_key1"), "<unset>");
  EXPECT_EQ(Field(block, "wep_key2"), std::string(26, 'e'));
  EXPECT_EQ(Field(block, "wep_tx_keyidx"), "2");

  JoinSettings adhoc;
  adhoc.infrastructureMode = Ndis802_11IBSS;
  // The ad hoc frequency is given in kHz and written in MHz: 2462000 gives 2462, with mode 1.
  adhoc.adhocFrequencyKhz = 2462000;
  block = BuildNetworkBlock(adhoc, JoinTarget{"cell", std::nullopt, true});
  EXPECT_EQ(Field(block, "mode"), "1");
  EXPECT_EQ(Field(block, "frequency"), "2462");
  EXPECT_EQ(Field(block, "auth_alg"), "OPEN");
  EXPECT_EQ(Field(block, "scan_ssid"), "<unset>");

  // With an empty name and a BSSID, the network is chosen by BSSID alone and no ssid field is
  // written.
  block = BuildNetworkBlock(JoinSettings{},
                            JoinTarget{"", service::MacAddress{2, 0, 0, 0, 1, 0}, false});
  EXPECT_EQ(Field(block, "ssid"), "<unset>");
  EXPECT_EQ(Field(block, "bssid"), "02:00:00:00:01:00");
}

TEST(NetworkBlock, JoinsThisStackCannotMakeAreRefused) {
  service::PairwiseMasterKey pmk{};
  struct Case {
    const char* label;
    uint32_t auth;
    uint32_t wep;
    bool withPmk;
    int transmitSlot;
    JoinFailure reason;
  };
  // transmitSlot -1 means no transmit key. Each refused join gives its reason and no fields at
  // all, so nothing is half sent.
  const Case cases[] = {
      {"WPA-None", Ndis802_11AuthModeWPANone, Ndis802_11Encryption2Enabled, true, -1,
       JoinFailure::kSecurityUnsupported},
      {"WPA with 802.1X", Ndis802_11AuthModeWPA, Ndis802_11Encryption2Enabled, true, -1,
       JoinFailure::kSecurityUnsupported},
      {"WPA2 with 802.1X", 6, Ndis802_11Encryption3Enabled, true, -1,
       JoinFailure::kSecurityUnsupported},
      {"WPA-PSK without a key", Ndis802_11AuthModeWPAPSK, Ndis802_11Encryption2Enabled, false, -1,
       JoinFailure::kWrongKey},
      {"WEP without a transmit key", Ndis802_11AuthModeOpen, Ndis802_11WEPEnabled, false, -1,
       JoinFailure::kUnknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    JoinSettings settings;
    settings.authenticationMode = c.auth;
    settings.wepStatus = c.wep;
    if (c.withPmk) settings.pairwiseMasterKey = pmk;
    settings.transmitSlot = c.transmitSlot;
    const NetworkBlock block = BuildNetworkBlock(settings, JoinTarget{"lab", std::nullopt, false});
    EXPECT_EQ(block.refusal, c.reason);
    EXPECT_TRUE(block.fields.empty());
  }
}

TEST(NetworkBlock, OnlyKeyFieldsAreSecret) {
  // Only key material is secret: psk and the wep_keyN fields, not the key index.
  for (const char* field : {"psk", "wep_key0", "wep_key3"}) EXPECT_TRUE(IsSecretField(field));
  for (const char* field : {"ssid", "wep_tx_keyidx", "key_mgmt"}) {
    EXPECT_FALSE(IsSecretField(field));
  }
}

// The trace never carries a network's values: keys travel in them.
TEST(WpaControlTrace, SetNetworkLinesStopAfterTheField) {
  // SET_NETWORK lines are cut after the field name, whether or not a value follows. Other commands
  // are traced whole.
  const std::pair<const char*, const char*> cases[] = {
      {"SET_NETWORK 0 psk 5a5a5a5a", "SET_NETWORK 0 psk"},
      {"SET_NETWORK 12 wep_key0 0102030405", "SET_NETWORK 12 wep_key0"},
      {"SET_NETWORK 0 psk", "SET_NETWORK 0 psk"},
      {"SET_NETWORK 0", "SET_NETWORK 0"},
      {"SELECT_NETWORK 0 freq=2412", "SELECT_NETWORK 0 freq=2412"},
  };
  for (const auto& [command, traced] : cases) {
    EXPECT_EQ(service::supplicant::TracedCommand(command), traced) << command;
  }
}

}  // namespace

namespace {

using service::supplicant::KernelThreshold;
using service::supplicant::SupplicantProcess;

TEST(KernelThreshold, OnlyTheOffValuesSwitchTheThresholdOff) {
  struct Case {
    uint32_t ndis;
    uint32_t off;
    bool even;
    uint32_t kernel;
  };
  // NDIS values at or above the off value map to UINT32_MAX (off). Lower ones pass through. With
  // even set, an odd value is rounded down: 1001 gives 1000.
  const Case cases[] = {
      {0, 2347, false, 0},  // RTS 0: every frame
      {500, 2347, false, 500},
      {2346, 2347, false, 2346},
      {2347, 2347, false, UINT32_MAX},
      {9999, 2347, false, UINT32_MAX},
      {1001, 2346, true, 1000},
      {2346, 2346, true, UINT32_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KernelThreshold(c.ndis, c.off, c.even), c.kernel) << c.ndis << " off at " << c.off;
  }
}

// A stand-in program in place of wpa_supplicant: it writes down the signal state it started
// with, leaves a file where its control socket would be, and waits to be stopped.
class SpawnedSupplicant : public testing::Test {
 protected:
  // The script's arguments are -i IFACE -D nl80211 -C DIR, so $2 is the interface and $6 the
  // control folder. It records its blocked and ignored signal masks in DIR.signals, touches
  // DIR/IFACE in place of a socket, and sleeps.
  void SetUp() override {
    char pattern[] = "/tmp/spawn-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    program_ = dir_ + "/fake-wpa_supplicant";
    // Arguments: -i IFACE -D nl80211 -C DIR
    std::ofstream(program_) << "#!/bin/sh\n"
                               "grep -E '^Sig(Blk|Ign)' /proc/self/status > \"$6.signals\"\n"
                               "touch \"$6/$2\"\n"
                               "exec sleep 30\n";
    // Without the execute bit the spawn would fail.
    ASSERT_EQ(::chmod(program_.c_str(), 0700), 0);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string dir_;
  std::string program_;
};

TEST_F(SpawnedSupplicant, StartsWithNoSignalBlockedAndStopsOnSigterm) {
  // The service blocks SIGTERM and SIGINT for its signalfd and ignores SIGPIPE.
  sigset_t service;
  sigemptyset(&service);
  sigaddset(&service, SIGTERM);
  sigaddset(&service, SIGINT);
  sigset_t before;
  // Blocks and ignores as the service does, so the test can check that the child does not inherit
  // them. Both are restored right after Start, so the test thread is left as it was.
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &service, &before), 0);
  auto* const pipeBefore = ::signal(SIGPIPE, SIG_IGN);
  const std::string control = dir_ + "/control";
  SupplicantProcess process;
  std::string error;
  const bool started = process.Start(program_, "wlx0", control, &error);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ::signal(SIGPIPE, pipeBefore);
  ASSERT_TRUE(started) << error;

  struct stat info {};
  ASSERT_EQ(::stat(control.c_str(), &info), 0);
  // Start creates the control folder with mode 0700.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  std::string signals;
  // Polls for up to about 2 s for the script to write its masks.
  for (int i = 0; i < 200 && signals.find("SigIgn") == std::string::npos; ++i) {
    ::usleep(10000);
    std::ifstream in(control + ".signals");
    signals.assign(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_NE(signals.find("SigBlk:\t0000000000000000"), std::string::npos) << signals;
  // Bit n-1 stands for signal n.
  const size_t ignored = signals.find("SigIgn:\t");
  ASSERT_NE(ignored, std::string::npos) << signals;
  // Reads the 16 hex digits after the 8-character "SigIgn:\t" prefix.
  const uint64_t mask = std::stoull(signals.substr(ignored + 8, 16), nullptr, 16);
  for (int signal : {SIGPIPE, SIGTERM, SIGINT}) {
    EXPECT_EQ(mask & (uint64_t{1} << (signal - 1)), 0u) << "signal " << signal << " ignored";
  }
  // Waits for the touched file, so Stop is checked against a file that really existed.
  for (int i = 0; i < 200 && ::access((control + "/wlx0").c_str(), F_OK) != 0; ++i) ::usleep(10000);

  process.Stop();
  EXPECT_FALSE(process.Running());
  // Stop has to remove what the process left at its socket path.
  EXPECT_NE(::access((control + "/wlx0").c_str(), F_OK), 0) << "its socket stayed behind";
}

TEST_F(SpawnedSupplicant, RefusesAControlFolderOfAnotherUser) {
  // Only root can give the folder to uid 65534. Start must then refuse to use it and run nothing.
  if (::getuid() != 0) GTEST_SKIP() << "needs root to give the folder to another user";
  const std::string control = dir_ + "/control";
  ASSERT_EQ(::mkdir(control.c_str(), 0770), 0);
  ASSERT_EQ(::chown(control.c_str(), 65534, 65534), 0);
  SupplicantProcess process;
  std::string error;
  EXPECT_FALSE(process.Start(program_, "wlx0", control, &error));
  EXPECT_FALSE(process.Running());
}

}  // namespace
