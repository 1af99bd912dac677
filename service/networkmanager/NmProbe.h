// SPDX-License-Identifier: GPL-3.0-or-later
// Whether NetworkManager serves an interface, asked once at start-up to choose the backend.
#pragma once

#include <string>

namespace service::networkmanager {

// Whether NetworkManager runs on the system bus and manages the Wi-Fi device `iface`;
// false when there is no system bus.
bool NetworkManagerManages(const std::string& iface);

}  // namespace service::networkmanager
