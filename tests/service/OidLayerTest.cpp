// SPDX-License-Identifier: GPL-3.0-or-later
// The OID layer over a scripted adapter: what it promises every backend beyond what one
// backend's own tests show. Settings an adapter cannot take, join targets taken from the
// scan list, scan blocks that never run into a newer list, and the re-apply request of an
// adapter that came back.
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include <gtest/gtest.h>

#include "Adapter.h"
#include "OidLayer.h"
#include "ScanEntries.h"
#include "driver/DriverRecords.h"
#include "driver/OidCatalogue.h"
#include "platform/ServiceWire.h"

namespace {

using service::AdapterSetting;
using service::OidReply;

std::vector<uint8_t> U32(uint32_t value) {
  std::vector<uint8_t> bytes(4);
  std::memcpy(bytes.data(), &value, 4);
  return bytes;
}

// Reads a 4-byte answer. A short reply fails the test and copies only the bytes present, leaving
// the rest zero.
uint32_t AsU32(const OidReply& reply) {
  uint32_t value = 0;
  EXPECT_EQ(reply.out.size(), 4u);
  std::memcpy(&value, reply.out.data(), std::min<size_t>(4, reply.out.size()));
  return value;
}

// A full SSID record: SsidLength and a zero-padded 32-byte name field, sent at its whole size.
std::vector<uint8_t> SsidRecord(const std::string& ssid) {
  NDIS_802_11_SSID record{};
  record.SsidLength = static_cast<uint32_t>(ssid.size());
  std::memcpy(record.Ssid, ssid.data(), ssid.size());
  const auto* p = reinterpret_cast<const uint8_t*>(&record);
  return std::vector<uint8_t>(p, p + sizeof(record));
}

// A network on channel 6 whose BSSID starts 0x02 and ends in last; hidden is carried into the scan
// entry built from it.
service::Network Named(const std::string& ssid, uint8_t last, bool hidden = false) {
  service::Network network;
  network.ssid = ssid;
  network.bssid = {0x02, 0, 0, 0, 0, last};
  network.channel = 6;
  network.hidden = hidden;
  return network;
}

// An adapter that does what the test says and remembers what it was asked.
class ScriptedAdapter : public service::Adapter {
 public:
  // With no address, the layer answers the MAC query with kStatusNotReady.
  std::optional<service::MacAddress> Address() const override { return std::nullopt; }
  std::vector<uint32_t> NetworkTypes() const override { return {Ndis802_11DS}; }
  bool EepromError() const override { return false; }
  void SetEepromError(bool) override {}

  bool Scan() override { return true; }
  const service::NetworksInRange& Networks() const override { return networks; }
  // Every join succeeds. The target is appended and the settings replace the previous ones, so a
  // test reads exactly what the layer sent.
  bool Join(const service::JoinTarget& target, const service::JoinSettings& settings) override {
    joins.push_back(target);
    joinSettings = settings;
    return true;
  }
  bool Disassociate() override { return true; }
  // Only WPA authentication is refused, which the authentication test relies on.
  bool CanAuthenticate(uint32_t mode) const override { return mode != Ndis802_11AuthModeWPA; }
  std::optional<service::AdapterLink> CurrentLink() const override { return std::nullopt; }
  service::JoinResult LastJoin() const override { return {}; }
  service::LinkSignal Signal() override { return {}; }
  service::TrafficCounters Counters() override { return {}; }
  void ResetCounters() override {}

  bool RadioOn() const override { return true; }
  bool SetRadio(bool) override { return true; }

  // An unavailable setting returns nullopt, which the layer turns into kStatusGeneralError. A
  // capped setting returns the smaller of value and cap, so 3000 under a cap of 2347 gives 2347.
  // Any other setting echoes the value.
  std::optional<uint32_t> Apply(AdapterSetting setting, uint32_t value) override {
    if (unavailable.count(setting) != 0) return std::nullopt;
    if (auto cap = caps.find(setting); cap != caps.end()) return std::min(value, cap->second);
    return value;
  }
  bool ApplyRates(const service::DesiredRates&) override { return ratesAvailable; }
  bool ApplyStationOptions(const service::StationOptions&) override {
    return stationOptionsAvailable;
  }

  void PowerUp() override {}

  // Lets a test mark the adapter as having come back by calling TellReturned.
  void Return() { TellReturned(); }

