// SPDX-License-Identifier: GPL-3.0-or-later
// NetworkManager's AccessPoint objects as the adapter's scan entries. NetworkManager's D-Bus
// API reports a network's flags, not its beacon, so the information elements the utility
// reads (SSID, rates, DS parameter set, IBSS parameter set, RSN, the WPA vendor element)
// are built from those flags, in the order an access point sends them. The utility's survey
// then reads the same texts as from the real beacon that wpa_supplicant reports.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Scenario.h"
#include "supplicant/BssEntries.h"

namespace service::networkmanager {

// One AccessPoint object's properties, as libnm reports them.
struct AccessPointFacts {
  MacAddress bssid{};
  std::string ssid;  // the SSID bytes; empty for a hidden network
  uint32_t frequencyMhz = 0;
  uint8_t strength = 0;   // NetworkManager's 0..100 quality
  bool adhoc = false;     // Mode NM_802_11_MODE_ADHOC
  uint32_t flags = 0;     // NM80211ApFlags
  uint32_t wpaFlags = 0;  // NM80211ApSecurityFlags of the WPA element
  uint32_t rsnFlags = 0;  // NM80211ApSecurityFlags of the RSN element
  uint32_t maxBitrateKbps = 0;

  bool operator==(const AccessPointFacts&) const = default;
};

// The elements after the 12 fixed beacon bytes: SSID, supported rates, DS parameter set,
// IBSS parameter set (ad hoc), RSN (when RsnFlags name a cipher or key management),
// extended rates (802.11g), the WPA vendor element (when WpaFlags do).
std::vector<uint8_t> SynthesizeElements(const AccessPointFacts& ap);

// The RSN element (ID 48) and the WPA element (ID 221, 00 50 F2 01) for one set of
// security flags; empty when the flags name neither a cipher nor a key management.
std::vector<uint8_t> RsnElement(uint32_t securityFlags);
std::vector<uint8_t> WpaElement(uint32_t securityFlags);

// The adapter's channel (1-14) of a 2.4 GHz frequency; 0 for any other frequency.
uint8_t ChannelOfMhz(uint32_t frequencyMhz);

// The level in dBm that NetworkManager's strength was computed from (it maps -100..-40 dBm
// linearly onto 0..100).
int32_t StrengthToDbm(uint8_t strength);

// The scan record for one access point; nullopt for a frequency outside the adapter's
// channel table (2412..2484 MHz, channels 1-14): such an entry would end the survey.
std::optional<supplicant::BssRecord> ToBssRecord(const AccessPointFacts& ap);

}  // namespace service::networkmanager
