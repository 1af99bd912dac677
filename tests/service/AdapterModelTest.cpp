// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated adapter on its own: what it keeps, when it associates, how it serves the
// scan list, and how its figures move. A fake clock makes traffic deterministic.
#include <cstring>
#include <functional>
#include <optional>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "AdapterModel.h"
#include "OidLayer.h"
#include "driver/DriverRecords.h"
#include "driver/OidCatalogue.h"
#include "platform/ServiceWire.h"

namespace {

using service::AdapterModel;
using service::OidReply;

std::vector<uint8_t> U32(uint32_t value) {
  std::vector<uint8_t> bytes(4);
  std::memcpy(bytes.data(), &value, 4);
  return bytes;
}

template <typename T>
std::vector<uint8_t> Bytes(const T& record, size_t size = sizeof(T)) {
  const auto* p = reinterpret_cast<const uint8_t*>(&record);
  return std::vector<uint8_t>(p, p + size);
}

// Reads a reply back into a record. A size mismatch fails the test but the helper still returns.
// Only the smaller of sizeof(T) and the reply size is copied, so a short or empty reply leaves the
// rest of the zeroed value untouched and nothing is read past the reply.
template <typename T>
T As(const OidReply& reply) {
  T value{};
  EXPECT_EQ(reply.out.size(), sizeof(T));
  std::memcpy(&value, reply.out.data(), std::min(sizeof(T), reply.out.size()));
  return value;
}

// A full NDIS_802_11_SSID record: SsidLength, then the 32-byte name field, zero-padded. Callers
// keep names within those 32 bytes.
std::vector<uint8_t> SsidRecord(const std::string& ssid) {
  NDIS_802_11_SSID record{};
  record.SsidLength = static_cast<uint32_t>(ssid.size());
  std::memcpy(record.Ssid, ssid.data(), ssid.size());
  return Bytes(record);
}

// Sends the NDIS_802_11_KEY only up to its declared Length, which is the key size plus
// kKeyRecordOverhead. A 5-byte WEP key therefore goes out as 5 + kKeyRecordOverhead bytes.
// keyIndex carries the slot in its low bits and the transmit flag in bit 31, so 0x80000002 is slot
// 2, transmitting. Keys of any length but 32 get an all-0xFF BSSID; 32-byte keys keep a zero
// BSSID.
std::vector<uint8_t> KeyRecord(uint32_t keyIndex, const std::vector<uint8_t>& key) {
  NDIS_802_11_KEY record{};
  record.Length = static_cast<uint32_t>(key.size()) + kKeyRecordOverhead;
  record.KeyIndex = keyIndex;
  record.KeyLength = static_cast<uint32_t>(key.size());
  if (key.size() != 32) std::memset(record.BSSID, 0xFF, 6);
  std::memcpy(record.KeyMaterial, key.data(), key.size());
  return Bytes(record, record.Length);
}

// The WPA pre-shared key derivation: PBKDF2 with HMAC-SHA1, the SSID as salt, 4096 iterations and
// 32 bytes out. The published-vector test pins the adapter to this same derivation.
std::vector<uint8_t> Pmk(const std::string& passphrase, const std::string& ssid) {
  std::vector<uint8_t> key(32);
  PKCS5_PBKDF2_HMAC_SHA1(passphrase.data(), static_cast<int>(passphrase.size()),
                         reinterpret_cast<const unsigned char*>(ssid.data()),
                         static_cast<int>(ssid.size()), 4096, 32, key.data());
  return key;
}

// The adapter, answered through the OID layer, with a clock the test moves by hand.
class Adapter {
 public:
  // The model reads time only through this lambda, so now_ changes solely through Wait. Members
  // are built in declaration order. now_ comes before model_ and model_ before layer_, because
  // layer_ is built over model_.
  explicit Adapter(service::Scenario scenario = service::DefaultScenario())
      : model_(std::move(scenario), [this] { return now_; }), layer_(model_) {}

  // Queries carry no input. The capacity is the caller's buffer size, and a record larger than it
  // is refused with kStatusBadSize.
  OidReply Query(uint32_t oid, uint32_t capacity) {
    return layer_.Handle(oid, nullptr, 0, capacity);
  }
  // A set is the OID with OID_SET_FLAG ORed in, sent with an output capacity of 0.
  OidReply Set(uint32_t oid, const std::vector<uint8_t>& in) {
    return layer_.Handle(oid | OID_SET_FLAG, in.data(), static_cast<uint32_t>(in.size()), 0);
  }
  // A fatal ASSERT inside this void helper returns only from the helper. A failed set skips the
  // remaining sets, and the failure is still reported while the calling test carries on.
  void SetAll(std::initializer_list<std::pair<uint32_t, std::vector<uint8_t>>> sets) {
    for (const auto& [oid, in] : sets) {
      ASSERT_EQ(Set(oid, in).status, 0) << std::hex << "set 0x" << oid;
    }
  }
  // A media connect status of 0 counts as connected; any other value counts as not connected.
  bool Connected() { return As<uint32_t>(Query(OID_GEN_MEDIA_CONNECT_STATUS, 4)) == 0; }
  // Moves the fake clock forward. The traffic figures checked below advance only across these
  // waits.
  void Wait(int milliseconds) { now_ += std::chrono::milliseconds(milliseconds); }
  service::OidLayer& Layer() { return layer_; }

