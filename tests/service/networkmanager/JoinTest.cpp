// SPDX-License-Identifier: GPL-3.0-or-later
// Joins through NetworkManager: the connection built for each kind of join (checked by
// libnm's own verification), the joins refused before any D-Bus call, and the join result
// read from the device's State and StateReason.
#include <NetworkManager.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/DriverRecords.h"
#include "networkmanager/AuthWatch.h"
#include "networkmanager/ConnectionPlan.h"
#include "networkmanager/JoinWatch.h"
#include "networkmanager/NmConnection.h"

namespace {

using service::JoinFailure;
using service::JoinResult;
using service::JoinSettings;
using service::JoinState;
using service::JoinTarget;
using service::networkmanager::BuildConnectionPlan;
using service::networkmanager::ConnectionPlan;
using service::networkmanager::JoinWatch;
using service::networkmanager::NewConnection;

// Authentication-mode numbers for WPA2 with 802.1X and for WPA2-PSK, as the build and refusal
// cases below use them.
constexpr uint32_t kAuthWpa2 = 6;
constexpr uint32_t kAuthWpa2Psk = 7;

// WEP settings with the key in one slot and that same slot made the transmit key; an empty key
// leaves the slot empty.
JoinSettings Wep(uint32_t auth, std::vector<uint8_t> key, int slot) {
  JoinSettings s;
  s.authenticationMode = auth;
  s.wepStatus = Ndis802_11WEPEnabled;
  s.wepKeys[slot] = std::move(key);
  s.transmitSlot = slot;
  return s;
}

// PSK settings whose pairwise master key bytes follow the i*7 pattern that kPskHex spells, so
// ViewOf can show the key as <pmk>.
JoinSettings Psk(uint32_t auth, uint32_t cipher) {
  JoinSettings s;
  s.authenticationMode = auth;
  s.wepStatus = cipher;
  service::PairwiseMasterKey key{};
  // For example bytes 0, 7, 14, 21 and so on, which kPskHex writes as 00070e15...
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(i * 7);
  s.pairwiseMasterKey = key;
  return s;
}

// A target named by SSID with no BSSID; hidden is carried into the connection's hidden flag, as
// the hidden WPA2 case shows.
JoinTarget Named(std::string ssid, bool hidden = false) {
  JoinTarget target;
  target.ssid = std::move(ssid);
  target.hidden = hidden;
  return target;
}

// Reads a string property through GObject; g_object_get hands back a copy that the caller frees,
// and an unset property reads as empty text.
std::string Text(NMSetting* setting, const char* property) {
  if (setting == nullptr) return "<no setting>";
  gchar* value = nullptr;
  g_object_get(setting, property, &value, nullptr);
  std::string text = value != nullptr ? value : "";
  g_free(value);
  return text;
}

// Joins count entries read through a getter, such as the proto or pairwise getter, with commas
// between them and none before the first.
std::string Joined(guint count, const char* (*at)(NMSettingWirelessSecurity*, guint),
                   NMSettingWirelessSecurity* security) {
  std::string text;
  for (guint i = 0; i < count; ++i) text += std::string(i ? "," : "") + at(security, i);
  return text;
}

// Lower-case hex of 32 bytes following i*7, 64 digits in all; for i below 32 no value exceeds 217,
// so the mask changes nothing.
const std::string kPskHex = [] {
  std::string hex;
  char digits[3];
  for (int i = 0; i < 32; ++i) {
    std::snprintf(digits, sizeof(digits), "%02x", (i * 7) & 0xFF);
    hex += digits;
  }
  return hex;
}();

// What one connection's wireless and security settings say, as one line of text.
std::string ViewOf(NMConnection* connection) {
  NMSettingWireless* wireless = nm_connection_get_setting_wireless(connection);
  std::string view = std::string("mode=") + nm_setting_wireless_get_mode(wireless);
  // Band and channel appear only when a band is set, which is the case for the ad hoc join.
  if (const char* band = nm_setting_wireless_get_band(wireless)) {
    view += std::string(" band=") + band +
            " channel=" + std::to_string(nm_setting_wireless_get_channel(wireless));
  }
  if (nm_setting_wireless_get_hidden(wireless)) view += " hidden";
  NMSettingWirelessSecurity* security = nm_connection_get_setting_wireless_security(connection);
  // An open network has no security setting and its view ends here.
  if (security == nullptr) return view;
  view += std::string(" key-mgmt=") + nm_setting_wireless_security_get_key_mgmt(security);
  const std::string authAlg = Text(NM_SETTING(security), NM_SETTING_WIRELESS_SECURITY_AUTH_ALG);
  // auth-alg is set only for WEP in these cases, so the transmit index and the keys print only
  // then.
  if (!authAlg.empty()) {
    view += " auth-alg=" + authAlg +
            " tx=" + std::to_string(nm_setting_wireless_security_get_wep_tx_keyidx(security));
    for (guint slot = 0; slot < 4; ++slot) {
      if (const char* key = nm_setting_wireless_security_get_wep_key(security, slot)) {
        view += " wep-key" + std::to_string(slot) + "=" + key;
      }
    }
  }
  if (const char* psk = nm_setting_wireless_security_get_psk(security)) {
    // A PSK equal to kPskHex shows as <pmk>, so the PSK cases expect the master key written into
    // the PSK as 64 hex digits.
    view += std::string(" psk=") + (std::string(psk) == kPskHex ? "<pmk>" : psk);
    view += " proto=" + Joined(nm_setting_wireless_security_get_num_protos(security),
                               nm_setting_wireless_security_get_proto, security);
    view += " pairwise=" + Joined(nm_setting_wireless_security_get_num_pairwise(security),
                                  nm_setting_wireless_security_get_pairwise, security);
    view += " group=" + Joined(nm_setting_wireless_security_get_num_groups(security),
                               nm_setting_wireless_security_get_group, security);
  }
  return view;
}

// For every kind, the plan must not be refused, and libnm's nm_connection_verify must accept the
// connection built from it.
TEST(NetworkManagerJoin, eachJoinKindBuildsAConnectionNetworkManagerAccepts) {
  struct Case {
    const char* kind;
    JoinSettings settings;
    JoinTarget target;
    std::string expected;
  };
  // 2462000 kHz, which the expected view shows as channel 11 in band bg.
  JoinSettings adhoc;
  adhoc.infrastructureMode = Ndis802_11IBSS;
  adhoc.adhocFrequencyKhz = 2462000;
  // The 5 WEP-40 bytes print as 10 hex digits, the 13 bytes of 0xAB as 26, and both WPA2 cases
  // list ccmp then tkip as group ciphers.
  const std::vector<Case> cases = {
      {"open", JoinSettings{}, Named("zv-open"), "mode=infrastructure"},
      {"WEP 40 open", Wep(Ndis802_11AuthModeOpen, {0x01, 0x23, 0x45, 0x67, 0x89}, 0),
       Named("zv-wep40"),
       "mode=infrastructure key-mgmt=none auth-alg=open tx=0 wep-key0=0123456789"},
      {"WEP 104 shared, third key",
       Wep(Ndis802_11AuthModeShared, std::vector<uint8_t>(13, 0xAB), 2), Named("zv-wep104s"),
       "mode=infrastructure key-mgmt=none auth-alg=shared tx=2 "
       "wep-key2=ababababababababababababab"},
      {"WPA-PSK TKIP", Psk(Ndis802_11AuthModeWPAPSK, Ndis802_11Encryption2Enabled),
       Named("zv-tkip"),
       "mode=infrastructure key-mgmt=wpa-psk psk=<pmk> proto=wpa pairwise=tkip group=tkip"},
      {"WPA2-PSK CCMP", Psk(kAuthWpa2Psk, Ndis802_11Encryption3Enabled), Named("zv-wpa2"),
       "mode=infrastructure key-mgmt=wpa-psk psk=<pmk> proto=rsn pairwise=ccmp group=ccmp,tkip"},
      {"hidden WPA2", Psk(kAuthWpa2Psk, Ndis802_11Encryption3Enabled), Named("zv-hidden", true),
       "mode=infrastructure hidden key-mgmt=wpa-psk psk=<pmk> proto=rsn pairwise=ccmp "
       "group=ccmp,tkip"},
      {"ad hoc on channel 11", adhoc, Named("zv-adhoc"), "mode=adhoc band=bg channel=11"},
  };
  for (const Case& c : cases) {
    const ConnectionPlan plan = BuildConnectionPlan(c.settings, c.target);
    ASSERT_FALSE(plan.refusal) << c.kind;
    // The connection is owned here and released by g_object_unref at the end of each pass.
    NMConnection* connection = NewConnection(plan, "wlan0");
    ASSERT_NE(connection, nullptr) << c.kind;
    // error stays null unless verify fails; only then is its message printed.
    GError* error = nullptr;
    EXPECT_TRUE(nm_connection_verify(connection, &error))
        << c.kind << ": " << (error ? error->message : "");
    g_clear_error(&error);
    EXPECT_STREQ(nm_connection_get_interface_name(connection), "wlan0") << c.kind;
    // The SSID is compared as raw bytes of its stated length, not as a C string.
    GBytes* ssid = nm_setting_wireless_get_ssid(nm_connection_get_setting_wireless(connection));
    EXPECT_EQ(std::string(static_cast<const char*>(g_bytes_get_data(ssid, nullptr)),
                          g_bytes_get_size(ssid)),
              c.target.ssid)
        << c.kind;
    EXPECT_EQ(ViewOf(connection), c.expected) << c.kind;
    g_object_unref(connection);
  }
}

TEST(NetworkManagerJoin, aBssidJoinNamesTheNetworkAndItsAccessPoint) {
  JoinTarget target = Named("zv-open");
  target.bssid = service::MacAddress{0x02, 0x00, 0x00, 0x00, 0x01, 0x00};
  // Default settings make an open join; the BSSID in the target also pins the access point.
  NMConnection* connection = NewConnection(BuildConnectionPlan(JoinSettings{}, target), "wlan0");
  ASSERT_NE(connection, nullptr);
  // The BSSID reads back as colon-separated upper-case hex.
  EXPECT_STREQ(nm_setting_wireless_get_bssid(nm_connection_get_setting_wireless(connection)),
               "02:00:00:00:01:00");
  EXPECT_TRUE(nm_connection_verify(connection, nullptr));
  g_object_unref(connection);
}

TEST(NetworkManagerJoin, joinsNetworkManagerCannotMakeAreRefusedWithTheirReason) {
  struct Case {
    const char* kind;
    JoinSettings settings;
    JoinTarget target;
    JoinFailure reason;
  };
  // The same WPA2-PSK settings as a joinable case, but with the master key taken away.
  JoinSettings noPmk = Psk(kAuthWpa2Psk, Ndis802_11Encryption3Enabled);
  noPmk.pairwiseMasterKey.reset();
  JoinSettings wepNoKey = Wep(Ndis802_11AuthModeShared, {}, 0);
  JoinSettings adhoc5GHz;
  adhoc5GHz.infrastructureMode = Ndis802_11IBSS;
  adhoc5GHz.adhocFrequencyKhz = 5180000;
  // A target with a BSSID and no SSID.
  JoinTarget bssidOnly;
  bssidOnly.bssid = service::MacAddress{2, 0, 0, 0, 9, 0};
  // Unsupported security for WPA-None and both 802.1X modes, wrong key for a PSK join without its
  // key, not found for a BSSID-only target, and unknown for an empty WEP key and for a 5180000 kHz
  // ad hoc frequency.
  const Case cases[] = {
      {"WPA-None", Psk(Ndis802_11AuthModeWPANone, Ndis802_11Encryption2Enabled), Named("a"),
       JoinFailure::kSecurityUnsupported},
      {"WPA 802.1X", Psk(Ndis802_11AuthModeWPA, Ndis802_11Encryption2Enabled), Named("a"),
       JoinFailure::kSecurityUnsupported},
      {"WPA2 802.1X", Psk(kAuthWpa2, Ndis802_11Encryption3Enabled), Named("a"),
       JoinFailure::kSecurityUnsupported},
      {"PSK without its key", noPmk, Named("a"), JoinFailure::kWrongKey},
      {"WEP without a key", wepNoKey, Named("a"), JoinFailure::kUnknown},
      {"a BSSID the list does not name", JoinSettings{}, bssidOnly, JoinFailure::kNetworkNotFound},
      {"ad hoc outside the channel table", adhoc5GHz, Named("a"), JoinFailure::kUnknown},
  };
  for (const Case& c : cases) {
    const ConnectionPlan plan = BuildConnectionPlan(c.settings, c.target);
    ASSERT_TRUE(plan.refusal) << c.kind;
    EXPECT_EQ(*plan.refusal, c.reason) << c.kind;
    // A refused plan builds no connection.
    EXPECT_EQ(NewConnection(plan, "wlan0"), nullptr) << c.kind;
  }
}

// One device state change with its reason code.
struct StateStep {
  uint32_t state;
  uint32_t reason;
};

// Replays a join: starts it keyed or not, reports an optional refused authentication first, feeds
// the state changes in order, then reads the result.
JoinResult Follow(bool keyed, std::initializer_list<StateStep> steps,
                  std::optional<uint16_t> authStatus = std::nullopt) {
  JoinWatch watch;
  watch.Started(keyed);
  if (authStatus) watch.AuthenticationRefused(*authStatus);
  for (const StateStep& step : steps) watch.DeviceStateChanged(step.state, step.reason);
  return watch.Result();
}

TEST(NetworkManagerJoin, theDevicesStateAndReasonGiveTheJoinResult) {
  constexpr uint32_t kNone = NM_DEVICE_STATE_REASON_NONE;
  // The old link's teardown for a new activation, which must not count against the join that
  // follows.
  const StateStep leavingOld[] = {
      {NM_DEVICE_STATE_DEACTIVATING, NM_DEVICE_STATE_REASON_NEW_ACTIVATION},
      {NM_DEVICE_STATE_DISCONNECTED, NM_DEVICE_STATE_REASON_NEW_ACTIVATION}};
  struct Case {
    const char* what;
    JoinResult result;
    JoinState state;
    JoinFailure reason;
    uint32_t detail;
  };
  // A failure seen before the join's own PREPARE or CONFIG leaves it joining, IP_CONFIG already
  // counts as joined, and a broken-off handshake means a wrong key only for a keyed join.
  const Case cases[] = {
      {"joined",
       Follow(true, {leavingOld[0],
                     leavingOld[1],
                     {NM_DEVICE_STATE_PREPARE, kNone},
                     {NM_DEVICE_STATE_CONFIG, kNone},
                     {NM_DEVICE_STATE_IP_CONFIG, kNone}}),
       JoinState::kJoined, JoinFailure::kUnknown, 0},
      {"still joining",
       Follow(true, {leavingOld[0], leavingOld[1], {NM_DEVICE_STATE_CONFIG, kNone}}),
       JoinState::kJoining, JoinFailure::kUnknown, 0},
      {"the old link's end is not this join's",
       Follow(true, {{NM_DEVICE_STATE_FAILED, NM_DEVICE_STATE_REASON_SUPPLICANT_DISCONNECT}}),
       JoinState::kJoining, JoinFailure::kUnknown, 0},
      {"wrong key: no secrets",
       Follow(true, {{NM_DEVICE_STATE_CONFIG, kNone},
                     {NM_DEVICE_STATE_NEED_AUTH, kNone},
                     {NM_DEVICE_STATE_FAILED, NM_DEVICE_STATE_REASON_NO_SECRETS}}),
       JoinState::kFailed, JoinFailure::kWrongKey, 0},
      {"wrong key: handshake broken off",
       Follow(true, {{NM_DEVICE_STATE_CONFIG, kNone},
                     {NM_DEVICE_STATE_FAILED, NM_DEVICE_STATE_REASON_SUPPLICANT_DISCONNECT}}),
       JoinState::kFailed, JoinFailure::kWrongKey, 0},
      {"an open network breaking off is no key's fault",
       Follow(false, {{NM_DEVICE_STATE_CONFIG, kNone},
                      {NM_DEVICE_STATE_FAILED, NM_DEVICE_STATE_REASON_SUPPLICANT_TIMEOUT}}),
       JoinState::kFailed, JoinFailure::kUnknown, 0},
      {"out of range",
       Follow(false, {{NM_DEVICE_STATE_PREPARE, kNone},
                      {NM_DEVICE_STATE_FAILED, NM_DEVICE_STATE_REASON_SSID_NOT_FOUND}}),
       JoinState::kFailed, JoinFailure::kNetworkNotFound, 0},
      {"authentication refused",
       Follow(true,
              {{NM_DEVICE_STATE_CONFIG, kNone},
               {NM_DEVICE_STATE_FAILED, NM_DEVICE_STATE_REASON_NO_SECRETS}},
              13),
       JoinState::kFailed, JoinFailure::kAuthenticationRefused, 13},
      {"shared-key challenge failed",
       Follow(true,
              {{NM_DEVICE_STATE_CONFIG, kNone},
               {NM_DEVICE_STATE_FAILED, NM_DEVICE_STATE_REASON_NO_SECRETS}},
              15),
       JoinState::kFailed, JoinFailure::kWrongKey, 15},
      {"ended by the user while joining",
       Follow(true, {{NM_DEVICE_STATE_CONFIG, kNone},
                     {NM_DEVICE_STATE_DEACTIVATING, NM_DEVICE_STATE_REASON_USER_REQUESTED},
                     {NM_DEVICE_STATE_DISCONNECTED, NM_DEVICE_STATE_REASON_USER_REQUESTED}}),
       JoinState::kJoining, JoinFailure::kUnknown, 0},
      {"joined, then lost",
       Follow(false,
              {{NM_DEVICE_STATE_PREPARE, kNone},
               {NM_DEVICE_STATE_ACTIVATED, kNone},
               {NM_DEVICE_STATE_DEACTIVATING, NM_DEVICE_STATE_REASON_SUPPLICANT_DISCONNECT},
               {NM_DEVICE_STATE_DISCONNECTED, NM_DEVICE_STATE_REASON_SUPPLICANT_DISCONNECT}}),
       JoinState::kFailed, JoinFailure::kUnknown, 0},
      {"joined, then left by this service",
       Follow(false, {{NM_DEVICE_STATE_PREPARE, kNone},
                      {NM_DEVICE_STATE_ACTIVATED, kNone},
                      {NM_DEVICE_STATE_DEACTIVATING, NM_DEVICE_STATE_REASON_USER_REQUESTED},
                      {NM_DEVICE_STATE_DISCONNECTED, NM_DEVICE_STATE_REASON_USER_REQUESTED}}),
       JoinState::kJoined, JoinFailure::kUnknown, 0},
  };
  // detail carries the access point's status only when a refused authentication decided the
  // result, and is 0 in every other case.
  for (const Case& c : cases) {
    EXPECT_EQ(c.result.state, c.state) << c.what;
    EXPECT_EQ(c.result.reason, c.reason) << c.what;
    EXPECT_EQ(c.result.detail, c.detail) << c.what;
  }
}

TEST(NetworkManagerJoin, aRefusedAuthenticationFailsTheJoinAtOnceUnlessTheDeviceLinksAfterAll) {
  JoinWatch watch;
  watch.Started(true);
  watch.DeviceStateChanged(NM_DEVICE_STATE_CONFIG, NM_DEVICE_STATE_REASON_NONE);
  // A refusal during CONFIG fails the join at once, with the status 13 kept as its detail.
  watch.AuthenticationRefused(13);
  EXPECT_EQ(watch.Result().state, JoinState::kFailed);
  EXPECT_EQ(watch.Result().reason, JoinFailure::kAuthenticationRefused);
  EXPECT_EQ(watch.Result().detail, 13u);
  // A later IP_CONFIG overrides the refusal, since the device linked after all.
  watch.DeviceStateChanged(NM_DEVICE_STATE_IP_CONFIG, NM_DEVICE_STATE_REASON_NONE);
  EXPECT_EQ(watch.Result().state, JoinState::kJoined);
  // Refusals outside a join are someone else's.
  watch.AuthenticationRefused(13);
  EXPECT_EQ(watch.Result().state, JoinState::kJoined);
}

TEST(NetworkManagerJoin, aLinkThisServiceEndsIsNoFailedJoin) {
  JoinWatch watch;
  watch.Started(false);
  watch.DeviceStateChanged(NM_DEVICE_STATE_PREPARE, NM_DEVICE_STATE_REASON_NONE);
  watch.DeviceStateChanged(NM_DEVICE_STATE_ACTIVATED, NM_DEVICE_STATE_REASON_NONE);
  // Left marks the end of the link as this service's own doing, so the UNAVAILABLE that follows
  // keeps the result joined.
  watch.Left();  // the radio switched off
  watch.DeviceStateChanged(NM_DEVICE_STATE_UNAVAILABLE, NM_DEVICE_STATE_REASON_NONE);
  EXPECT_EQ(watch.Result().state, JoinState::kJoined);
}

TEST(NetworkManagerJoin, aRefusalIsReportedAtOnceAndAStartClearsIt) {
  JoinWatch watch;
  // Before any start or refusal the result is kNone.
  EXPECT_EQ(watch.Result().state, JoinState::kNone);
  // Refused fails the join without any device state; the Started that follows clears it back to
  // joining.
  watch.Refused(JoinFailure::kSecurityUnsupported);
  EXPECT_EQ(watch.Result().state, JoinState::kFailed);
  EXPECT_EQ(watch.Result().reason, JoinFailure::kSecurityUnsupported);
  watch.Started(false);
  EXPECT_EQ(watch.Result().state, JoinState::kJoining);
}

// An authentication frame from the access point: header, algorithm, sequence, status.
std::vector<uint8_t> AuthenticationFrame(uint16_t algorithm, uint16_t sequence, uint16_t status) {
  // A 24-byte header, all zeros except the first frame-control byte, then the three fields low
  // byte first: status 13 ends the frame with 0x0D and 0x00 at bytes 28 and 29.
  std::vector<uint8_t> frame(24, 0);
  frame[0] = 0xB0;
  for (uint16_t field : {algorithm, sequence, status}) {
    frame.push_back(static_cast<uint8_t>(field & 0xFF));
    frame.push_back(static_cast<uint8_t>(field >> 8));
  }
  return frame;
}

TEST(NetworkManagerJoin, authenticationFramesGiveTheAccessPointsStatus) {
  using service::networkmanager::AuthenticationStatus;
  EXPECT_EQ(AuthenticationStatus(AuthenticationFrame(0, 2, 13)), 13);  // algorithm not supported
  EXPECT_EQ(AuthenticationStatus(AuthenticationFrame(1, 4, 15)), 15);  // challenge failed
  EXPECT_EQ(AuthenticationStatus(AuthenticationFrame(0, 2, 0)), 0);
  // Dropping the last byte leaves 29 bytes, one short of the full status field, so no status is
  // read.
  std::vector<uint8_t> cut = AuthenticationFrame(0, 2, 13);
  cut.pop_back();
  EXPECT_EQ(AuthenticationStatus(cut), std::nullopt);
  // Only the authentication frame kind is parsed; the same bytes with another first byte give no
  // status.
  std::vector<uint8_t> association = AuthenticationFrame(0, 2, 13);
  association[0] = 0x10;  // an association response
  EXPECT_EQ(AuthenticationStatus(association), std::nullopt);
  // An empty frame gives no status.
  EXPECT_EQ(AuthenticationStatus({}), std::nullopt);
}

}  // namespace
