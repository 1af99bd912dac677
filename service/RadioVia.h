// SPDX-License-Identifier: GPL-3.0-or-later
// Which backend serves `trelvaned --radio IFACE`: NetworkManager where it manages IFACE
// (nearly every desktop), wpa_supplicant otherwise, unless --via names one.
#pragma once

#include <optional>
#include <string_view>

namespace service {

enum class RadioVia { kNetworkManager, kWpaSupplicant };

// "networkmanager" or "wpa_supplicant"; nullopt for anything else.
inline std::optional<RadioVia> ParseRadioVia(std::string_view text) {
  if (text == "networkmanager") return RadioVia::kNetworkManager;
  if (text == "wpa_supplicant") return RadioVia::kWpaSupplicant;
  return std::nullopt;
}

// The backend asked for; else wpa_supplicant when options only it takes were given; else
// NetworkManager when it manages the interface.
inline RadioVia ChooseRadioVia(std::optional<RadioVia> asked, bool supplicantOptions,
                               bool networkManagerManages) {
  if (asked) return *asked;
  if (supplicantOptions) return RadioVia::kWpaSupplicant;
  return networkManagerManages ? RadioVia::kNetworkManager : RadioVia::kWpaSupplicant;
}

}  // namespace service