 private:
  AdapterModel::Clock::time_point now_{};
  AdapterModel model_;
  service::OidLayer layer_;
};

// Each writable OID must read back byte for byte when queried with exactly the size that was set.
// The configuration record is Length 32, beacon period 150, ATIM window 3, DSConfig 2462000 kHz
// and an empty FH part.
TEST(AdapterModel, SetThenQueryReportsTheValueBack) {
  NDIS_802_11_CONFIGURATION config{32, 150, 3, 2462000, {}};
  const std::vector<uint8_t> rates{0x16, 0x0B, 0x04, 0x02, 0, 0, 0, 0};
  const std::pair<uint32_t, std::vector<uint8_t>> cases[] = {
      {OID_802_11_INFRASTRUCTURE_MODE, U32(0)},  {OID_802_11_AUTHENTICATION_MODE, U32(4)},
      {OID_802_11_WEP_STATUS, U32(6)},           {OID_802_11_FRAGMENTATION_THRESHOLD, U32(1500)},
      {OID_802_11_RTS_THRESHOLD, U32(512)},      {OID_802_11_POWER_MODE, U32(2)},
      {ZX_OID_802_11_PREAMBLE, U32(2)},          {ZX_OID_802_11_TX_POWER_PERCENT, U32(12)},
      {ZX_OID_802_11_PHY_MODE, U32(1)},          {OID_802_11_DESIRED_RATES, rates},
      {OID_802_11_CONFIGURATION, Bytes(config)}, {ZX_OID_802_11_RADIO, U32(0)},
  };
  Adapter adapter;
  for (const auto& [oid, value] : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "oid 0x" << oid);
    ASSERT_EQ(adapter.Set(oid, value).status, 0);
    EXPECT_EQ(adapter.Query(oid, static_cast<uint32_t>(value.size())).out, value);
  }
}

TEST(AdapterModel, StationConfigurationKeepsOnlyTheFiveSettings) {
  Adapter adapter;
  // The first five fields must be kept as written. HwRadioStatus, Rsv1 and SystemErrorBitmap are
  // sent as 0, 9 and 1 to show that the written values are not kept.
  ZX_802_11_STA_CONFIG written{1,
                               1,
                               2,
                               1,
                               1,
                               /*HwRadioStatus*/ 0,
                               /*Rsv1*/ 9,
                               /*SystemErrorBitmap*/ 1};
  ASSERT_EQ(adapter.Set(ZX_OID_802_11_STA_CONFIG, Bytes(written)).status, 0);
  auto read = As<ZX_802_11_STA_CONFIG>(adapter.Query(ZX_OID_802_11_STA_CONFIG, 32));
  EXPECT_EQ(read.EnableTxBurst, 1u);
  EXPECT_EQ(read.EnableTurboRate, 1u);
  EXPECT_EQ(read.UseBGProtection, 2u);
  EXPECT_EQ(read.UseShortSlotTime, 1u);
  EXPECT_EQ(read.UseOfdmRatesIn11gAdhoc, 1u);
  EXPECT_EQ(read.HwRadioStatus, 1u);  // the radio is on, whatever the caller wrote
  EXPECT_EQ(read.Rsv1, 0u);
  EXPECT_EQ(read.SystemErrorBitmap, 0u);

  // With the EEPROM error flagged and the radio then switched off, the same query reports bitmap 1
  // and HwRadioStatus 0. Both fields therefore follow adapter state, not what was written.
  adapter.Layer().SetEepromError(true);
  adapter.SetAll({{ZX_OID_802_11_RADIO, U32(0)}});
  read = As<ZX_802_11_STA_CONFIG>(adapter.Query(ZX_OID_802_11_STA_CONFIG, 32));
  EXPECT_EQ(read.SystemErrorBitmap, 1u);
  EXPECT_EQ(read.HwRadioStatus, 0u);
}