  // Scripted by the tests or inspected by them directly after a call.
  service::NetworksInRange networks;
  std::vector<service::JoinTarget> joins;
  service::JoinSettings joinSettings;
  std::set<AdapterSetting> unavailable;
  std::map<AdapterSetting, uint32_t> caps;
  bool ratesAvailable = true;
  bool stationOptionsAvailable = true;
};

class OidLayerTest : public testing::Test {
 protected:
  OidReply Query(uint32_t oid, uint32_t capacity) {
    return layer_.Handle(oid, nullptr, 0, capacity);
  }
  OidReply Set(uint32_t oid, const std::vector<uint8_t>& in) {
    return layer_.Handle(oid | OID_SET_FLAG, in.data(), static_cast<uint32_t>(in.size()), 0);
  }
  uint32_t ReapplyRequest() { return AsU32(Query(ZX_OID_802_11_QUERY_REAPPLY_REQUEST, 4)); }

  ScriptedAdapter adapter_;
  // Declared after adapter_, so the layer is built over an adapter that already exists.
  service::OidLayer layer_{adapter_};
};

TEST_F(OidLayerTest, ASettingTheAdapterCannotTakeFailsAndTheOldValueStays) {
  ZX_802_11_STA_CONFIG station{};
  station.UseBGProtection = 1;
  station.HwRadioStatus = 1;  // as the driver reports it back: the scripted radio is on
  const auto* stationBytes = reinterpret_cast<const uint8_t*>(&station);
  struct Case {
    const char* name;
    uint32_t oid;
    std::vector<uint8_t> first;
    std::vector<uint8_t> second;
    std::function<void(ScriptedAdapter&)> makeUnavailable;
  };
  auto unavailable = [](AdapterSetting setting) {
    return [setting](ScriptedAdapter& adapter) { adapter.unavailable.insert(setting); };
  };
  const Case cases[] = {
      {"fragmentation", OID_802_11_FRAGMENTATION_THRESHOLD, U32(1024), U32(512),
       unavailable(AdapterSetting::kFragmentationThreshold)},
      {"rts", OID_802_11_RTS_THRESHOLD, U32(500), U32(700),
       unavailable(AdapterSetting::kRtsThreshold)},
      {"power mode", OID_802_11_POWER_MODE, U32(Ndis802_11PowerModeMAX_PSP),
       U32(Ndis802_11PowerModeFast_PSP), unavailable(AdapterSetting::kPowerMode)},
      {"preamble", ZX_OID_802_11_PREAMBLE, U32(1), U32(2), unavailable(AdapterSetting::kPreamble)},
      {"tx power", ZX_OID_802_11_TX_POWER_PERCENT, U32(50), U32(25),
       unavailable(AdapterSetting::kTxPowerPercent)},
      {"phy mode", ZX_OID_802_11_PHY_MODE, U32(2), U32(1), unavailable(AdapterSetting::kPhyMode)},
      {"rates",
       OID_802_11_DESIRED_RATES,
       {22, 11, 4, 2, 0, 0, 0, 0},
       {4, 2, 0, 0, 0, 0, 0, 0},
       [](ScriptedAdapter& adapter) { adapter.ratesAvailable = false; }},
      {"station options", ZX_OID_802_11_STA_CONFIG,
       std::vector<uint8_t>(stationBytes, stationBytes + sizeof(station)),
       std::vector<uint8_t>(sizeof(station), 0),
       [](ScriptedAdapter& adapter) { adapter.stationOptionsAvailable = false; }},
  };
  // A fresh adapter and layer per case, so one case's unavailable setting never reaches the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedAdapter adapter;
    service::OidLayer layer(adapter);
    auto set = [&](const std::vector<uint8_t>& in) {
      return layer.Handle(c.oid | OID_SET_FLAG, in.data(), static_cast<uint32_t>(in.size()), 0);
    };
    ASSERT_EQ(set(c.first).status, wire::kStatusSuccess);
    // Turned unavailable only after the first value has been taken.
    c.makeUnavailable(adapter);
    EXPECT_EQ(set(c.second).status, wire::kStatusGeneralError);
    // Queried with 4096 bytes so every record fits. The answer must still be the first value, byte
    // for byte.
    const OidReply now = layer.Handle(c.oid, nullptr, 0, 4096);
    ASSERT_EQ(now.status, wire::kStatusSuccess);
    EXPECT_EQ(now.out, c.first);
  }
}

