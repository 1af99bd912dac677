// SPDX-License-Identifier: GPL-3.0-or-later
#include "networkmanager/ApElements.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include <libnm/nm-dbus-interface.h>

#include "ElementIds.h"

namespace service::networkmanager {
namespace {

constexpr size_t kMaxSsidLength = 32;
// Above this NetworkManager's MaxBitrate is no longer an 802.11b network's.
constexpr uint32_t kHighestDsssKbps = 11000;

// Cipher suite types, the same numbers under 00 50 F2 (WPA) and 00 0F AC (RSN).
constexpr uint8_t kCipherWep40 = 1;
constexpr uint8_t kCipherTkip = 2;
constexpr uint8_t kCipherCcmp = 4;
constexpr uint8_t kCipherWep104 = 5;
// Key-management suite types.
constexpr uint8_t kAkmNone = 0;  // WPA-None in a WPA element; unknown in an RSN element
constexpr uint8_t kAkm8021X = 1;
constexpr uint8_t kAkmPsk = 2;
constexpr uint8_t kAkmSae = 8;
constexpr uint8_t kAkmSuiteB192 = 12;
constexpr uint8_t kAkmOwe = 18;

constexpr uint8_t kOuiWpa[3] = {0x00, 0x50, 0xF2};
constexpr uint8_t kOuiRsn[3] = {0x00, 0x0F, 0xAC};

struct FlagSuite {
  uint32_t flag;
  uint8_t suite;
};

// The pairwise suites in the order access points list them, strongest first.
constexpr FlagSuite kPairwise[] = {
    {NM_802_11_AP_SEC_PAIR_CCMP, kCipherCcmp},
    {NM_802_11_AP_SEC_PAIR_TKIP, kCipherTkip},
    {NM_802_11_AP_SEC_PAIR_WEP104, kCipherWep104},
    {NM_802_11_AP_SEC_PAIR_WEP40, kCipherWep40},
};
// A network has one group suite; should the flags name more, the weakest is the one every
// station must be able to use.
constexpr FlagSuite kGroup[] = {
    {NM_802_11_AP_SEC_GROUP_WEP40, kCipherWep40},
    {NM_802_11_AP_SEC_GROUP_WEP104, kCipherWep104},
    {NM_802_11_AP_SEC_GROUP_TKIP, kCipherTkip},
    {NM_802_11_AP_SEC_GROUP_CCMP, kCipherCcmp},
};
constexpr FlagSuite kWpaKeyManagement[] = {
    {NM_802_11_AP_SEC_KEY_MGMT_802_1X, kAkm8021X},
    {NM_802_11_AP_SEC_KEY_MGMT_PSK, kAkmPsk},
};
constexpr FlagSuite kRsnKeyManagement[] = {
    {NM_802_11_AP_SEC_KEY_MGMT_802_1X, kAkm8021X},
    {NM_802_11_AP_SEC_KEY_MGMT_PSK, kAkmPsk},
    {NM_802_11_AP_SEC_KEY_MGMT_SAE, kAkmSae},
    {NM_802_11_AP_SEC_KEY_MGMT_EAP_SUITE_B_192, kAkmSuiteB192},
    {NM_802_11_AP_SEC_KEY_MGMT_OWE, kAkmOwe},
};

constexpr uint32_t kCipherFlags = NM_802_11_AP_SEC_PAIR_WEP40 | NM_802_11_AP_SEC_PAIR_WEP104 |
                                  NM_802_11_AP_SEC_PAIR_TKIP | NM_802_11_AP_SEC_PAIR_CCMP |
                                  NM_802_11_AP_SEC_GROUP_WEP40 | NM_802_11_AP_SEC_GROUP_WEP104 |
                                  NM_802_11_AP_SEC_GROUP_TKIP | NM_802_11_AP_SEC_GROUP_CCMP;

template <size_t N>
std::vector<uint8_t> SuitesOf(uint32_t flags, const FlagSuite (&table)[N]) {
  std::vector<uint8_t> suites;
  for (const FlagSuite& entry : table) {
    if ((flags & entry.flag) != 0) suites.push_back(entry.suite);
  }
  return suites;
}

void PutElement(std::vector<uint8_t>& out, uint8_t id, const std::vector<uint8_t>& data) {
  out.push_back(id);
  out.push_back(static_cast<uint8_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
}

void PutSuiteList(std::vector<uint8_t>& out, const uint8_t (&oui)[3],
                  const std::vector<uint8_t>& suites) {
  out.push_back(static_cast<uint8_t>(suites.size()));
  out.push_back(0);
  for (uint8_t suite : suites) {
    out.insert(out.end(), oui, oui + 3);
    out.push_back(suite);
  }
}

// Version 1, the group suite, the pairwise suites and the key-management suites: the body
// that the RSN element and the WPA element share after their own headers.
std::vector<uint8_t> SecurityBody(uint32_t flags, const uint8_t (&oui)[3],
                                  std::vector<uint8_t> keyManagement) {
  std::vector<uint8_t> group = SuitesOf(flags, kGroup);
  std::vector<uint8_t> pairwise = SuitesOf(flags, kPairwise);
  if (group.empty()) group = {pairwise.front()};
  if (pairwise.empty()) pairwise = {group.front()};
  if (keyManagement.empty()) keyManagement = {kAkmNone};
  std::vector<uint8_t> body = {0x01, 0x00, oui[0], oui[1], oui[2]};
  body.push_back(group.front());
  PutSuiteList(body, oui, pairwise);
  PutSuiteList(body, oui, keyManagement);
  return body;
}

bool NamesSecurity(uint32_t flags) {
  return flags != NM_802_11_AP_SEC_NONE;
}

bool HasCipher(uint32_t flags) {
  return (flags & kCipherFlags) != 0;
}

}  // namespace

std::vector<uint8_t> RsnElement(uint32_t flags) {
  if (!NamesSecurity(flags)) return {};
  // Without a cipher (an OWE or SAE network NetworkManager describes by key management
  // alone) the element still needs one: CCMP is what those networks use.
  if (!HasCipher(flags)) flags |= NM_802_11_AP_SEC_PAIR_CCMP | NM_802_11_AP_SEC_GROUP_CCMP;
  std::vector<uint8_t> body = SecurityBody(flags, kOuiRsn, SuitesOf(flags, kRsnKeyManagement));
  body.push_back(0x00);  // RSN capabilities: none
  body.push_back(0x00);
  std::vector<uint8_t> element;
  PutElement(element, kElementRsn, body);
  return element;
}

std::vector<uint8_t> WpaElement(uint32_t flags) {
  if (!NamesSecurity(flags)) return {};
  if (!HasCipher(flags)) flags |= NM_802_11_AP_SEC_PAIR_TKIP | NM_802_11_AP_SEC_GROUP_TKIP;
  // A WPA element with no key management NetworkManager names is WPA-None's (an ad hoc
  // network's), the one suite it has no flag for.
  std::vector<uint8_t> body = {kOuiWpa[0], kOuiWpa[1], kOuiWpa[2], 0x01};
  const std::vector<uint8_t> rest =
      SecurityBody(flags, kOuiWpa, SuitesOf(flags, kWpaKeyManagement));
  body.insert(body.end(), rest.begin(), rest.end());
  std::vector<uint8_t> element;
  PutElement(element, kElementVendor, body);
  return element;
}

std::vector<uint8_t> SynthesizeElements(const AccessPointFacts& ap) {
  std::vector<uint8_t> ies;
  const std::string ssid = ap.ssid.substr(0, kMaxSsidLength);
  PutElement(ies, kElementSsid, std::vector<uint8_t>(ssid.begin(), ssid.end()));
  // 1, 2, 5.5 and 11 Mbit/s basic, as 802.11b/g access points announce them; an 802.11g
  // network adds 6, 9, 12 and 18 here and 24, 36, 48 and 54 in the extended rates.
  const bool ofdm = ap.maxBitrateKbps > kHighestDsssKbps;
  std::vector<uint8_t> rates = {0x82, 0x84, 0x8B, 0x96};
  if (ofdm) rates.insert(rates.end(), {0x0C, 0x12, 0x18, 0x24});
  PutElement(ies, kElementRates, rates);
  PutElement(ies, kElementDsParameter, {ChannelOfMhz(ap.frequencyMhz)});
  if (ap.adhoc) PutElement(ies, kElementIbssParameter, {0x00, 0x00});  // ATIM window 0
  if (ofdm) PutElement(ies, kElementExtendedRates, {0x30, 0x48, 0x60, 0x6C});
  const std::vector<uint8_t> rsn = RsnElement(ap.rsnFlags);
  ies.insert(ies.end(), rsn.begin(), rsn.end());
  const std::vector<uint8_t> wpa = WpaElement(ap.wpaFlags);
  ies.insert(ies.end(), wpa.begin(), wpa.end());
  return ies;
}

uint8_t ChannelOfMhz(uint32_t frequencyMhz) {
  for (uint32_t channel = 1; channel <= 14; ++channel) {
    if (ChannelFrequencyKhz(channel) == frequencyMhz * 1000) return static_cast<uint8_t>(channel);
  }
  return 0;
}

int32_t StrengthToDbm(uint8_t strength) {
  const int clamped = std::min<int>(strength, 100);
  return -40 - static_cast<int32_t>(std::lround((100 - clamped) * 0.6));
}

std::optional<supplicant::BssRecord> ToBssRecord(const AccessPointFacts& ap) {
  if (ChannelOfMhz(ap.frequencyMhz) == 0) return std::nullopt;
  supplicant::BssRecord bss;
  bss.bssid = ap.bssid;
  bss.frequencyMhz = ap.frequencyMhz;
  bss.capabilities = ap.adhoc ? kCapabilityIbss : kCapabilityEss;
  if ((ap.flags & NM_802_11_AP_FLAGS_PRIVACY) != 0) bss.capabilities |= kCapabilityPrivacy;
  bss.levelDbm = StrengthToDbm(ap.strength);
  bss.ies = SynthesizeElements(ap);
  return bss;
}

}  // namespace service::networkmanager
