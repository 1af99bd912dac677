// SPDX-License-Identifier: GPL-3.0-or-later
#include "survey/JoinSupport.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace {

constexpr uint8_t kRsnElementId = 48;
constexpr std::size_t kFixedBeaconFields = 12;
constexpr uint8_t kRsnOui[3] = {0x00, 0x0F, 0xAC};

// What the RSN element's key-management list offers.
struct KeyManagement {
  bool preSharedKey = false;  // suites 2 (PSK) and 6 (PSK with SHA-256)
  bool ieee8021X = false;     // suites 1, 3, 5 and the other 802.1X variants
  bool sae = false;           // suites 8 (SAE) and 9 (FT over SAE)
};

uint16_t Little16(std::span<const uint8_t> bytes, std::size_t at) {
  return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// The key management suites of an RSN element's body, or nullopt when the body is too short
// for the counts it declares.
std::optional<KeyManagement> ReadRsnKeyManagement(std::span<const uint8_t> body) {
  // Version (2), group suite (4), pairwise count (2).
  if (body.size() < 8) return std::nullopt;
  const std::size_t pairwiseCount = Little16(body, 6);
  const std::size_t akmCountAt = 8 + 4 * pairwiseCount;
  if (body.size() < akmCountAt + 2) return std::nullopt;
  const std::size_t akmCount = Little16(body, akmCountAt);
  if (body.size() < akmCountAt + 2 + 4 * akmCount) return std::nullopt;
  KeyManagement offered;
  for (std::size_t i = 0; i < akmCount; ++i) {
    const std::size_t at = akmCountAt + 2 + 4 * i;
    if (body[at] != kRsnOui[0] || body[at + 1] != kRsnOui[1] || body[at + 2] != kRsnOui[2]) {
      continue;
    }
    switch (body[at + 3]) {
      case 2:
      case 6:
        offered.preSharedKey = true;
        break;
      case 8:
      case 9:
        offered.sae = true;
        break;
      case 1:
      case 3:
      case 5:
      case 11:
      case 12:
      case 13:
        offered.ieee8021X = true;
        break;
      default:
        break;
    }
  }
  return offered;
}

// The first RSN element of the entry's IE area, read within its bounds.
std::optional<KeyManagement> RsnKeyManagement(std::span<const uint8_t> ies) {
  std::size_t offset = kFixedBeaconFields;
  while (offset + 2 <= ies.size()) {
    const uint8_t id = ies[offset];
    const std::size_t length = ies[offset + 1];
    if (offset + 2 + length > ies.size()) return std::nullopt;  // a lying length ends it
    if (id == kRsnElementId) return ReadRsnKeyManagement(ies.subspan(offset + 2, length));
    offset += 2 + length;
  }
  return std::nullopt;
}

}  // namespace

JoinBarrier JoinBarrierOf(const EntryElements& entry) {
  switch (WpaKindOfEntry(entry)) {
    case WpaKind::WpaPsk:
    case WpaKind::WpaNone:
      return JoinBarrier::None;  // the WPA element offers a way in whatever RSN says
    case WpaKind::Wpa8021X:
      return JoinBarrier::Ieee8021X;
    case WpaKind::None:
      break;
  }
  const std::optional<KeyManagement> rsn = RsnKeyManagement(entry.ies);
  if (!rsn || rsn->preSharedKey) return JoinBarrier::None;
  if (rsn->sae) return JoinBarrier::Sae;
  if (rsn->ieee8021X) return JoinBarrier::Ieee8021X;
  return JoinBarrier::None;
}