TEST_F(OidLayerTest, ReportsTheValueTheAdapterTookNotTheOneSent) {
  // The adapter takes at most 2347 for the RTS threshold, and the query answers with the value it
  // took.
  adapter_.caps[AdapterSetting::kRtsThreshold] = 2347;
  ASSERT_EQ(Set(OID_802_11_RTS_THRESHOLD, U32(3000)).status, wire::kStatusSuccess);
  EXPECT_EQ(AsU32(Query(OID_802_11_RTS_THRESHOLD, 4)), 2347u);
}

TEST_F(OidLayerTest, AuthenticationTheAdapterCannotDoIsRefusedButKeptForTheJoin) {
  // The set is refused because CanAuthenticate says no. Yet the mode is stored: the query returns
  // it, and the next join hands it to the adapter.
  EXPECT_EQ(Set(OID_802_11_AUTHENTICATION_MODE, U32(Ndis802_11AuthModeWPA)).status,
            wire::kStatusGeneralError);
  EXPECT_EQ(AsU32(Query(OID_802_11_AUTHENTICATION_MODE, 4)), Ndis802_11AuthModeWPA);
  ASSERT_EQ(Set(OID_802_11_SSID, SsidRecord("lab")).status, wire::kStatusSuccess);
  EXPECT_EQ(adapter_.joinSettings.authenticationMode, Ndis802_11AuthModeWPA);
}

TEST_F(OidLayerTest, JoinTargetsTakeTheirNameAndVisibilityFromTheScanList) {
  std::vector<uint8_t> truncated = service::BuildScanEntry(Named("cut", 9));
  truncated.resize(20);  // shorter than the fixed part: skipped, never read past its end
  // Three entries: a 20-byte truncated one, a visible "lab" and a hidden "secret".
  adapter_.networks.Replace({truncated, service::BuildScanEntry(Named("lab", 1)),
                             service::BuildScanEntry(Named("secret", 2, /*hidden=*/true))});
  struct Case {
    const char* name;
    uint32_t oid;
    std::vector<uint8_t> in;
    std::string ssid;
    bool byBssid;
    bool hidden;
  };
  const Case cases[] = {
      {"listed BSSID gets the listed name",
       OID_802_11_BSSID,
       {0x02, 0, 0, 0, 0, 1},
       "lab",
       true,
       false},
      {"hidden BSSID has no name to give",
       OID_802_11_BSSID,
       {0x02, 0, 0, 0, 0, 2},
       "",
       true,
       false},
      {"unknown BSSID", OID_802_11_BSSID, {0x02, 0, 0, 0, 0, 7}, "", true, false},
      {"listed name", OID_802_11_SSID, SsidRecord("lab"), "lab", false, false},
      {"a hidden network's real name", OID_802_11_SSID, SsidRecord("secret"), "secret", false,
       true},
      {"name in a truncated entry", OID_802_11_SSID, SsidRecord("cut"), "cut", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Joins pile up in the scripted adapter, so each case clears them and expects exactly one.
    adapter_.joins.clear();
    ASSERT_EQ(Set(c.oid, c.in).status, wire::kStatusSuccess);
    ASSERT_EQ(adapter_.joins.size(), 1u);
    const service::JoinTarget& target = adapter_.joins.front();
    EXPECT_EQ(target.ssid, c.ssid);
    // A BSSID join takes its name from the matching readable entry, or none, and is never marked
    // hidden. An SSID join is marked hidden when no readable entry carries that name, as for the
    // hidden and the truncated entries.
    EXPECT_EQ(target.bssid.has_value(), c.byBssid);
    EXPECT_EQ(target.hidden, c.hidden);
  }
}

TEST_F(OidLayerTest, ContinuationBlocksNeverRunIntoANewerList) {
  std::vector<std::vector<uint8_t>> entries;
  for (uint8_t i = 0; i < 3; ++i) {
    entries.push_back(service::BuildScanEntry(Named("n" + std::to_string(i), i)));
  }
  adapter_.networks.Replace(entries);
  // Room for the first entry only.
  const auto oneEntry =
      static_cast<uint32_t>(sizeof(NDIS_802_11_BSSID_LIST_EX) + entries[0].size());
  const OidReply first = Query(OID_802_11_BSSID_LIST, oneEntry);
  ASSERT_EQ(first.status, wire::kStatusSuccess);
  // The count is the first four bytes; wrapping them in an OidReply lets AsU32 read it.
  ASSERT_EQ(AsU32(OidReply{0, {first.out.begin(), first.out.begin() + 4}}), 1u);

  // Replacing the list between the first block and its continuation must make the pending
  // continuation end.
  adapter_.networks.Replace({entries[2]});
  const OidReply next = Query(ZX_OID_802_11_BSSID_LIST_NEXT, 4096);
  EXPECT_EQ(next.status, wire::kStatusSuccess);
  EXPECT_TRUE(next.out.empty()) << "a continuation of the old list must not serve the new one";

  // A new first query serves the new one-entry list.
  const OidReply fresh = Query(OID_802_11_BSSID_LIST, 4096);
  ASSERT_EQ(fresh.status, wire::kStatusSuccess);
  EXPECT_EQ(AsU32(OidReply{0, {fresh.out.begin(), fresh.out.begin() + 4}}), 1u);
}

TEST_F(OidLayerTest, AReturnedAdapterKeepsItsReapplyRequestThroughThePowerUpThatFollows) {
  // A request pending when the adapter is plugged in again belongs to the adapter that went.
  layer_.RequestReapply(0);
  // This power-up drops the request that was raised before the adapter came back.
  layer_.PowerUp();
  EXPECT_EQ(ReapplyRequest(), 0u);

  // The adapter's return is its plugging in: the power-up keeps its request, once.
  adapter_.Return();
  layer_.PowerUp();
  // The request is answered once; the second query and the following power-up both read 0.
  EXPECT_EQ(ReapplyRequest(), 1u);
  EXPECT_EQ(ReapplyRequest(), 0u);
  layer_.PowerUp();
  EXPECT_EQ(ReapplyRequest(), 0u) << "an answered request is not raised again";
}

TEST_F(OidLayerTest, FactsTheAdapterDoesNotHaveAnswerTheirStatus) {
  // The scripted adapter has no address, so the MAC query answers kStatusNotReady; the version
  // query answers kStatusUnsupported.
  EXPECT_EQ(Query(OID_802_3_CURRENT_ADDRESS, 6).status, wire::kStatusNotReady);
  EXPECT_EQ(Query(ZX_OID_VERSION_INFO, 4).status, wire::kStatusUnsupported);
}

}  // namespace

