// SPDX-License-Identifier: GPL-3.0-or-later
// How the last join went (the LAST_JOIN_RESULT figures), followed from the device's State
// and StateReason as NetworkManager changes them. Kept free of libnm: the NM thread feeds
// it the numbers of each StateChanged signal.
#pragma once

#include <cstdint>
#include <optional>

#include "Adapter.h"

namespace service::networkmanager {

// The reason a failed join gets, from the device's StateReason. `keyed`: the join carried a
// key, so that a handshake that breaks off or times out means a wrong one. `authStatus`: the
// 802.11 status of a refused authentication the kernel reported during the join, if any.
JoinResult FailedJoin(uint32_t stateReason, bool keyed, std::optional<uint16_t> authStatus);

// Whether the device, in this state, is associated with its network: the 802.11 join and
// its keys are done from IP configuration on.
bool DeviceLinked(uint32_t deviceState);

class JoinWatch {
 public:
  // A join was asked of NetworkManager.
  void Started(bool keyed);
  // A join was refused before anything was asked of NetworkManager, or the request failed.
  void Refused(JoinFailure reason);
  // The kernel reported a refused authentication (a nonzero 802.11 status) for the join:
  // the join reads as failed at once, as NetworkManager may go on trying for a while.
  void AuthenticationRefused(uint16_t status);
  // This service ends the link (disassociation, the radio switched off): its end is no
  // failure of the network. The last result stays.
  void Left();
  // One StateChanged signal of the device.
  void DeviceStateChanged(uint32_t newState, uint32_t reason);

  const JoinResult& Result() const { return result_; }

 private:
  JoinResult result_;
  bool keyed_ = false;
  bool inProgress_ = false;  // a join was asked for and the device has not settled it
  bool activating_ = false;  // the device has been seen preparing the join asked for
  bool joined_ = false;
  std::optional<uint16_t> authStatus_;
};

}  // namespace service::networkmanager
