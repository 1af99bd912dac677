// SPDX-License-Identifier: GPL-3.0-or-later
// Which backend serves `trelvaned --radio IFACE`: NetworkManager where it runs on the system
// bus and manages IFACE, wpa_supplicant otherwise, unless --via names one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace service::networkmanager {

enum class RadioVia { kNetworkManager, kWpaSupplicant };

// "networkmanager" or "wpa_supplicant"; nullopt for anything else.
std::optional<RadioVia> ParseVia(std::string_view text);

// The backend for an interface: the one asked for, else NetworkManager when it manages it.
RadioVia ChooseVia(std::optional<RadioVia> asked, bool networkManagerManages);

// Whether NetworkManager runs on the system bus and manages the Wi-Fi device `iface`.
// Asks the bus once, at start-up; false when there is no system bus.
bool NetworkManagerManages(const std::string& iface);

}  // namespace service::networkmanager
