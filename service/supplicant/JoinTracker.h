// SPDX-License-Identifier: GPL-3.0-or-later
// The link as wpa_supplicant's event stream tells it: whether the interface is associated,
// with which BSSID, and how the last join ended (the LAST_JOIN_RESULT figures).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "Adapter.h"
#include "Scenario.h"

namespace service::supplicant {

// How joins end is the adapter's own vocabulary (Adapter.h).
using service::JoinFailure;
using service::JoinResult;
using service::JoinState;

// What an event changed, so that the backend knows what to fetch.
struct EventEffect {
  bool connected = false;    // CTRL-EVENT-CONNECTED: fetch the link's details
  bool scanResults = false;  // CTRL-EVENT-SCAN-RESULTS: fetch the scan list
  bool scanStarted = false;  // CTRL-EVENT-SCAN-STARTED
  bool scanEnded = false;    // CTRL-EVENT-SCAN-RESULTS or CTRL-EVENT-SCAN-FAILED
  bool bssRemoved = false;   // CTRL-EVENT-BSS-REMOVED: a network left wpa_supplicant's list
  bool terminating = false;  // wpa_supplicant is going away
};

class JoinTracker {
 public:
  // A join was started (the network was selected).
  void Started();
  // A join was refused before it reached wpa_supplicant.
  void Refused(JoinFailure reason);
  // The user asked for the link to go.
  void Disconnected();

  // One event line, without its "<N>" priority prefix.
  EventEffect Feed(std::string_view event);

  const JoinResult& Result() const { return result_; }
  bool Associated() const { return bssid_.has_value(); }
  const std::optional<MacAddress>& Bssid() const { return bssid_; }

 private:
  void Fail(JoinFailure reason, uint32_t detail);

  JoinResult result_;
  std::optional<MacAddress> bssid_;
};

}  // namespace service::supplicant
