// SPDX-License-Identifier: GPL-3.0-or-later
#include "survey/ElementWalk.h"

#include <cstdio>

#include "driver/DriverRecords.h"
#include "driver/state/GlobalState.h"
#include "engine/WirelessTables.h"
#include "survey/RsnElement.h"

namespace {

constexpr uint8_t kVendorSpecificId = 221;
// Shortest vendor-specific element that is examined: OUI + type, version, group suite,
// pairwise count and one pairwise suite.
constexpr std::size_t kShortestExaminedElement = 16;
constexpr uint8_t kWpaOuiType[4] = {0x00, 0x50, 0xF2, 0x01};
constexpr uint8_t kWpaOui[3] = {0x00, 0x50, 0xF2};

enum class WalkForm { Full, EncryptionOnly };

bool HasPrefix(std::span<const uint8_t> bytes, std::size_t at, std::span<const uint8_t> prefix) {
  if (at + prefix.size() > bytes.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (bytes[at + i] != prefix[i]) return false;
  }
  return true;
}

void ApplyGroupCipher(uint8_t type, std::string& encryption) {
  switch (type) {
    case 2:
      encryption = "TKIP";
      break;
    case 3:
      encryption = "AES-WRAP";
      break;
    case 4:
      encryption = "AES-CCMP";
      break;
    default:
      break;  // WEP-40, WEP-104 and unknown suites keep the text taken from Privacy
  }
}

// Reads the first key-management suite behind `pairwiseCount` pairwise suites.
void ApplyKeyManagement(std::span<const uint8_t> data, uint32_t infrastructureMode,
                        std::string& authentication) {
  const std::size_t pairwiseCount = data[10] + 256u * data[11];
  const std::size_t keyManagementAt = 12 + 4 * pairwiseCount;
  if (data.size() < keyManagementAt + 6) return;
  const unsigned keyManagementCount = data[keyManagementAt] + 256u * data[keyManagementAt + 1];
  if (keyManagementCount == 0 || !HasPrefix(data, keyManagementAt + 2, kWpaOui)) return;
  switch (data[keyManagementAt + 5]) {
    case 1:
      authentication = strAryAuthentication[Ndis802_11AuthModeWPA];
      break;
    case 0:
    case 2:
      authentication =
          strAryAuthentication[infrastructureMode != Ndis802_11IBSS ? Ndis802_11AuthModeWPAPSK
                                                                    : Ndis802_11AuthModeWPANone];
      break;
    default:
      break;
  }
}

void TraceEncryption(const std::string& encryption) {
  if (__DEBUG__) {
    std::fprintf(stderr,
                 "**** SiteSurveyPageController -  RefreshAPList --> strEncryption = %s ****\n",
                 encryption.c_str());
  }
}

void TraceAuthentication(const std::string& authentication) {
  if (__DEBUG__) {
    std::fprintf(stderr,
                 "**** SiteSurveyPageController -  RefreshAPList --> strAuthentication = %s "
                 "****\n",
                 authentication.c_str());
  }
}

bool CarriesElements(const EntryElements& entry) {
  return entry.entryLength > kBssidExNoIeLength && entry.ies.size() > kFixedIeSize;
}

// The WPA element walk. Returns true when it met a WPA element (00 50 F2 01), whatever
// that element held: such an entry is described by its WPA element alone.
bool Walk(const EntryElements& entry, WalkForm form, std::string& authentication,
          std::string& encryption) {
  const std::span<const uint8_t> ies = entry.ies;
  if (!CarriesElements(entry)) return false;
  bool metWpaElement = false;

  std::size_t offset = kFixedIeSize;
  while (ies.size() > offset + 3) {
    const uint8_t id = ies[offset];
    const std::size_t length = ies[offset + 1];
    // An element that claims more bytes than the IE area holds ends the walk.
    if (offset + 2 + length > ies.size()) return metWpaElement;

    if (id == kVendorSpecificId && length >= kShortestExaminedElement) {
      const std::span<const uint8_t> data = ies.subspan(offset + 2, length);
      if (!HasPrefix(data, 0, kWpaOuiType)) return metWpaElement;
      metWpaElement = true;
      if (!HasPrefix(data, 6, kWpaOui)) return metWpaElement;
      ApplyGroupCipher(data[9], encryption);
      TraceEncryption(encryption);
      if (form == WalkForm::Full) {
        ApplyKeyManagement(data, entry.infrastructureMode, authentication);
        TraceAuthentication(authentication);
        return metWpaElement;
      }
    }

    offset += length + 2;
    // An element of Length 0 ends the list of elements.
    if (offset + 1 < ies.size() && ies[offset + 1] == 0) return metWpaElement;
  }
  return metWpaElement;
}

// The encryption text of an RSN element: its pairwise suites, CCMP before TKIP, as the
// adapter would choose. Other suites keep the text taken from Privacy.
void ApplyRsnCipher(const RsnSummary& rsn, std::string& encryption) {
  if (rsn.pairwiseCcmp) {
    encryption = kEncryptionAes;
  } else if (rsn.pairwiseTkip) {
    encryption = strAryEncryption[Ndis802_11Encryption2Enabled];
  }
}

// The authentication text of an RSN element. A pre-shared key is what the adapter can
// join, so it wins over the other suites listed beside it; an element that offers none of
// pre-shared key, 802.1X or SAE is shown as "WPA2" and refused like 802.1X.
std::string RsnAuthentication(const RsnSummary& rsn) {
  if (rsn.keyManagementPsk) return strAryAuthentication[Ndis802_11AuthModeWPA2PSK];
  if (rsn.keyManagement8021X) return strAryAuthentication[Ndis802_11AuthModeWPA2];
  if (rsn.keyManagementSae) return kAuthenticationWpa3Sae;
  return strAryAuthentication[Ndis802_11AuthModeWPA2];
}

// An entry without a WPA element is described by its RSN element, when it has a sound one.
std::optional<RsnSummary> RsnOfEntryWithoutWpa(const EntryElements& entry) {
  if (!CarriesElements(entry)) return std::nullopt;
  return FindRsnElement(entry.ies);
}

}  // namespace