namespace {

// A WPA key record of kWpaKeyRecordLength bytes: transmit bit set and 32 key bytes all equal to
// fill. Only that many bytes of the struct are copied out.
std::vector<uint8_t> KeyRecord32(uint8_t fill) {
  NDIS_802_11_KEY key{};
  key.Length = kWpaKeyRecordLength;
  key.KeyIndex = kKeyTransmitBit;
  key.KeyLength = 32;
  std::memset(key.KeyMaterial, fill, 32);
  std::vector<uint8_t> bytes(kWpaKeyRecordLength);
  std::memcpy(bytes.data(), &key, bytes.size());
  return bytes;
}

TEST_F(OidLayerTest, A32ByteAddKeyIsTheWpaNoneKeyAndLeavesThePskAlone) {
  // ADD_WPA sets the pairwise master key. The 32-byte record through ADD_KEY becomes the WPA-None
  // key and must not overwrite it.
  ASSERT_EQ(Set(ZX_OID_802_11_ADD_WPA, KeyRecord32(0x5a)).status, wire::kStatusSuccess);
  ASSERT_EQ(Set(OID_802_11_ADD_KEY, KeyRecord32(0x11)).status, wire::kStatusSuccess);
  ASSERT_EQ(Set(OID_802_11_SSID, SsidRecord("lab")).status, wire::kStatusSuccess);
  const service::JoinSettings& join = adapter_.joinSettings;
  // Both keys reach the join settings, told apart by their first byte, 0x5a and 0x11. WpaNoneKey()
  // returns the ADD_KEY one.
  ASSERT_TRUE(join.pairwiseMasterKey && join.wpaNoneKey);
  EXPECT_EQ((*join.pairwiseMasterKey)[0], 0x5a);
  EXPECT_EQ((*join.wpaNoneKey)[0], 0x11);
  EXPECT_EQ((*join.WpaNoneKey())[0], 0x11);
  // Each query shows its own key.
  const size_t material = offsetof(NDIS_802_11_KEY, KeyMaterial);
  EXPECT_EQ(Query(ZX_OID_802_11_ADD_WPA, 100).out.at(material), 0x5a);
  EXPECT_EQ(Query(OID_802_11_ADD_KEY, 100).out.at(material), 0x11);
}

}  // namespace
