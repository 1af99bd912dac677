// SPDX-License-Identifier: GPL-3.0-or-later
// What the service loop needs from an adapter: the OID handlers and the control commands.
// The OID layer (OidLayer.h) implements it over whichever backend runs; the loop, the
// registry, the journal and the control socket never know which one it is.
#pragma once

#include <cstdint>
#include <vector>

#include "Scenario.h"

namespace service {

// The answer to one structure call: a status (0 = success) and the bytes written back.
struct OidReply {
  int32_t status = 0;
  std::vector<uint8_t> out;
};

class AdapterBackend {
 public:
  virtual ~AdapterBackend() = default;

  // One structure call. `selector` is the OID code, with OID_SET_FLAG for a set; `in` holds
  // the caller's bytes and the answer is at most `outCapacity` bytes long.
  virtual OidReply Handle(uint32_t selector, const uint8_t* in, uint32_t inSize,
                          uint32_t outCapacity) = 0;

  // The next QUERY_REAPPLY_REQUEST answers 1; QUERY_REAPPLY_READY then answers 0
  // `readyZeros` times, then 1.
  virtual void RequestReapply(uint32_t readyZeros) = 0;
  virtual void SetEepromError(bool on) = 0;
  // New adapter facts and neighbourhood. A backend without a scenario throws ScenarioError.
  virtual void ReplaceScenario(Scenario scenario) = 0;
  // The adapter as just plugged in.
  virtual void PowerUp() = 0;

  // Descriptors the loop polls for the backend's own event sources; none by default.
  virtual std::vector<int> EventDescriptors() const { return {}; }
  // Called when one of those descriptors is readable.
  virtual void ServiceEvents() {}
  // Whether the adapter is there; the loop withdraws the service while it is not.
  virtual bool Present() const { return true; }
};

}  // namespace service
