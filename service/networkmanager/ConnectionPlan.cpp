// SPDX-License-Identifier: GPL-3.0-or-later
#include "networkmanager/ConnectionPlan.h"

#include "driver/DriverRecords.h"
#include "networkmanager/ApElements.h"
#include "supplicant/ReplyText.h"

namespace service::networkmanager {
namespace {

// The NDIS authentication modes beyond WPA-None that travel in the same records.
constexpr uint32_t kAuthModeWpa2 = 6;
constexpr uint32_t kAuthModeWpa2Psk = 7;

std::optional<JoinFailure> PlanWep(const JoinSettings& s, ConnectionPlan& plan) {
  const bool shared = s.authenticationMode == Ndis802_11AuthModeShared;
  if (s.wepStatus != Ndis802_11WEPEnabled) {
    // Shared-key authentication needs a key; open without WEP is an open network.
    return shared ? std::optional(JoinFailure::kUnknown) : std::nullopt;
  }
  if (s.transmitSlot < 0 || s.transmitSlot > 3 || s.wepKeys[s.transmitSlot].empty()) {
    return JoinFailure::kUnknown;
  }
  plan.security = Security::kWep;
  plan.wepSharedKey = shared;
  plan.wepTxKeyIndex = static_cast<uint32_t>(s.transmitSlot);
  for (size_t slot = 0; slot < s.wepKeys.size(); ++slot) {
    const std::vector<uint8_t>& key = s.wepKeys[slot];
    if (key.size() == 5 || key.size() == 13)
      plan.wepKeysHex[slot] = supplicant::EncodeHex(key.data(), key.size());
  }
  return std::nullopt;
}

std::optional<JoinFailure> PlanWpaPsk(const JoinSettings& s, ConnectionPlan& plan) {
  if (!s.pairwiseMasterKey) return JoinFailure::kWrongKey;
  const bool aes = s.wepStatus == Ndis802_11Encryption3Enabled;
  if (!aes && s.wepStatus != Ndis802_11Encryption2Enabled) return JoinFailure::kUnknown;
  plan.security = Security::kWpaPsk;
  plan.rsn = s.authenticationMode == kAuthModeWpa2Psk;
  plan.ccmp = aes;
  // NetworkManager takes 64 hexadecimal digits as the key itself, as wpa_supplicant does.
  plan.pskHex = supplicant::EncodeHex(s.pairwiseMasterKey->data(), s.pairwiseMasterKey->size());
  return std::nullopt;
}

}  // namespace

bool CanAuthenticate(uint32_t mode) {
  return mode != Ndis802_11AuthModeWPA && mode != kAuthModeWpa2 &&
         mode != Ndis802_11AuthModeWPANone;
}

ConnectionPlan BuildConnectionPlan(const JoinSettings& s, const JoinTarget& target) {
  ConnectionPlan plan;
  if (!CanAuthenticate(s.authenticationMode)) {
    plan.refusal = JoinFailure::kSecurityUnsupported;
    return plan;
  }
  // NetworkManager's wireless setting needs the name; a BSSID the scan list does not name
  // cannot be joined.
  if (target.ssid.empty()) {
    plan.refusal = JoinFailure::kNetworkNotFound;
    return plan;
  }
  plan.ssid = target.ssid.substr(0, 32);
  plan.bssid = target.bssid;
  plan.adhoc = s.infrastructureMode == Ndis802_11IBSS;
  if (plan.adhoc) {
    plan.channel = s.adhocFrequencyKhz % 1000 == 0 ? ChannelOfMhz(s.adhocFrequencyKhz / 1000) : 0;
    if (plan.channel == 0) {
      plan.refusal = JoinFailure::kUnknown;  // only the 2.4 GHz channels of the adapter
      return plan;
    }
  } else {
    plan.hidden = target.hidden;
  }
  const bool psk =
      s.authenticationMode == Ndis802_11AuthModeWPAPSK || s.authenticationMode == kAuthModeWpa2Psk;
  if (std::optional<JoinFailure> refusal = psk ? PlanWpaPsk(s, plan) : PlanWep(s, plan)) {
    ConnectionPlan refused;
    refused.refusal = refusal;
    return refused;
  }
  return plan;
}

}  // namespace service::networkmanager