TEST(AdapterModel, MalformedRequestsGetTheirFailureStatus) {
  // A 5-byte key with the transmit bit. On a little-endian host byte 0 is the low byte of Length,
  // so Length becomes 60 while the bytes sent stay 5 + kKeyRecordOverhead.
  std::vector<uint8_t> lyingKey = KeyRecord(0x80000000, std::vector<uint8_t>(5, 1));
  lyingKey[0] = 60;  // Length disagrees with the bytes sent
  std::vector<uint8_t> longSsid = SsidRecord("");
  longSsid[0] = 33;  // SsidLength beyond the 32 name bytes
  struct Case {
    const char* what;
    uint32_t selector;
    std::vector<uint8_t> in;
    uint32_t capacity;
    int32_t status;
  };
  // Size faults answer kStatusBadSize, and values out of range answer kStatusGeneralError. The
  // 35-byte SSID is one short of the 36-byte record, while SsidLength 33 arrives in a full record.
  // 31 bytes is one short of the 32-byte station record. 2413000 kHz falls between channel 1 (2412
  // MHz) and channel 2 (2417 MHz). A scan list needs at least its 4-byte count.
  const Case cases[] = {
      {"unknown OID", 0x0D7101FF, {}, 4, wire::kStatusUnsupported},
      {"setting a read-only OID", OID_802_11_RSSI | OID_SET_FLAG, U32(0), 0,
       wire::kStatusUnsupported},
      {"query into a short buffer", ZX_OID_802_11_STA_CONFIG, {}, 31, wire::kStatusBadSize},
      {"SSID of 35 bytes", OID_802_11_SSID | OID_SET_FLAG, std::vector<uint8_t>(35), 0,
       wire::kStatusBadSize},
      {"SSID length over 32", OID_802_11_SSID | OID_SET_FLAG, longSsid, 0,
       wire::kStatusGeneralError},
      {"authentication mode 9", OID_802_11_AUTHENTICATION_MODE | OID_SET_FLAG, U32(9), 0,
       wire::kStatusGeneralError},
      {"radio byte 2", ZX_OID_802_11_RADIO | OID_SET_FLAG, U32(2), 0, wire::kStatusGeneralError},
      {"key Length disagreeing", OID_802_11_ADD_KEY | OID_SET_FLAG, lyingKey, 0,
       wire::kStatusBadSize},
      {"WEP key slot 5", OID_802_11_ADD_KEY | OID_SET_FLAG,
       KeyRecord(0x80000005, std::vector<uint8_t>(13, 1)), 0, wire::kStatusGeneralError},
      {"WPA record with a WEP key", ZX_OID_802_11_ADD_WPA | OID_SET_FLAG,
       KeyRecord(0x80000000, std::vector<uint8_t>(13, 1)), 0, wire::kStatusGeneralError},
      {"channel frequency not in the band", OID_802_11_CONFIGURATION | OID_SET_FLAG,
       Bytes(NDIS_802_11_CONFIGURATION{32, 100, 0, 2413000, {}}), 0, wire::kStatusGeneralError},
      {"scan list into 3 bytes", OID_802_11_BSSID_LIST, {}, 3, wire::kStatusBadSize},
      {"scan list into less than one entry", OID_802_11_BSSID_LIST, {}, 100, wire::kStatusBadSize},
  };
  Adapter adapter;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Goes through Handle directly so the selector, input and capacity reach the layer exactly as
    // listed, including the set flag and capacity 0 on sets. Every refusal must also leave the
    // output empty.
    OidReply reply = adapter.Layer().Handle(c.selector, c.in.data(),
                                            static_cast<uint32_t>(c.in.size()), c.capacity);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_TRUE(reply.out.empty());
  }
}

// One association attempt: the settings and keys sent first, then the SSID or BSSID.
struct JoinCase {
  const char* what;
  // Runs on a fresh adapter before the join target is sent. Each set inside it is asserted to
  // succeed.
  std::function<void(Adapter&)> configure;
  std::vector<uint8_t> target;  // 36 bytes: SSID record; 6 bytes: BSSID
  bool joins;
  // ZX_OID_802_11_LAST_JOIN_RESULT's Reason (and Detail) after a refused join, where the
  // case shows one.
  std::optional<uint32_t> reason = std::nullopt;
  // Checked only when reason is set; 0 where the case names no detail.
  uint32_t detail = 0;
};

// BSSIDs that share a prefix and differ in the last byte. They are matched against the networks of
// the scenario the adapter was built with.
std::vector<uint8_t> Bssid(uint8_t last) {
  return {0x00, 0x1A, 0x2B, 0x3C, 0x00, last};
}

// Infrastructure mode is sent as 1 here and as 0 in AdHoc. The authentication and encryption
// values are passed through unchanged.
void Infrastructure(Adapter& a, uint32_t auth, uint32_t encryption) {
  a.SetAll({{OID_802_11_INFRASTRUCTURE_MODE, U32(1)},
            {OID_802_11_AUTHENTICATION_MODE, U32(auth)},
            {OID_802_11_WEP_STATUS, U32(encryption)}});
}

void AdHoc(Adapter& a, uint32_t auth, uint32_t encryption) {
  a.SetAll({{OID_802_11_INFRASTRUCTURE_MODE, U32(0)},
            {OID_802_11_AUTHENTICATION_MODE, U32(auth)},
            {OID_802_11_WEP_STATUS, U32(encryption)}});
}

