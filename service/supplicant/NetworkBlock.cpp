// SPDX-License-Identifier: GPL-3.0-or-later
#include "supplicant/NetworkBlock.h"

#include "driver/DriverRecords.h"
#include "supplicant/ReplyText.h"

namespace service::supplicant {
namespace {

// The NDIS authentication modes beyond WPA-None that travel in the same records.
constexpr uint32_t kAuthModeWpa2 = 6;
constexpr uint32_t kAuthModeWpa2Psk = 7;

std::string QuotedHex(const std::string& text) {
  // Unquoted hexadecimal is wpa_supplicant's form for any byte string, so no quoting rules
  // apply to names with quotes or control characters in them.
  return EncodeHex(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

std::optional<JoinFailure> AddWep(const JoinSettings& s, NetworkBlock& block) {
  const char* authAlg = s.authenticationMode == Ndis802_11AuthModeShared       ? "SHARED"
                        : s.authenticationMode == Ndis802_11AuthModeAutoSwitch ? "OPEN SHARED"
                                                                               : "OPEN";
  block.fields.emplace_back("key_mgmt", "NONE");
  block.fields.emplace_back("auth_alg", authAlg);
  if (s.wepStatus != Ndis802_11WEPEnabled) {
    // Shared-key authentication needs a key; open without WEP is an open network.
    if (s.authenticationMode == Ndis802_11AuthModeShared) return JoinFailure::kUnknown;
    return std::nullopt;
  }
  if (s.transmitSlot < 0 || s.wepKeys[s.transmitSlot].empty()) return JoinFailure::kUnknown;
  for (size_t slot = 0; slot < s.wepKeys.size(); ++slot) {
    const auto& key = s.wepKeys[slot];
    if (key.empty()) continue;
    block.fields.emplace_back("wep_key" + std::to_string(slot), EncodeHex(key.data(), key.size()));
  }
  block.fields.emplace_back("wep_tx_keyidx", std::to_string(s.transmitSlot));
  return std::nullopt;
}

std::optional<JoinFailure> AddWpaPsk(const JoinSettings& s, NetworkBlock& block) {
  if (!s.pairwiseMasterKey) return JoinFailure::kWrongKey;
  const bool aes = s.wepStatus == Ndis802_11Encryption3Enabled;
  if (!aes && s.wepStatus != Ndis802_11Encryption2Enabled) return JoinFailure::kUnknown;
  block.fields.emplace_back("key_mgmt", "WPA-PSK");
  block.fields.emplace_back("proto", s.authenticationMode == kAuthModeWpa2Psk ? "RSN" : "WPA");
  block.fields.emplace_back("pairwise", aes ? "CCMP" : "TKIP");
  // Networks with AES pairwise keys often keep a TKIP group key for older stations.
  block.fields.emplace_back("group", aes ? "CCMP TKIP" : "TKIP");
  block.fields.emplace_back("psk",
                            EncodeHex(s.pairwiseMasterKey->data(), s.pairwiseMasterKey->size()));
  return std::nullopt;
}

}  // namespace

bool IsSecretField(const std::string& field) {
  return field == "psk" || (field.starts_with("wep_key") && field != "wep_tx_keyidx");
}

NetworkBlock BuildNetworkBlock(const JoinSettings& s, const JoinTarget& target) {
  NetworkBlock block;
  switch (s.authenticationMode) {
    case Ndis802_11AuthModeWPA:
    case kAuthModeWpa2:
    case Ndis802_11AuthModeWPANone:
      // 802.1X needs credentials the utility never sends; current wpa_supplicant has no
      // WPA-None at all.
      block.refusal = JoinFailure::kSecurityUnsupported;
      return block;
    default:
      break;
  }
  if (target.ssid.empty() && !target.bssid) {
    block.refusal = JoinFailure::kNetworkNotFound;
    return block;
  }
  if (!target.ssid.empty()) block.fields.emplace_back("ssid", QuotedHex(target.ssid));
  if (target.bssid) block.fields.emplace_back("bssid", FormatMac(*target.bssid));
  const bool adhoc = s.infrastructureMode == Ndis802_11IBSS;
  if (adhoc) {
    block.fields.emplace_back("mode", "1");
    block.fields.emplace_back("frequency", std::to_string(s.adhocFrequencyKhz / 1000));
  } else if (target.hidden) {
    block.fields.emplace_back("scan_ssid", "1");
  }
  const bool psk =
      s.authenticationMode == Ndis802_11AuthModeWPAPSK || s.authenticationMode == kAuthModeWpa2Psk;
  std::optional<JoinFailure> refusal = psk ? AddWpaPsk(s, block) : AddWep(s, block);
  if (refusal) {
    block.fields.clear();
    block.refusal = refusal;
  }
  return block;
}

}  // namespace service::supplicant
