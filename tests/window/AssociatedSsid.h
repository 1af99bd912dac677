// SPDX-License-Identifier: GPL-3.0-or-later
// What the window tests ask the adapter directly to check the outcome of a join.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "driver/DriverRecords.h"
#include "driver/OidCatalogue.h"
#include "driver/ZX7100Access.h"

namespace windowtest {

// The network the adapter is associated with now ("" when none).
inline std::string AssociatedSsid(ZX7100Access& adapter) {
  NDIS_802_11_SSID ssid{};
  uint32_t returned = 0, connected = 1;
  if (!adapter.OidQueryInformation(OID_GEN_MEDIA_CONNECT_STATUS, &connected, sizeof connected,
                                   &returned) ||
      connected != 0 ||
      !adapter.OidQueryInformation(OID_802_11_SSID, &ssid, sizeof ssid, &returned)) {
    return "";
  }
  return std::string(reinterpret_cast<const char*>(ssid.Ssid), std::min(ssid.SsidLength, 32u));
}

}  // namespace windowtest
