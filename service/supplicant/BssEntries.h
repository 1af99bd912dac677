// SPDX-License-Identifier: GPL-3.0-or-later
// Scan results as wpa_supplicant's BSS command reports them, turned into the adapter's
// scan-list entries with the real information elements of the beacon or probe response.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Scenario.h"

namespace service::supplicant {

struct BssRecord {
  uint32_t id = 0;
  MacAddress bssid{};
  uint32_t frequencyMhz = 0;
  uint16_t beaconInterval = 100;
  uint16_t capabilities = 0;
  int32_t levelDbm = -100;
  uint64_t tsf = 0;
  std::vector<uint8_t> ies;  // the elements only, without the 12 fixed beacon bytes
};

// One BSS reply (key=value lines). nullopt when the reply names no BSS (empty or "FAIL")
// or a field it must have (id, bssid, freq, ie) is missing or malformed.
std::optional<BssRecord> ParseBssReply(std::string_view reply);

// The SSID element's bytes; empty for a hidden network (no element, length 0 or all zeros).
std::string SsidFromIes(const std::vector<uint8_t>& ies);

// One scan-list entry (NDIS_WLAN_BSSID_EX, then the 12 fixed beacon bytes and the IEs);
// Length rounded up to a multiple of 4. Elements are copied whole as long as the entry
// stays inside one 4,096-byte block; an element that runs past the end is dropped.
std::vector<uint8_t> BuildRadioScanEntry(const BssRecord& bss);

// The frequency in MHz of the wpa_supplicant channel, in kHz as DSConfig carries it.
inline uint32_t MhzToKhz(uint32_t mhz) {
  return mhz * 1000;
}

}  // namespace service::supplicant
