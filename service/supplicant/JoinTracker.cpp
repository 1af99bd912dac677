// SPDX-License-Identifier: GPL-3.0-or-later
#include "supplicant/JoinTracker.h"

#include <string>

#include "supplicant/ReplyText.h"

namespace service::supplicant {
namespace {

// 802.11 status code 15: the shared-key challenge failed, i.e. the WEP key is wrong.
constexpr uint32_t kStatusChallengeFailure = 15;

// Returns 0 for a missing, non-numeric, negative or above-0xFFFF value, so a detail of 0 means the
// event gave no code.
uint32_t CodeField(std::string_view event, std::string_view key) {
  auto text = EventField(event, key);
  if (!text) return 0;
  auto value = ParseInteger(*text);
  return value && *value >= 0 && *value <= 0xFFFF ? static_cast<uint32_t>(*value) : 0;
}

// The name must be followed by a space or the end of the line, so a longer event name that only
// shares the prefix does not match.
bool Starts(std::string_view event, std::string_view name) {
  return event.substr(0, name.size()) == name &&
         (event.size() == name.size() || event[name.size()] == ' ');
}

}  // namespace

// Resets the result to joining and forgets any BSSID, so a DISCONNECTED that arrives mid-join is
// recorded as a failure.
void JoinTracker::Started() {
  result_ = JoinResult{JoinState::kJoining, JoinFailure::kUnknown, 0};
  bssid_.reset();
}

void JoinTracker::Refused(JoinFailure reason) {
  bssid_.reset();
  Fail(reason, 0);
}

// With the BSSID gone, the DISCONNECTED that follows records no failure unless a join is still in
// progress.
void JoinTracker::Disconnected() {
  bssid_.reset();
}

void JoinTracker::Fail(JoinFailure reason, uint32_t detail) {
  result_ = JoinResult{JoinState::kFailed, reason, detail};
}

EventEffect JoinTracker::Feed(std::string_view event) {
  EventEffect effect;
  if (Starts(event, "CTRL-EVENT-CONNECTED")) {
    // "CTRL-EVENT-CONNECTED - Connection to 02:00:00:00:01:00 completed [id=0 id_str=]"
    const size_t at = event.find("Connection to ");
    std::optional<MacAddress> bssid;
    if (at != std::string_view::npos) bssid = ParseMac(event.substr(at + 14, 17));
    // If the BSSID cannot be parsed, an all-zero MAC is stored, so Associated() still reports the
    // link.
    bssid_ = bssid.value_or(MacAddress{});
    result_ = JoinResult{JoinState::kJoined, JoinFailure::kUnknown, 0};
    effect.connected = true;
  } else if (Starts(event, "CTRL-EVENT-DISCONNECTED")) {
    const bool wasAssociated = bssid_.has_value();
    bssid_.reset();
    const bool local = EventField(event, "locally_generated").value_or("0") == "1";
    // Our own disconnects (a new selection, a disassociate) are not failures.
    if (!local && (result_.state == JoinState::kJoining || wasAssociated)) {
      Fail(JoinFailure::kUnknown, CodeField(event, "reason"));
    }
  } else if (Starts(event, "CTRL-EVENT-SSID-TEMP-DISABLED")) {
    const std::string why = EventField(event, "reason").value_or("");
    const JoinFailure reason = why == "WRONG_KEY"     ? JoinFailure::kWrongKey
                               : why == "AUTH_FAILED" ? JoinFailure::kAuthenticationRefused
                                                      : JoinFailure::kUnknown;
    // An earlier failure's code is kept. For example, AUTH-REJECT with status 15 followed by
    // TEMP-DISABLED WRONG_KEY keeps detail 15.
    const uint32_t detail = result_.state == JoinState::kFailed ? result_.detail : 0;
    Fail(reason, detail);
  } else if (Starts(event, "CTRL-EVENT-ASSOC-REJECT")) {
    Fail(JoinFailure::kAssociationRefused, CodeField(event, "status_code"));
  } else if (Starts(event, "CTRL-EVENT-AUTH-REJECT")) {
    const uint32_t status = CodeField(event, "status_code");
    Fail(status == kStatusChallengeFailure ? JoinFailure::kWrongKey
                                           : JoinFailure::kAuthenticationRefused,
         status);
  } else if (Starts(event, "CTRL-EVENT-NETWORK-NOT-FOUND")) {
    // Outside a join, this event leaves a joined or failed result untouched.
    if (result_.state == JoinState::kJoining) Fail(JoinFailure::kNetworkNotFound, 0);
  } else if (Starts(event, "CTRL-EVENT-SCAN-RESULTS")) {
    // Results also end the scan, so both flags are set.
    effect.scanResults = true;
    effect.scanEnded = true;
  } else if (Starts(event, "CTRL-EVENT-SCAN-FAILED")) {
    effect.scanEnded = true;
  } else if (Starts(event, "CTRL-EVENT-SCAN-STARTED")) {
    effect.scanStarted = true;
  } else if (Starts(event, "CTRL-EVENT-BSS-REMOVED")) {
    effect.bssRemoved = true;
  } else if (Starts(event, "CTRL-EVENT-TERMINATING")) {
    // wpa_supplicant leaving drops the association, but the last join result is kept.
    bssid_.reset();
    effect.terminating = true;
  }
  return effect;
}

}  // namespace service::supplicant