// Each case gets a fresh adapter, so keys and modes never carry over. A refused join must still
// leave the last-join state at ZxJoinFailed. A successful one must read its target back through
// the same OID.
TEST(AdapterModel, AssociatesOnlyWithTheRightSettingsAndKey) {
  const std::vector<uint8_t> wep64{0xA1, 0xB2, 0xC3, 0xD4, 0xE5};
  const std::vector<uint8_t> wep128{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  const JoinCase cases[] = {
      {"open network by BSSID", [](Adapter& a) { Infrastructure(a, 0, 1); }, Bssid(1), true},
      {"open network with WEP switched on", [](Adapter& a) { Infrastructure(a, 0, 0); }, Bssid(1),
       false, ZxJoinReasonAssociationRefused, 10},
      {"WEP, right key in the transmit slot",
       [&](Adapter& a) {
         Infrastructure(a, 0, 0);
         // The transmit bit on slot 2 makes this the key the adapter sends with.
         a.SetAll({{OID_802_11_ADD_KEY, KeyRecord(0x80000002, wep64)}});
       },
       Bssid(2), true},
      {"WEP, wrong key",
       [&](Adapter& a) {
         Infrastructure(a, 0, 0);
         // Differs from wep64 only in the last byte, 0xE6 against 0xE5.
         a.SetAll({{OID_802_11_ADD_KEY, KeyRecord(0x80000000, {0xA1, 0xB2, 0xC3, 0xD4, 0xE6})}});
       },
       Bssid(2), false, ZxJoinReasonWrongKey},
      {"WEP, right key but another slot transmits",
       [&](Adapter& a) {
         Infrastructure(a, 0, 0);
         // The right key sits in slot 1 without the transmit bit, while slot 0 transmits a key of
         // all 7s. This refusal has no reason checked.
         a.SetAll({{OID_802_11_ADD_KEY, KeyRecord(0x80000000, std::vector<uint8_t>(5, 7))},
                   {OID_802_11_ADD_KEY, KeyRecord(1, wep64)}});
       },
       Bssid(2), false},
      {"WEP, transmit key removed again",
       [&](Adapter& a) {
         Infrastructure(a, 0, 0);
         // Removes slot 0 (KeyIndex 0, no transmit bit, all-0xFF BSSID) right after adding the
         // transmit key there, which leaves no transmit key.
         NDIS_802_11_REMOVE_KEY remove{16, 0, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {}};
         a.SetAll({{OID_802_11_ADD_KEY, KeyRecord(0x80000000, wep64)},
                   {OID_802_11_REMOVE_KEY, Bytes(remove)}});
       },
       Bssid(2), false},
      {"WEP shared-key network, open authentication",
       [&](Adapter& a) {
         Infrastructure(a, 0, 0);
         // The same 13-byte key is used in the next case. Only the authentication mode differs: 0
         // here, 1 there.
         a.SetAll({{OID_802_11_ADD_KEY, KeyRecord(0x80000000, wep128)}});
       },
       Bssid(3), false, ZxJoinReasonAuthRefused, 13},
      {"WEP shared-key network, shared authentication",
       [&](Adapter& a) {
         Infrastructure(a, 1, 0);
         a.SetAll({{OID_802_11_ADD_KEY, KeyRecord(0x80000000, wep128)}});
       },
       Bssid(3), true},
      {"WPA-PSK TKIP, right key",
       [](Adapter& a) {
         Infrastructure(a, 4, 4);
         a.SetAll({{ZX_OID_802_11_ADD_WPA,
                    KeyRecord(0x80000000, Pmk("tkip-passphrase", "ZvHomeTKIP"))}});
       },
       Bssid(4), true},
      {"WPA-PSK TKIP, key of another passphrase",
       [](Adapter& a) {
         Infrastructure(a, 4, 4);
         // The passphrase differs only in the case of its last letter, which is enough to derive
         // another PMK.
         a.SetAll({{ZX_OID_802_11_ADD_WPA,
                    KeyRecord(0x80000000, Pmk("tkip-passphrasE", "ZvHomeTKIP"))}});
       },
       Bssid(4), false, ZxJoinReasonWrongKey, 15},
      {"WPA-PSK AES network asked for TKIP",
       [](Adapter& a) {
         Infrastructure(a, 4, 4);
         a.SetAll({{ZX_OID_802_11_ADD_WPA,
                    KeyRecord(0x80000000, Pmk("aes-passphrase-2006", "ZvOfficeAES"))}});
       },
       Bssid(5), false, ZxJoinReasonAssociationRefused, 10},
      {"WPA with 802.1X", [](Adapter& a) { Infrastructure(a, 3, 4); }, Bssid(6), false,
       ZxJoinReasonSecurityUnsupported},
      {"WPA2-PSK AES, right key",
       [](Adapter& a) {
         Infrastructure(a, 7, 6);
         a.SetAll({{ZX_OID_802_11_ADD_WPA,
                    KeyRecord(0x80000000, Pmk("wpa2-home-passphrase", "ZvHomeWPA2"))}});
       },
       Bssid(0x0B), true},
      {"WPA2-PSK network asked for WPA-PSK",
       [](Adapter& a) {
         // The same PMK and encryption as the successful WPA2 case; only the authentication mode
         // changes, from 7 to 4.
         Infrastructure(a, 4, 6);
         a.SetAll({{ZX_OID_802_11_ADD_WPA,
                    KeyRecord(0x80000000, Pmk("wpa2-home-passphrase", "ZvHomeWPA2"))}});
       },
       Bssid(0x0B), false, ZxJoinReasonAssociationRefused, 10},
      {"WPA2-PSK, key of another passphrase",
       [](Adapter& a) {
         Infrastructure(a, 7, 6);
         a.SetAll({{ZX_OID_802_11_ADD_WPA,
                    KeyRecord(0x80000000, Pmk("wpa2-home-passphrasE", "ZvHomeWPA2"))}});
       },
       Bssid(0x0B), false, ZxJoinReasonWrongKey, 15},
      {"WPA2-PSK AES network asked for TKIP",
       [](Adapter& a) {
         // The same PMK and authentication as the successful WPA2 case; only the encryption
         // changes, from 6 to 4.
         Infrastructure(a, 7, 4);
         a.SetAll({{ZX_OID_802_11_ADD_WPA,
                    KeyRecord(0x80000000, Pmk("wpa2-home-passphrase", "ZvHomeWPA2"))}});
       },
       Bssid(0x0B), false, ZxJoinReasonAssociationRefused, 10},
      {"WPA2 with 802.1X", [](Adapter& a) { Infrastructure(a, 6, 6); }, Bssid(0x0C), false,
       ZxJoinReasonSecurityUnsupported},
      {"hidden network by its real name",
       [](Adapter& a) {
         // A hidden network is joined by its name, and the PMK is salted with that same name.
         Infrastructure(a, 4, 6);
         a.SetAll({{ZX_OID_802_11_ADD_WPA,
                    KeyRecord(0x80000000, Pmk("hidden-lab-key", "ZvHiddenLab"))}});
       },
       SsidRecord("ZvHiddenLab"), true},
      {"ad hoc WPA-None with the key through ADD_KEY",
       [](Adapter& a) {
         AdHoc(a, 5, 4);
         // The 32-byte key goes through ADD_KEY instead of ADD_WPA, and because of that length
         // KeyRecord leaves its BSSID zero.
         a.SetAll({{OID_802_11_ADD_KEY,
                    KeyRecord(0x80000000, Pmk("adhoc-wpa-none", "ZvAdhocWpaNone"))}});
       },
       SsidRecord("ZvAdhocWpaNone"), true},
      {"ad hoc network asked for in infrastructure mode",
       [](Adapter& a) { Infrastructure(a, 0, 1); }, SsidRecord("ZvAdhocOpen"), false,
       ZxJoinReasonNotFound},
      {"radio off",
       [](Adapter& a) {
         Infrastructure(a, 0, 1);
         a.SetAll({{ZX_OID_802_11_RADIO, U32(0)}});
       },
       Bssid(1), false, ZxJoinReasonRadioOff},
      {"network not in range", [](Adapter& a) { Infrastructure(a, 0, 1); }, SsidRecord("Elsewhere"),
       false, ZxJoinReasonNotFound},
  };
  for (const JoinCase& c : cases) {
    SCOPED_TRACE(c.what);
    Adapter adapter;
    c.configure(adapter);
    // A 6-byte target is a BSSID; anything else is an SSID record.
    const uint32_t oid = c.target.size() == 6 ? OID_802_11_BSSID : OID_802_11_SSID;
    ASSERT_EQ(adapter.Set(oid, c.target).status, 0);
    EXPECT_EQ(adapter.Connected(), c.joins);
    // The 12-byte last-join record holds State, Reason and Detail.
    const auto result = As<ZX_LAST_JOIN_RESULT>(adapter.Query(ZX_OID_802_11_LAST_JOIN_RESULT, 12));
    EXPECT_EQ(result.State, c.joins ? ZxJoinJoined : ZxJoinFailed);
    // Cases without a reason leave Reason and Detail unchecked.
    if (c.reason) {
      EXPECT_EQ(result.Reason, *c.reason);
      EXPECT_EQ(result.Detail, c.detail);
    }
    // Only after a successful join is the target expected back from the query.
    if (c.joins) {
      const uint32_t size = static_cast<uint32_t>(c.target.size());
      EXPECT_EQ(adapter.Query(oid, size).out, c.target) << "the link is reported back";
    }
  }
}

// Sends the published key as is instead of deriving it. The join succeeds only if the adapter's
// own derivation from the scenario's passphrase and SSID yields the same 32 bytes.
TEST(AdapterModel, ChecksTheKeyAgainstThePublishedDerivation) {
  // 802.11i test vector: passphrase "password", SSID "IEEE".
  const std::vector<uint8_t> published = {0xf4, 0x2c, 0x6f, 0xc5, 0x2d, 0xf0, 0xeb, 0xef,
                                          0x9e, 0xbb, 0x4b, 0x90, 0xb3, 0x8a, 0x5f, 0x90,
                                          0x2e, 0x83, 0xfe, 0x1b, 0x13, 0x5a, 0x70, 0xe2,
                                          0x3a, 0xed, 0x76, 0x2e, 0x97, 0x10, 0xa1, 0x2e};
  // A one-network scenario is used instead of the default one.
  service::Scenario scenario = service::ParseScenario(R"({"networks": [
      {"ssid": "IEEE", "bssid": "02:00:00:00:00:01", "channel": 6, "security": "wpa-psk",
       "passphrase": "password", "cipher": "aes"}]})");
  Adapter adapter(scenario);
  Infrastructure(adapter, 4, 6);
  adapter.SetAll({{ZX_OID_802_11_ADD_WPA, KeyRecord(0x80000000, published)},
                  {OID_802_11_SSID, SsidRecord("IEEE")}});
  EXPECT_TRUE(adapter.Connected());
}

