// SPDX-License-Identifier: GPL-3.0-or-later
#include "survey/ConnectRequest.h"

#include <algorithm>
#include <cstring>

#include "engine/WpaKeyText.h"

namespace {

constexpr int32_t kLongPreamble = 2;
constexpr uint32_t kRtsThresholdOff = 2347;

// The settings every connect request starts from: an open network at full power.
void SetDefaults(PROFILE_DATA& r, const ConnectTarget& target) {
  // Each field that a security choice does not set keeps these values, so a null `security` or an
  // Open choice with no encryption yields an open network.
  r.NetworkType = static_cast<int32_t>(target.infrastructureMode);
  r.PreambleType = kLongPreamble;
  r.RtsThreshold = kRtsThresholdOff;
  r.FragThreshold = 0;
  r.AuthMode = Ndis802_11AuthModeOpen;
  r.WepStatus = Ndis802_11WEPDisabled;
  r.TxPowerIndex = 0;
  r.PowerMode = Ndis802_11PowerModeCAM;
  r.bDisassociateFirst = 1;
}

// The name the passphrase is hashed with: the one the network is joined by.
bool SetWpaKey(ProfileRecord& record, const ConnectTarget& target, const std::string& keyText) {
  // The derived key is 32 bytes; a text that yields no key makes BuildConnectRecord return null.
  uint8_t pmk[32] = {};
  if (!WpaKeyFromText(keyText, target.ssid.Ssid, target.ssid.SsidLength, pmk)) return false;
  record.SetWpaKey(pmk);
  return true;
}

void SetWepKeys(ProfileRecord& record, const SecuritySettings& security) {
  for (int slot = 0; slot < 4; ++slot) {
    // Lengths above 13 are cut to 13 bytes (KeyLen 14 sends 13), and a slot of length 0 sets no
    // key.
    const uint32_t length = std::min<uint32_t>(security.KeyLen[slot], kMaxWepKeyLength);
    if (length == 0) continue;
    // Only the slot at SelKeyIndex is marked as the transmit key.
    record.SetWepKey(slot, security.KeyMaterial[slot], length, slot == security.SelKeyIndex);
  }
}

void SetAssociation(PROFILE_DATA& r, const ConnectTarget& target) {
  // Only one of Ssid and Bssid is filled in, and bUseBssid says which one.
  if (target.infrastructureMode == Ndis802_11IBSS || target.hidden) {
    r.bUseBssid = 0;
    r.Ssid = target.ssid;
  } else {
    r.bUseBssid = 1;
    std::memcpy(r.Bssid, target.bssid, sizeof r.Bssid);
  }
}

}  // namespace

std::unique_ptr<ProfileRecord> BuildConnectRecord(const ConnectTarget& target,
                                                  const SecuritySettings* security) {
  auto record = std::make_unique<ProfileRecord>();
  PROFILE_DATA& r = record->data();
  SetDefaults(r, target);

  if (security != nullptr) {
    // Positions 2 and 3 are the WPA entries; the key is derived before any mode is chosen, so when
    // derivation fails the record is dropped and null is returned.
    if (security->AuthenType >= kAuthenItemWpa) {
      if (!SetWpaKey(*record, target, security->WPAPSK)) return nullptr;
      if (security->AuthenType == kAuthenItemWpa2Psk) {
        r.AuthMode = Ndis802_11AuthModeWPA2PSK;
      } else {
        // The plain WPA entry becomes WPA-PSK only in infrastructure mode; ad hoc and automatic
        // both get WPA-NONE.
        r.AuthMode = target.infrastructureMode == Ndis802_11Infrastructure
                         ? Ndis802_11AuthModeWPAPSK
                         : Ndis802_11AuthModeWPANone;
      }
      // EncryType 0 selects TKIP and any other value selects AES.
      r.WepStatus = security->EncryType == kEncryItemTkip ? Ndis802_11Encryption2Enabled
                                                          : Ndis802_11Encryption3Enabled;
    } else if (security->AuthenType == kAuthenItemShared || security->EncryType == kEncryItemWep) {
      // List positions 0 and 1 are stored as the AuthMode value itself.
      r.AuthMode = security->AuthenType;
      // Shared with EncryType 0 leaves WEP disabled but still stores the keys.
      r.WepStatus = security->EncryType != 0 ? Ndis802_11WEPEnabled : Ndis802_11WEPDisabled;
      SetWepKeys(*record, *security);
    }
  }

  SetAssociation(r, target);
  return record;
}
