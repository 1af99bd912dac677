// SPDX-License-Identifier: GPL-3.0-or-later
// The walk over one scan entry's information elements that finds the WPA element and reads
// its group cipher and key management; an entry without a WPA element is described by its
// RSN element instead. Shared by the survey table, the connect request and add-profile. The walk
// only reads the bytes it is given; callers pass the entry's IE area already cut to the bytes that
// really belong to the entry.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// What the walk needs of one scan entry.
struct EntryElements {
  uint32_t entryLength = 0;         // the entry's Length field
  uint32_t infrastructureMode = 0;  // 0 ad hoc, 1 infrastructure, 2 automatic
  // The IE area: 12 bytes of fixed beacon fields, then the elements. Never longer than
  // the bytes that the entry and the scan-list buffer really hold.
  std::span<const uint8_t> ies;
};

// WPA kind of an entry, as the connect and add-profile flows tell networks apart.
enum class WpaKind : unsigned {
  None = 0,      // no usable WPA or RSN element ("Unknown")
  Wpa8021X = 1,  // key management 1: "WPA"
  WpaPsk = 2,    // key management 0 or 2 in an infrastructure or automatic network
  WpaNone = 3,   // key management 0 or 2 in an ad hoc network
  // RSN element and no WPA element:
  Wpa2 = 4,     // 802.1X, or no key management the adapter knows: "WPA2"
  Wpa2Psk = 5,  // a pre-shared key among the key-management suites: "WPA2-PSK"
  Wpa3Sae = 6,  // SAE and neither pre-shared key nor 802.1X: "WPA3-SAE"
};

inline constexpr const char* kAuthenticationUnknown = "Unknown";
inline constexpr const char* kAuthenticationWpa3Sae = "WPA3-SAE";
// The encryption text of an RSN network with CCMP; WPA elements name their ciphers in full.
inline constexpr const char* kEncryptionAes = "AES";

// Full form: sets `authentication` and `encryption` from the first vendor-specific element
// of 16 bytes or more and ends after it. Values it does not recognise leave the texts.
// When the walk met no WPA element, a sound RSN element sets both texts: "WPA2-PSK",
// "WPA2" or "WPA3-SAE" from its key management, "AES" or "TKIP" from its pairwise suites.
void WalkElementsFull(const EntryElements& entry, std::string& authentication,
                      std::string& encryption);

// Encryption-only form: sets `encryption` from every WPA element it meets and goes on
// after each, so a later WPA element overrides an earlier one; any other vendor-specific
// element of 16 bytes or more ends it. Without a WPA element, the RSN element's pairwise
// suites set it as in the full form.
void WalkElementsEncryptionOnly(const EntryElements& entry, std::string& encryption);

// The WPA kind that the full walk finds for the entry (the core of IsItemWPA).
WpaKind WpaKindOfEntry(const EntryElements& entry);

// Maps an authentication text of the full walk to its WPA kind.
WpaKind WpaKindFromAuthentication(const std::string& authentication);
