// SPDX-License-Identifier: GPL-3.0-or-later
// The NetworkManager connection a join asks for, from the settings the utility set: the
// values of the 802-11-wireless and 802-11-wireless-security settings, or the reason the
// join cannot be made through NetworkManager. Kept free of libnm so that the choices are
// tested on their own; NmConnection.h turns a plan into an NMConnection.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Adapter.h"

namespace service::networkmanager {

enum class Security { kOpen, kWep, kWpaPsk };

struct ConnectionPlan {
  std::optional<JoinFailure> refusal;  // set: no D-Bus call is made, the join fails

  // 802-11-wireless
  std::string ssid;  // the SSID bytes
  std::optional<MacAddress> bssid;
  bool adhoc = false;    // mode "adhoc" with band "bg" and `channel`, else "infrastructure"
  uint32_t channel = 0;  // ad hoc only
  bool hidden = false;   // probe for the network by name

  // 802-11-wireless-security
  Security security = Security::kOpen;
  std::array<std::string, 4> wepKeysHex;  // wep-key0..3 (key type 1: hexadecimal), "" = none
  uint32_t wepTxKeyIndex = 0;
  bool wepSharedKey = false;  // auth-alg "shared", else "open"
  std::string pskHex;         // the 64 hexadecimal digits of the pairwise master key
  bool rsn = false;           // proto "rsn" (WPA2), else "wpa"
  bool ccmp = false;          // pairwise "ccmp" (group "ccmp","tkip"), else "tkip"

  // Whether the join carries a key, so that a failure during the handshake means a wrong one.
  bool Keyed() const { return security != Security::kOpen; }
};

ConnectionPlan BuildConnectionPlan(const JoinSettings& settings, const JoinTarget& target);

// Whether NetworkManager can join with this NDIS authentication mode at all: not with
// 802.1X (the utility sends no credentials) nor WPA-None (no current wpa_supplicant has it).
bool CanAuthenticate(uint32_t authenticationMode);

}  // namespace service::networkmanager
