// SPDX-License-Identifier: GPL-3.0-or-later
// The element walk on IE areas held in exactly sized buffers, so that any read past the
// area is caught by AddressSanitizer.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "survey/ElementWalk.h"
#include "survey/ScanListBuilder.h"

namespace {

using surveytest::Bytes;
using surveytest::Concat;
using surveytest::Element;
using surveytest::RsnElement;
using surveytest::RsnElementData;
using surveytest::WpaElement;

// The defaults are the texts the walk leaves alone when it finds nothing usable: "Unknown"
// authentication and "WEP" encryption for a protected entry. A case that expects them back is
// checking that the walk wrote nothing.
struct WalkOutcome {
  std::string authentication = "Unknown";
  std::string encryption = "WEP";
};

// The IE area (12 fixed bytes, then `elements`) in a buffer of exactly its size.
WalkOutcome WalkFull(const Bytes& elements, uint32_t infrastructureMode = 1) {
  // Twelve zero bytes fill the fixed part of the IE area, so the elements proper begin at offset
  // 12.
  const Bytes ies = Concat({Bytes(12, 0), elements});
  // The elements are copied into a vector of exactly the area's size. A read one byte past the
  // last element then falls outside the allocation, where AddressSanitizer reports it.
  const std::vector<uint8_t> exact(ies.begin(), ies.end());
  WalkOutcome outcome;
  // The entry length is 116 plus the area size. For the 24-byte WPA element used below, that is
  // 116 + 12 + 24 = 152.
  WalkElementsFull({static_cast<uint32_t>(116 + exact.size()), infrastructureMode, exact},
                   outcome.authentication, outcome.encryption);
  return outcome;
}

// This sets up the same area as WalkFull but runs the encryption-only form. The tests below show
// that this form reads on past the first WPA element.
std::string WalkEncryptionOnly(const Bytes& elements, uint32_t infrastructureMode = 1) {
  const Bytes ies = Concat({Bytes(12, 0), elements});
  std::string encryption = "WEP";
  const std::vector<uint8_t> exact(ies.begin(), ies.end());
  WalkElementsEncryptionOnly({static_cast<uint32_t>(116 + exact.size()), infrastructureMode, exact},
                             encryption);
  return encryption;
}

// Cut truncates a copy without rewriting the element's Length byte, so the element still claims
// its full size. For example, Cut(wpa, 12) keeps the ID, the Length and the first 10 data bytes:
// OUI, type, version and group suite.
Bytes Cut(Bytes bytes, std::size_t keep) {
  bytes.resize(keep);
  return bytes;
}

// KindOf builds the same exactly sized area and asks for the WPA kind with infrastructure mode 1.
WpaKind KindOf(const Bytes& elements) {
  const Bytes ies = Concat({Bytes(12, 0), elements});
  const std::vector<uint8_t> exact(ies.begin(), ies.end());
  return WpaKindOfEntry({static_cast<uint32_t>(116 + exact.size()), 1, exact});
}

// Each case either cuts an element short or has a Length that claims bytes past the area. The walk
// must stop at such a header, so both texts stay at their defaults. In the cases, 221 with 200
// declares 200 data bytes where only two follow, and 221 with 22 declares 22 where only three
// follow.
TEST(ElementWalk, elementsRunningPastTheAreaEndTheWalkWithoutReadingBeyondIt) {
  const Bytes wpa = WpaElement(2, {2}, {2});
  struct Case {
    const char* name;
    Bytes elements;
  };
  const Case cases[] = {
      {"WPA element cut after its group suite", Cut(wpa, 12)},
      {"WPA element cut one byte short", Cut(wpa, wpa.size() - 1)},
      {"long first element claims more than the area",
       Concat({Element(0, Bytes(8, 'x')), Bytes{221, 200, 0x00, 0x50}})},
      {"short vendor element, then a WPA header cut short",
       Concat({Element(221, Bytes(8, 0x00)), Bytes{221, 22, 0x00, 0x50, 0xF2}})},
      {"lone element ID", Bytes{221}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WalkOutcome outcome = WalkFull(c.elements);
    EXPECT_EQ(outcome.authentication, "Unknown");
    EXPECT_EQ(outcome.encryption, "WEP");
  }
}

// The same bytes are walked with three entry lengths. At 0 and 104 nothing is read and both texts
// stay as given, while 105 already finds the WPA-PSK element. The cut-off therefore lies between
// 104 and 105.
TEST(ElementWalk, entriesOf104BytesOrLessCarryNoElements) {
  const Bytes ies = Concat({Bytes(12, 0), WpaElement(2, {2}, {2})});
  for (uint32_t length : {0u, 104u}) {
    std::string authentication = "Unknown";
    std::string encryption = "Not Used";
    WalkElementsFull({length, 1, ies}, authentication, encryption);
    EXPECT_EQ(authentication, "Unknown") << length;
    EXPECT_EQ(encryption, "Not Used") << length;
  }
  std::string authentication = "Unknown";
  std::string encryption = "Not Used";
  WalkElementsFull({105, 1, ies}, authentication, encryption);
  EXPECT_EQ(authentication, "WPA-PSK");
}

// The area holds two WPA elements, TKIP first and CCMP second. The full form takes the first and
// stops, giving "TKIP". The encryption-only form keeps walking, so the later CCMP element
// overwrites the cipher with "AES-CCMP".
TEST(ElementWalk, encryptionOnlyFormGoesOnAfterTheWpaElement) {
  const Bytes tkipThenCcmp = Concat({WpaElement(2, {2}, {2}), WpaElement(4, {4}, {2})});
  EXPECT_EQ(WalkFull(tkipThenCcmp).encryption, "TKIP");
  EXPECT_EQ(WalkEncryptionOnly(tkipThenCcmp), "AES-CCMP");

  // Any other vendor element of 16 bytes or more still ends it.
  const Bytes otherVendorBetween =
      Concat({WpaElement(2, {2}, {2}), Element(221, Bytes(16, 0x11)), WpaElement(4, {4}, {2})});
  EXPECT_EQ(WalkEncryptionOnly(otherVendorBetween), "TKIP");
  // Here the 16-byte vendor element comes first, so the walk ends before it reaches the WPA
  // element and the text keeps "WEP".
  EXPECT_EQ(WalkEncryptionOnly(Concat({Element(221, Bytes(16, 0x11)), WpaElement(3, {}, {})})),
            "WEP");
}

TEST(ElementWalk, keyManagementNeedsItsWholeSuiteInsideTheElement) {
  // One pairwise suite: the key-management suite ends at data byte 21 (Length 22).
  Bytes wpa = WpaElement(2, {2}, {2});
  // Dropping the last byte leaves the key-management suite one byte short.
  Bytes noSuiteRoom = Cut(wpa, wpa.size() - 1);
  // Rewriting Length to size minus 2 (21) makes the element agree with its own bytes, so only the
  // suite's room is tested. The pairwise suite is still whole, so encryption reads TKIP while
  // authentication stays "Unknown".
  noSuiteRoom[1] = static_cast<uint8_t>(noSuiteRoom.size() - 2);
  EXPECT_EQ(WalkFull(noSuiteRoom).authentication, "Unknown");
  EXPECT_EQ(WalkFull(noSuiteRoom).encryption, "TKIP");

  // A pairwise count far beyond the element.
  Bytes hugeCount = wpa;
  // Data bytes 10 and 11 hold the pairwise count, which follows OUI, type, version and group
  // suite. Setting both to 0xFF claims 65535 four-byte suites inside a 22-byte element.
  hugeCount[2 + 10] = 0xFF;
  hugeCount[2 + 11] = 0xFF;
  EXPECT_EQ(WalkFull(hugeCount).authentication, "Unknown");

  // No key-management suite listed, or one under another organisation.
  EXPECT_EQ(WalkFull(WpaElement(2, {2}, {})).authentication, "Unknown");
  Bytes otherOui = wpa;
  // Index size minus 4 is the first OUI byte of the last suite, the key-management one. Setting it
  // to 0x01 moves that suite out of 00 50 F2.
  otherOui[otherOui.size() - 4] = 0x01;
  EXPECT_EQ(WalkFull(otherOui).authentication, "Unknown");
  // Key-management types other than 0, 1 and 2 leave the text.
  EXPECT_EQ(WalkFull(WpaElement(2, {2}, {3})).authentication, "Unknown");
  // Type 0 reads as "WPA-PSK", the same text as type 2.
  EXPECT_EQ(WalkFull(WpaElement(2, {2}, {0})).authentication, "WPA-PSK");
}

// Survey rows of protected networks (Privacy set, so "WEP" until an element says more):
// the row's texts (full form), the encryption a connect request reads (encryption-only
// form) and the WPA kind that decides the connect and add-profile flows.
TEST(ElementWalk, rsnElementDescribesEntriesWithoutAWpaElement) {
  const Bytes wpaTkip = WpaElement(2, {2}, {2});
  const Bytes rsnCcmp = RsnElement(4, {4}, {2});
  // rsnData is the RSN body without its ID and Length bytes, so the offsets passed to patched and
  // Cut count from the version field.
  const Bytes rsnData = RsnElementData(4, {4}, {2});
  auto rsnWith = [](Bytes data) { return Element(48, data); };
  Bytes wpaForeignGroup = wpaTkip;
  wpaForeignGroup[2 + 7] = 0x51;  // group suite under 00 51 F2
  auto patched = [&](std::size_t at, uint8_t value) {
    Bytes data = rsnData;
    data[at] = value;
    return Element(48, data);
  };
  struct Case {
    const char* name;
    Bytes elements;
    const char* authentication;
    const char* encryption;
    WpaKind kind;
  };
  // The damaged cases patch the RSN body at these offsets. Offset 6 is the low pairwise-count byte
  // after version (2) and group suite (4); 0xFF claims 255 suites. Offset 12 is the key-management
  // count after one pairwise suite; it is set to 2 where only one follows. Cut at 16 ends two
  // bytes into the key-management suite at 14 to 17. Cut at 2 keeps only the version.
  const Case cases[] = {
      {"WPA only", WpaElement(4, {4}, {2}), "WPA-PSK", "AES-CCMP", WpaKind::WpaPsk},
      {"RSN only, PSK with CCMP", rsnCcmp, "WPA2-PSK", "AES", WpaKind::Wpa2Psk},
      {"RSN only, PSK with TKIP", RsnElement(2, {2}, {2}), "WPA2-PSK", "TKIP", WpaKind::Wpa2Psk},
      {"RSN pairwise TKIP and CCMP", RsnElement(2, {2, 4}, {2}), "WPA2-PSK", "AES",
       WpaKind::Wpa2Psk},
      {"RSN pairwise suite unknown to the adapter", RsnElement(4, {8}, {2}), "WPA2-PSK", "WEP",
       WpaKind::Wpa2Psk},
      {"both: the WPA element decides", Concat({rsnCcmp, wpaTkip}), "WPA-PSK", "TKIP",
       WpaKind::WpaPsk},
      {"both, WPA with 802.1X", Concat({rsnCcmp, WpaElement(2, {2}, {1})}), "WPA", "TKIP",
       WpaKind::Wpa8021X},
      {"both, WPA element with a foreign group suite", Concat({rsnCcmp, wpaForeignGroup}),
       "Unknown", "WEP", WpaKind::None},
      {"RSN behind another vendor element", Concat({Element(221, Bytes(16, 0x11)), rsnCcmp}),
       "WPA2-PSK", "AES", WpaKind::Wpa2Psk},
      {"RSN with 802.1X", RsnElement(4, {4}, {1}), "WPA2", "AES", WpaKind::Wpa2},
      {"RSN with 802.1X and PSK", RsnElement(4, {4}, {1, 2}), "WPA2-PSK", "AES", WpaKind::Wpa2Psk},
      {"SAE only", RsnElement(4, {4}, {8}), "WPA3-SAE", "AES", WpaKind::Wpa3Sae},
      {"SAE and PSK (transition)", RsnElement(4, {4}, {8, 2}), "WPA2-PSK", "AES", WpaKind::Wpa2Psk},
      {"key management unknown to the adapter", RsnElement(4, {4}, {18}), "WPA2", "AES",
       WpaKind::Wpa2},
      {"only the first RSN element counts", Concat({RsnElement(4, {4}, {1}), rsnCcmp}), "WPA2",
       "AES", WpaKind::Wpa2},
      // Damaged RSN elements read as none: the entry keeps today's texts.
      {"damaged: version 2", rsnWith(RsnElementData(4, {4}, {2}, 2)), "Unknown", "WEP",
       WpaKind::None},
      {"damaged: no pairwise suite", RsnElement(4, {}, {2}), "Unknown", "WEP", WpaKind::None},
      {"damaged: no key-management suite", RsnElement(4, {4}, {}), "Unknown", "WEP", WpaKind::None},
      {"damaged: pairwise count beyond the element", patched(6, 0xFF), "Unknown", "WEP",
       WpaKind::None},
      {"damaged: key-management count beyond the element", patched(12, 2), "Unknown", "WEP",
       WpaKind::None},
      {"damaged: cut inside the key-management suite", rsnWith(Cut(rsnData, 16)), "Unknown", "WEP",
       WpaKind::None},
      {"damaged: cut after the version", rsnWith(Cut(rsnData, 2)), "Unknown", "WEP", WpaKind::None},
      {"damaged: Length 0", Element(48, {}), "Unknown", "WEP", WpaKind::None},
      {"damaged: runs past the IE area", Cut(rsnCcmp, rsnCcmp.size() - 3), "Unknown", "WEP",
       WpaKind::None},
  };
  // Each case is checked four ways on the same bytes: both texts of the full form, the WPA kind,
  // and the encryption-only form's cipher.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WalkOutcome outcome = WalkFull(c.elements);
    EXPECT_EQ(outcome.authentication, c.authentication);
    EXPECT_EQ(outcome.encryption, c.encryption);
    EXPECT_EQ(KindOf(c.elements), c.kind);
    // A connect request reads the same cipher, except where later WPA elements override.
    EXPECT_EQ(WalkEncryptionOnly(c.elements), c.encryption);
  }
}

// Infrastructure mode 0 turns the same PSK element into WpaNone, and an area of only the 12 fixed
// bytes gives None.
TEST(ElementWalk, wpaKindFollowsTheAuthenticationText) {
  const Bytes ies1 = Concat({Bytes(12, 0), WpaElement(2, {2}, {1})});
  const Bytes ies2 = Concat({Bytes(12, 0), WpaElement(2, {2}, {2})});
  EXPECT_EQ(WpaKindOfEntry({200, 1, ies1}), WpaKind::Wpa8021X);
  EXPECT_EQ(WpaKindOfEntry({200, 1, ies2}), WpaKind::WpaPsk);
  EXPECT_EQ(WpaKindOfEntry({200, 0, ies2}), WpaKind::WpaNone);
  EXPECT_EQ(WpaKindOfEntry({200, 1, Bytes(12, 0)}), WpaKind::None);
}

}  // namespace