TEST(AdapterModel, MixedModeTakesWpaAndWpa2AndSaeIsNeverJoined) {
  service::Scenario scenario = service::ParseScenario(R"({"networks": [
      {"ssid": "Mixed", "bssid": "02:00:00:00:00:01", "channel": 6, "security": "wpa2-psk",
       "passphrase": "mixed-mode-key", "cipher": "tkip", "wpa_element": true},
      {"ssid": "Sae", "bssid": "02:00:00:00:00:02", "channel": 1, "security": "wpa3-sae"}]})");
  const struct {
    const char* ssid;
    uint32_t auth;
    bool joins;
  } cases[] = {{"Mixed", 4, true}, {"Mixed", 7, true}, {"Mixed", 5, false}, {"Sae", 7, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.ssid) + " " + std::to_string(c.auth));
    Adapter adapter(scenario);
    Infrastructure(adapter, c.auth, 4);
    // The PMK is salted with each case's SSID, so the SAE case also sends a well-formed key and is
    // refused for its security type alone.
    adapter.SetAll({{ZX_OID_802_11_ADD_WPA, KeyRecord(0x80000000, Pmk("mixed-mode-key", c.ssid))},
                    {OID_802_11_SSID, SsidRecord(c.ssid)}});
    EXPECT_EQ(adapter.Connected(), c.joins);
  }
}

