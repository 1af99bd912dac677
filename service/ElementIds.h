// SPDX-License-Identifier: GPL-3.0-or-later
// The 802.11 information element ids and capability bits that the scan entries of every
// backend are built from or read.
#pragma once

#include <cstdint>

namespace service {

constexpr uint8_t kElementSsid = 0;
constexpr uint8_t kElementRates = 1;
constexpr uint8_t kElementDsParameter = 3;
constexpr uint8_t kElementIbssParameter = 6;
constexpr uint8_t kElementRsn = 48;
constexpr uint8_t kElementExtendedRates = 50;
constexpr uint8_t kElementVendor = 221;

constexpr uint16_t kCapabilityEss = 0x0001;
constexpr uint16_t kCapabilityIbss = 0x0002;
constexpr uint16_t kCapabilityPrivacy = 0x0010;
constexpr uint16_t kCapabilityShortPreamble = 0x0020;
constexpr uint16_t kCapabilityShortSlot = 0x0400;

}  // namespace service
