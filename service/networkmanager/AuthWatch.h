// SPDX-License-Identifier: GPL-3.0-or-later
// Authentications an access point refused, as the kernel reports them on nl80211's "mlme"
// multicast group (no privilege needed): NetworkManager's StateReason cannot tell a refused
// authentication from a wrong key, the 802.11 status of the access point's answer can.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

struct nl_sock;

namespace service::networkmanager {

// The status code of an 802.11 authentication frame (header, algorithm, sequence, status);
// nullopt for anything shorter or of another frame type.
std::optional<uint16_t> AuthenticationStatus(std::span<const uint8_t> frame);

class AuthWatch {
 public:
  AuthWatch() = default;
  ~AuthWatch();
  AuthWatch(const AuthWatch&) = delete;
  AuthWatch& operator=(const AuthWatch&) = delete;

  // Joins the mlme group; false (and no descriptor) when nl80211 cannot be reached.
  bool Open();
  int Descriptor() const;
  // The nonzero statuses of the authentications and connections refused on `ifindex` since
  // the last call, in the order they came.
  std::vector<uint16_t> ReadRefusals(int ifindex);

 private:
  nl_sock* socket_ = nullptr;
};

}  // namespace service::networkmanager