TEST(AdapterModel, UnknownAdHocNameStartsANetworkOnTheConfiguredChannel) {
  Adapter adapter;
  AdHoc(adapter, 0, 1);
  // Reads the current configuration first, so only DSConfig changes and the other fields go back
  // as they were.
  auto config = As<NDIS_802_11_CONFIGURATION>(adapter.Query(OID_802_11_CONFIGURATION, 32));
  config.DSConfig = 2462000;  // channel 11, as the profile engine does it
  adapter.SetAll(
      {{OID_802_11_CONFIGURATION, Bytes(config)}, {OID_802_11_SSID, SsidRecord("MyOwnAdhoc")}});
  ASSERT_TRUE(adapter.Connected());
  // The network the adapter starts keeps the channel set just before, 2462000 kHz.
  EXPECT_EQ(As<NDIS_802_11_CONFIGURATION>(adapter.Query(OID_802_11_CONFIGURATION, 32)).DSConfig,
            2462000u);
  EXPECT_EQ(adapter.Query(OID_802_11_SSID, 36).out, SsidRecord("MyOwnAdhoc"));
  EXPECT_EQ(adapter.Query(OID_802_11_BSSID, 6).out.at(0) & 0x03, 0x02);  // locally administered

  // Disassociating drops the link, after which the BSSID reads as six zero bytes.
  adapter.SetAll({{OID_802_11_DISASSOCIATE, U32(0)}});
  EXPECT_FALSE(adapter.Connected());
  EXPECT_EQ(adapter.Query(OID_802_11_BSSID, 6).out, std::vector<uint8_t>(6, 0));
}

// Walks the list as the utility does: the first block, then continuation blocks until an
// empty answer. Returns every entry's SSID bytes; checks each block's shape on the way.
std::vector<std::string> FetchScanList(Adapter& adapter, size_t* blocks) {
  // Each pass asks with a 4096-byte buffer: the first for OID_802_11_BSSID_LIST, every later one
  // for the continuation OID.
  std::vector<std::string> ssids;
  *blocks = 0;
  for (uint32_t oid = OID_802_11_BSSID_LIST;; oid = ZX_OID_802_11_BSSID_LIST_NEXT) {
    OidReply reply = adapter.Query(oid, 4096);
    EXPECT_EQ(reply.status, 0);
    // An empty or failed answer ends the walk; a failure has already been reported just above.
    if (reply.out.empty() || reply.status != 0) break;
    ++*blocks;
    EXPECT_LE(reply.out.size(), 4096u);
    uint32_t count = 0;
    // Each block opens with a 4-byte entry count, followed by that many entries of varying length.
    std::memcpy(&count, reply.out.data(), 4);
    size_t offset = 4;
    for (uint32_t i = 0; i < count; ++i) {
      NDIS_WLAN_BSSID_EX entry{};
      EXPECT_LE(offset + sizeof(entry), reply.out.size());
      // An entry running past the block fails the test and ends the walk with what was gathered,
      // instead of copying beyond the reply.
      if (offset + sizeof(entry) > reply.out.size()) return ssids;
      std::memcpy(&entry, reply.out.data() + offset, sizeof(entry));
      EXPECT_EQ(entry.Length % 4, 0u);
      EXPECT_GE(entry.Length, kBssidExFixedSize + entry.IELength);
      // Takes exactly SsidLength bytes of the name, not bytes up to a NUL, so names compare
      // exactly.
      ssids.emplace_back(reinterpret_cast<const char*>(entry.Ssid.Ssid), entry.Ssid.SsidLength);
      // Entries are stepped over by their own Length, which must be a multiple of 4 and must cover
      // the fixed part plus the IEs.
      offset += entry.Length;
    }
    EXPECT_EQ(offset, reply.out.size()) << "a block holds whole entries and nothing else";
    // A first block with count 0 is just the 4-byte count and still counts as one block. The walk
    // stops there without asking for a continuation.
    if (oid == OID_802_11_BSSID_LIST && count == 0) break;
  }
  return ssids;
}

TEST(AdapterModel, ServesALongScanListInBlocksOfWholeEntries) {
  service::Scenario scenario;
  std::vector<std::string> expected;
  for (int i = 0; i < 60; ++i) {
    service::Network network;
    // Names run from "Net-0" to "Net-59" plus i % 20 'x's. For example, i = 39 gives "Net-39" and
    // 19 'x's, 25 bytes in all. Channels cycle through 1 to 14, and every third network is
    // WPA-PSK.
    network.ssid = "Net-" + std::to_string(i) + std::string(static_cast<size_t>(i % 20), 'x');
    network.bssid = {0x00, 0x11, 0x22, 0x33, 0x44, static_cast<uint8_t>(i)};
    network.channel = 1 + static_cast<uint32_t>(i % 14);
    network.security = i % 3 == 0 ? service::Security::kWpaPsk : service::Security::kOpen;
    network.passphrase = "passphrase";
    scenario.networks.push_back(network);
    expected.push_back(network.ssid);
  }
  Adapter adapter(scenario);
  size_t blocks = 0;
  // The list must come back complete and in scenario order across all blocks. Sixty such entries
  // are expected to need at least three 4096-byte blocks.
  EXPECT_EQ(FetchScanList(adapter, &blocks), expected);
  EXPECT_GE(blocks, 3u);

  // A continuation query after the end keeps answering with nothing.
  EXPECT_TRUE(adapter.Query(ZX_OID_802_11_BSSID_LIST_NEXT, 4096).out.empty());
}

