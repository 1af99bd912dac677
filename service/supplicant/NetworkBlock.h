// SPDX-License-Identifier: GPL-3.0-or-later
// The wpa_supplicant network that a join asks for, from the settings the utility has set:
// the SET_NETWORK fields, or the reason the join cannot be made on this stack.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Scenario.h"
#include "WpaKey.h"
#include "supplicant/JoinTracker.h"

namespace service::supplicant {

// The settings a join depends on, as the utility set them.
struct JoinSettings {
  uint32_t infrastructureMode = 1;              // NDIS_802_11_NETWORK_INFRASTRUCTURE
  uint32_t authenticationMode = 0;              // NDIS_802_11_AUTHENTICATION_MODE, 6 and 7 for WPA2
  uint32_t wepStatus = 1;                       // NDIS_802_11_WEP_STATUS
  std::array<std::vector<uint8_t>, 4> wepKeys;  // empty: no key in the slot
  int transmitSlot = -1;
  std::optional<PairwiseMasterKey> pairwiseMasterKey;
  uint32_t adhocFrequencyKhz = 2437000;
};

// What to join: a name, or a BSSID (with the name the scan list gives it, when known).
struct JoinTarget {
  std::string ssid;
  std::optional<MacAddress> bssid;
  bool hidden = false;  // not seen by name in the last scan: probe for it by name
};

struct NetworkBlock {
  // (field, value) in the order they are set; values are already in wpa_supplicant's form.
  std::vector<std::pair<std::string, std::string>> fields;
  std::optional<JoinFailure> refusal;  // set: nothing is sent, the join fails
};

NetworkBlock BuildNetworkBlock(const JoinSettings& settings, const JoinTarget& target);

// Whether a field's value is secret and must never be written to a log.
bool IsSecretField(const std::string& field);

}  // namespace service::supplicant
