// SPDX-License-Identifier: GPL-3.0-or-later
#include "networkmanager/JoinWatch.h"

#include <libnm/nm-dbus-interface.h>

namespace service::networkmanager {
namespace {

// 802.11 status 15: the shared-key challenge failed, i.e. the WEP key is wrong.
constexpr uint16_t kStatusChallengeFailure = 15;

bool Activating(uint32_t state) {
  return state >= NM_DEVICE_STATE_PREPARE && state <= NM_DEVICE_STATE_SECONDARIES;
}

// Reasons NetworkManager gives when this service (or a new activation) ends a link: not a
// failure of the network.
bool LocallyEnded(uint32_t reason) {
  return reason == NM_DEVICE_STATE_REASON_NEW_ACTIVATION ||
         reason == NM_DEVICE_STATE_REASON_USER_REQUESTED ||
         reason == NM_DEVICE_STATE_REASON_CONNECTION_REMOVED;
}

}  // namespace

bool DeviceLinked(uint32_t state) {
  return state >= NM_DEVICE_STATE_IP_CONFIG && state <= NM_DEVICE_STATE_ACTIVATED;
}

JoinResult FailedJoin(uint32_t stateReason, bool keyed, std::optional<uint16_t> authStatus) {
  JoinResult result{JoinState::kFailed, JoinFailure::kUnknown, 0};
  if (authStatus && *authStatus != 0) {
    result.reason = *authStatus == kStatusChallengeFailure ? JoinFailure::kWrongKey
                                                           : JoinFailure::kAuthenticationRefused;
    result.detail = *authStatus;
    return result;
  }
  switch (stateReason) {
    case NM_DEVICE_STATE_REASON_NO_SECRETS:
      // NetworkManager asks for a new key after a failed handshake; with none to give, the
      // key it had was wrong.
      result.reason = JoinFailure::kWrongKey;
      break;
    case NM_DEVICE_STATE_REASON_SUPPLICANT_DISCONNECT:
    case NM_DEVICE_STATE_REASON_SUPPLICANT_TIMEOUT:
      result.reason = keyed ? JoinFailure::kWrongKey : JoinFailure::kUnknown;
      break;
    case NM_DEVICE_STATE_REASON_SSID_NOT_FOUND:
      result.reason = JoinFailure::kNetworkNotFound;
      break;
    default:
      break;
  }
  return result;
}

void JoinWatch::Started(bool keyed) {
  result_ = JoinResult{JoinState::kJoining, JoinFailure::kUnknown, 0};
  keyed_ = keyed;
  inProgress_ = true;
  activating_ = false;
  joined_ = false;
  authStatus_.reset();
}

void JoinWatch::Refused(JoinFailure reason) {
  result_ = JoinResult{JoinState::kFailed, reason, 0};
  inProgress_ = false;
  activating_ = false;
  joined_ = false;
}

void JoinWatch::Left() {
  inProgress_ = false;
  activating_ = false;
  joined_ = false;
}

void JoinWatch::AuthenticationRefused(uint16_t status) {
  if (!inProgress_ || status == 0) return;
  authStatus_ = status;
  result_ = FailedJoin(NM_DEVICE_STATE_REASON_NONE, keyed_, status);
}

void JoinWatch::DeviceStateChanged(uint32_t state, uint32_t reason) {
  if (inProgress_) {
    // The link the device had before goes first; its end is not this join's.
    if (Activating(state)) activating_ = true;
    if (!activating_) return;
    if (DeviceLinked(state)) {
      result_ = JoinResult{JoinState::kJoined, JoinFailure::kUnknown, 0};
      joined_ = true;
      inProgress_ = false;
    } else if (state == NM_DEVICE_STATE_FAILED ||
               (state <= NM_DEVICE_STATE_DISCONNECTED && !LocallyEnded(reason))) {
      result_ = FailedJoin(reason, keyed_, authStatus_);
      inProgress_ = false;
    }
    return;
  }
  if (!joined_ || DeviceLinked(state) || Activating(state)) return;
  if (state == NM_DEVICE_STATE_DEACTIVATING) return;  // the next state carries the outcome
  // The joined link ended: by the network, unless this service or a new activation did.
  joined_ = false;
  if (!LocallyEnded(reason)) result_ = FailedJoin(reason, false, std::nullopt);
}

}  // namespace service::networkmanager