void WalkElementsFull(const EntryElements& entry, std::string& authentication,
                      std::string& encryption) {
  if (Walk(entry, WalkForm::Full, authentication, encryption)) return;
  if (const std::optional<RsnSummary> rsn = RsnOfEntryWithoutWpa(entry)) {
    ApplyRsnCipher(*rsn, encryption);
    TraceEncryption(encryption);
    authentication = RsnAuthentication(*rsn);
    TraceAuthentication(authentication);
  }
}

void WalkElementsEncryptionOnly(const EntryElements& entry, std::string& encryption) {
  std::string unusedAuthentication;
  if (Walk(entry, WalkForm::EncryptionOnly, unusedAuthentication, encryption)) return;
  if (const std::optional<RsnSummary> rsn = RsnOfEntryWithoutWpa(entry)) {
    ApplyRsnCipher(*rsn, encryption);
    TraceEncryption(encryption);
  }
}

WpaKind WpaKindFromAuthentication(const std::string& authentication) {
  const struct {
    const char* text;
    WpaKind kind;
  } kKinds[] = {
      {strAryAuthentication[Ndis802_11AuthModeWPA], WpaKind::Wpa8021X},
      {strAryAuthentication[Ndis802_11AuthModeWPAPSK], WpaKind::WpaPsk},
      {strAryAuthentication[Ndis802_11AuthModeWPANone], WpaKind::WpaNone},
      {strAryAuthentication[Ndis802_11AuthModeWPA2], WpaKind::Wpa2},
      {strAryAuthentication[Ndis802_11AuthModeWPA2PSK], WpaKind::Wpa2Psk},
      {kAuthenticationWpa3Sae, WpaKind::Wpa3Sae},
  };
  for (const auto& k : kKinds) {
    if (authentication == k.text) return k.kind;
  }
  return WpaKind::None;
}

WpaKind WpaKindOfEntry(const EntryElements& entry) {
  std::string authentication = kAuthenticationUnknown;
  std::string encryption;
  WalkElementsFull(entry, authentication, encryption);
  return WpaKindFromAuthentication(authentication);
}
