// SPDX-License-Identifier: GPL-3.0-or-later
// The NetworkManager backend under the OID layer, with no NetworkManager to talk to: what it
// answers from its own knowledge (settings NetworkManager does not offer, the manager
// extension, joins refused before any D-Bus call), and the simulated adapter's answer to the
// same extension.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "AdapterModel.h"
#include "OidLayer.h"
#include "driver/DriverRecords.h"
#include "driver/OidCatalogue.h"
#include "networkmanager/NmAdapter.h"
#include "platform/ServiceWire.h"

namespace {

using service::OidLayer;
using service::OidReply;

// Copies the value's four bytes in host order, the form every 4-byte setting in these tests is
// sent in.
std::vector<uint8_t> U32(uint32_t value) {
  std::vector<uint8_t> bytes(4);
  std::memcpy(bytes.data(), &value, 4);
  return bytes;
}

// OR-ing OID_SET_FLAG into the code makes the layer treat the call as a set. No output room is
// offered, so only the status and nothing in out matters.
OidReply Set(OidLayer& layer, uint32_t oid, const std::vector<uint8_t>& in) {
  return layer.Handle(oid | OID_SET_FLAG, in.data(), static_cast<uint32_t>(in.size()), 0);
}

// A query passes no input. Capacity is the room offered for the answer, and room that is too small
// is expected to be refused, as the manager test shows with 3 bytes.
OidReply Query(OidLayer& layer, uint32_t oid, uint32_t capacity) {
  return layer.Handle(oid, nullptr, 0, capacity);
}

// Fails the test unless the answer is exactly four bytes. It still copies at most what arrived, so
// a short answer leaves the high bytes zero instead of reading past the vector.
uint32_t U32Of(const OidReply& reply) {
  uint32_t value = 0;
  EXPECT_EQ(reply.out.size(), 4u);
  std::memcpy(&value, reply.out.data(), std::min<size_t>(4, reply.out.size()));
  return value;
}

// The same guard as U32Of, applied to the whole last-join record.
ZX_LAST_JOIN_RESULT LastJoin(OidLayer& layer) {
  ZX_LAST_JOIN_RESULT result{};
  const OidReply reply = Query(layer, ZX_OID_802_11_LAST_JOIN_RESULT, sizeof(result));
  EXPECT_EQ(reply.out.size(), sizeof(result));
  std::memcpy(&result, reply.out.data(), std::min(sizeof(result), reply.out.size()));
  return result;
}

// The adapter is constructed but never started, so every answer here comes from the backend
// itself, with no NetworkManager behind it.
class UnstartedNetworkManagerBackend : public ::testing::Test {
 protected:
  service::networkmanager::NmAdapter adapter_{"wlan-test0"};
  OidLayer layer_{adapter_};
};

TEST_F(UnstartedNetworkManagerBackend, settingsNetworkManagerDoesNotOfferFailAndKeepTheirValue) {
  struct Case {
    const char* name;
    uint32_t oid;
    std::vector<uint8_t> value;
  };
  const Case cases[] = {
      {"fragmentation", OID_802_11_FRAGMENTATION_THRESHOLD, U32(512)},
      {"RTS", OID_802_11_RTS_THRESHOLD, U32(500)},
      {"power mode", OID_802_11_POWER_MODE, U32(Ndis802_11PowerModeMAX_PSP)},
      {"preamble", ZX_OID_802_11_PREAMBLE, U32(1)},
      {"transmit power", ZX_OID_802_11_TX_POWER_PERCENT, U32(50)},
      {"rates", OID_802_11_DESIRED_RATES, {2, 4, 11, 22, 0, 0, 0, 0}},
      {"protection", ZX_OID_802_11_STA_CONFIG,
       std::vector<uint8_t>(sizeof(ZX_802_11_STA_CONFIG), 1)},
  };
  // For each setting the test reads it, tries to change it and expects a general error. A read
  // with the same 64-byte room must then return the bytes it returned before.
  for (const Case& c : cases) {
    const OidReply before = Query(layer_, c.oid, 64);
    EXPECT_EQ(Set(layer_, c.oid, c.value).status, wire::kStatusGeneralError) << c.name;
    EXPECT_EQ(Query(layer_, c.oid, 64).out, before.out) << c.name;
  }
  // Phy mode is the contrast: the backend accepts it without NetworkManager, so the set succeeds
  // and 1 reads back.
  EXPECT_EQ(Set(layer_, ZX_OID_802_11_PHY_MODE, U32(1)).status, wire::kStatusSuccess);
  EXPECT_EQ(U32Of(Query(layer_, ZX_OID_802_11_PHY_MODE, 4)), 1u);
}

TEST_F(UnstartedNetworkManagerBackend, tellsThatNetworkManagerServesTheAdapter) {
  EXPECT_EQ(U32Of(Query(layer_, ZX_OID_802_11_MANAGER, 4)), kManagerNetworkManager);
  // Three bytes cannot hold the 4-byte answer.
  EXPECT_EQ(Query(layer_, ZX_OID_802_11_MANAGER, 3).status, wire::kStatusBadSize);
}

TEST_F(UnstartedNetworkManagerBackend, wpaNoneAndEnterpriseJoinsAreRefusedWithReasonFour) {
  // Each mode is expected to be refused as a setting, and the SSID join after it is refused too.
  // One fixture runs all three modes, so each pass reads the last-join record that the latest
  // refusal left.
  for (const uint32_t mode :
       {uint32_t{Ndis802_11AuthModeWPANone}, uint32_t{Ndis802_11AuthModeWPA}, uint32_t{6}}) {
    EXPECT_EQ(Set(layer_, OID_802_11_AUTHENTICATION_MODE, U32(mode)).status,
              wire::kStatusGeneralError)
        << mode;
    NDIS_802_11_SSID ssid{};
    ssid.SsidLength = 4;
    std::memcpy(ssid.Ssid, "zv-x", 4);
    std::vector<uint8_t> in(sizeof(ssid));
    std::memcpy(in.data(), &ssid, sizeof(ssid));
    EXPECT_EQ(Set(layer_, OID_802_11_SSID, in).status, wire::kStatusGeneralError) << mode;
    // State 3 with reason 4 is the refusal the test name speaks of, recorded without any D-Bus
    // call.
    const ZX_LAST_JOIN_RESULT result = LastJoin(layer_);
    EXPECT_EQ(result.State, 3u) << mode;
    EXPECT_EQ(result.Reason, 4u) << mode;
  }
}

TEST_F(UnstartedNetworkManagerBackend, answersAtOnceWithNoNetworkManager) {
  EXPECT_FALSE(adapter_.Present());
  EXPECT_EQ(U32Of(Query(layer_, OID_GEN_MEDIA_CONNECT_STATUS, 4)), 1u);  // disconnected
  // Only the first byte of the list is checked; with nothing scanned it is zero.
  std::vector<uint8_t> list = Query(layer_, OID_802_11_BSSID_LIST, 4096).out;
  ASSERT_GE(list.size(), 4u);
  EXPECT_EQ(list[0], 0u);  // no networks
}

// The simulated adapter answers the same manager query with kManagerDriver instead of
// kManagerNetworkManager.
TEST(SimulatedAdapter, isServedByItsOwnDriver) {
  service::AdapterModel model(service::DefaultScenario());
  OidLayer layer(model);
  EXPECT_EQ(U32Of(Query(layer, ZX_OID_802_11_MANAGER, 4)), kManagerDriver);
}

}  // namespace