TEST(AdapterModel, ScanResultsChangeOnlyWhenTheScanIsRequested) {
  Adapter adapter;
  size_t blocks = 0;
  const size_t before = FetchScanList(adapter, &blocks).size();
  // Before any scan request the served list holds every network of the default scenario.
  ASSERT_EQ(before, service::DefaultScenario().networks.size());

  service::Scenario smaller = service::DefaultScenario();
  smaller.networks.resize(2);
  // Swapping the scenario alone leaves the served list unchanged. Only setting
  // OID_802_11_BSSID_LIST_SCAN brings in the two remaining networks.
  adapter.Layer().ReplaceScenario(smaller);
  EXPECT_EQ(FetchScanList(adapter, &blocks).size(), before);
  adapter.SetAll({{OID_802_11_BSSID_LIST_SCAN, U32(0)}});
  EXPECT_EQ(FetchScanList(adapter, &blocks).size(), 2u);

  // With the radio off a scan finds nothing: an empty first block, then the end.
  adapter.SetAll({{ZX_OID_802_11_RADIO, U32(0)}, {OID_802_11_BSSID_LIST_SCAN, {}}});
  // The scan set above carries no input bytes. The first block is then only the zero count, and
  // the continuation is empty.
  EXPECT_EQ(adapter.Query(OID_802_11_BSSID_LIST, 4096).out, U32(0));
  EXPECT_TRUE(adapter.Query(ZX_OID_802_11_BSSID_LIST_NEXT, 4096).out.empty());
}

TEST(AdapterModel, ReapplyRequestThenReadyAfterTheGivenNotReadyAnswers) {
  Adapter adapter;
  auto request = [&] {
    return As<uint32_t>(adapter.Query(ZX_OID_802_11_QUERY_REAPPLY_REQUEST, 4));
  };
  auto ready = [&] { return As<uint32_t>(adapter.Query(ZX_OID_802_11_QUERY_REAPPLY_READY, 4)); };
  EXPECT_EQ(request(), 0u);
  EXPECT_EQ(ready(), 0u);
  // The argument 2 gives two not-ready answers before ready. Each query consumes its answer:
  // request reads 1 then 0, and ready reads 0, 0, 1, then 0.
  adapter.Layer().RequestReapply(2);
  EXPECT_EQ(request(), 1u);
  EXPECT_EQ(request(), 0u);
  EXPECT_EQ(ready(), 0u);
  EXPECT_EQ(ready(), 0u);
  EXPECT_EQ(ready(), 1u);
  EXPECT_EQ(ready(), 0u);
}

TEST(AdapterModel, SwitchingTheRadioBackOnAsksForReapplication) {
  Adapter adapter;
  auto request = [&] {
    return As<uint32_t>(adapter.Query(ZX_OID_802_11_QUERY_REAPPLY_REQUEST, 4));
  };
  auto ready = [&] { return As<uint32_t>(adapter.Query(ZX_OID_802_11_QUERY_REAPPLY_READY, 4)); };
  // Only an off-to-on switch raises the request. Setting on while already on, and switching off,
  // leave it at 0. Here ready answers 1 at the first query.
  adapter.SetAll({{ZX_OID_802_11_RADIO, U32(1)}});
  EXPECT_EQ(request(), 0u) << "a radio that was on already asks for nothing";
  adapter.SetAll({{ZX_OID_802_11_RADIO, U32(0)}});
  EXPECT_EQ(request(), 0u);
  adapter.SetAll({{ZX_OID_802_11_RADIO, U32(1)}});
  EXPECT_EQ(request(), 1u);
  EXPECT_EQ(ready(), 1u);
  EXPECT_EQ(request(), 0u) << "asked once";
}

TEST(AdapterModel, LastJoinResultStartsWithNoJoin) {
  Adapter adapter;
  // Before any join the 12-byte record is all zeros. An 11-byte buffer is one short, and the
  // record cannot be set.
  EXPECT_EQ(adapter.Query(ZX_OID_802_11_LAST_JOIN_RESULT, 12).out, std::vector<uint8_t>(12, 0));
  EXPECT_EQ(adapter.Query(ZX_OID_802_11_LAST_JOIN_RESULT, 11).status, wire::kStatusBadSize);
  EXPECT_EQ(adapter.Set(ZX_OID_802_11_LAST_JOIN_RESULT, U32(0)).status, wire::kStatusUnsupported);
}

// One statistics counter, read by value (the record's 64-bit fields are only 4-aligned).
int64_t Counter(Adapter& adapter, size_t offset) {
  // The statistics record is 100 bytes: a 4-byte Length and then twelve 64-bit counters. memcpy
  // reads a counter at any offset without an aligned load.
  const OidReply reply = adapter.Query(OID_802_11_STATISTICS, 100);
  int64_t value = 0;
  EXPECT_EQ(reply.out.size(), 100u);
  // A reply of another size has already failed above and leaves the value at 0.
  if (reply.out.size() == 100) std::memcpy(&value, reply.out.data() + offset, sizeof(value));
  return value;
}

TEST(AdapterModel, LinkFiguresMoveWhileAssociatedAndCountersRestartOnReset) {
  service::Scenario scenario = service::DefaultScenario();
  // 0xFFFFFF00 leaves 256 bytes before the 32-bit counter wraps, so two seconds of linked traffic
  // must carry it past 2^32 to a smaller value.
  scenario.adapter.counters.txBytes = 0xFFFFFF00u;  // about to wrap
  scenario.adapter.counters.statistics[2] = -5;     // FailedCount
  Adapter adapter(scenario);
  // Two seconds pass with no link: the rate stays 0 and the counters keep their scenario values.
  adapter.Wait(2000);
  auto link = As<ZX_802_11_LINK_STATUS>(adapter.Query(ZX_OID_802_11_QUERY_LINK_STATUS, 16));
  EXPECT_EQ(link.TxRate, 0u);
  EXPECT_EQ(link.TxBytes, 0xFFFFFF00u) << "nothing moves without a link";
  EXPECT_EQ(Counter(adapter, offsetof(NDIS_802_11_STATISTICS, FailedCount)), -5);

  Infrastructure(adapter, 0, 1);
  adapter.SetAll({{OID_802_11_BSSID, Bssid(1)}});  // ZvOpenCafe, -48 dBm
  adapter.Wait(2000);
  link = As<ZX_802_11_LINK_STATUS>(adapter.Query(ZX_OID_802_11_QUERY_LINK_STATUS, 16));
  EXPECT_EQ(link.TxRate, 108u);
  EXPECT_GT(link.LinkQualityRaw, 50u);
  EXPECT_LT(link.TxBytes, 0xFFFFFF00u) << "wrapped at 2^32";
  // The RSSI may vary within 2 dBm around the -48 dBm of this network.
  const int32_t rssi = As<int32_t>(adapter.Query(OID_802_11_RSSI, 4));
  EXPECT_GE(rssi, -50);
  EXPECT_LE(rssi, -46);

  // 2 s at 200 frames a second
  EXPECT_EQ(Counter(adapter, offsetof(NDIS_802_11_STATISTICS, TransmittedFragmentCount)), 400);
  EXPECT_GT(As<uint32_t>(adapter.Query(OID_GEN_RCV_OK, 4)), 0u);

  OidReply reset =
      adapter.Layer().Handle(ZX_OID_802_11_RESET_COUNTERS | OID_SET_FLAG, nullptr, 0, 0);
  EXPECT_EQ(reset.status, 0);
  EXPECT_EQ(Counter(adapter, offsetof(NDIS_802_11_STATISTICS, TransmittedFragmentCount)), 0);
  // Reset clears the statistics, including the negative FailedCount from the scenario, and the
  // receive count, while TxBytes keeps its value.
  EXPECT_EQ(Counter(adapter, offsetof(NDIS_802_11_STATISTICS, FailedCount)), 0);
  EXPECT_EQ(As<uint32_t>(adapter.Query(OID_GEN_RCV_OK, 4)), 0u);
  EXPECT_EQ(As<ZX_802_11_LINK_STATUS>(adapter.Query(ZX_OID_802_11_QUERY_LINK_STATUS, 16)).TxBytes,
            link.TxBytes)
      << "the byte counters run since the driver started";

  adapter.SetAll({{ZX_OID_802_11_RADIO, U32(0)}});
  EXPECT_FALSE(adapter.Connected()) << "switching the radio off drops the link";
}

TEST(AdapterModel, ReportsTheAdapterFactsOfTheScenario) {
  service::Scenario scenario = service::ParseScenario(R"({"adapter": {
      "mac": "00-0C-41-AB-CD-EF", "eeprom_version": "1.12",
      "network_types": ["DS", "OFDM24", "FH", 7, "OFDM5"]}})");
  Adapter adapter(scenario);
  // The dash-separated MAC string becomes its six bytes in order.
  EXPECT_EQ(adapter.Query(OID_802_3_CURRENT_ADDRESS, 6).out,
            (std::vector<uint8_t>{0x00, 0x0C, 0x41, 0xAB, 0xCD, 0xEF}));
  // "1.12" becomes 0x010C: major 1 in the high byte and minor 12 (0x0C) in the low byte.
  EXPECT_EQ(As<uint32_t>(adapter.Query(ZX_OID_VERSION_INFO, 4)), 0x010Cu);
  // Five types listed: the count says so, the record holds the first four.
  const auto types =
      As<NDIS_802_11_NETWORK_TYPE_LIST>(adapter.Query(OID_802_11_NETWORK_TYPES_SUPPORTED, 20));
  // The 20-byte buffer holds the 4-byte count and four 4-byte types, so the count of 5 exceeds
  // what the record carries. "DS" comes back as 1, and the bare 7 is passed through unchanged.
  EXPECT_EQ(types.NumberOfItems, 5u);
  EXPECT_EQ(types.NetworkType[0], 1u);
  EXPECT_EQ(types.NetworkType[3], 7u);
}

}  // namespace
