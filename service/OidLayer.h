// SPDX-License-Identifier: GPL-3.0-or-later
// The driver's OID layer over any adapter: decodes every structure call of the catalogue,
// checks its size and values, keeps what the utility set and reports it back, serves the scan
// list in blocks of at most 4,096 bytes with their continuation, turns association requests
// into joins, and runs the re-apply handshake. What only the hardware knows it asks the
// Adapter (Adapter.h), so every backend answers the same records the same way.
#pragma once

#include <cstdint>
#include <vector>

#include "Adapter.h"
#include "AdapterBackend.h"
#include "ReapplyHandshake.h"

namespace service {

class OidLayer : public AdapterBackend, private AdapterEvents {
 public:
  // The adapter outlives the layer.
  explicit OidLayer(Adapter& adapter);
  ~OidLayer() override;

  OidReply Handle(uint32_t selector, const uint8_t* in, uint32_t inSize,
                  uint32_t outCapacity) override;
  void RequestReapply(uint32_t readyZeros) override;
  void SetEepromError(bool on) override;
  void ReplaceScenario(Scenario scenario) override;
  // The adapter as just plugged in: what the utility set goes back to its power-up values,
  // and so does the re-apply handshake, but for the request of an adapter that came back.
  void PowerUp() override;
  std::vector<int> EventDescriptors() const override;
  void ServiceEvents() override;
  bool Present() const override;

 private:
  // What the utility set and the adapter reports back.
  struct Kept {
    JoinSettings join;
    uint32_t fragmentationThreshold = 2346;
    uint32_t rtsThreshold = 2347;
    uint32_t powerMode = 0;
    uint32_t preamble = 0;
    uint32_t txPowerPercent = 100;
    uint32_t phyMode = 0;
    DesiredRates desiredRates{108, 96, 72, 48, 22, 11, 4, 2};
    StationOptions station;
    uint32_t beaconPeriod = 100;
    uint32_t atimWindow = 0;
  };

  void AdapterReturned() override;

  OidReply Query(uint32_t oid, uint32_t outCapacity);
  OidReply Set(uint32_t oid, const uint8_t* in, uint32_t inSize);

  OidReply QueryScanBlock(bool first, uint32_t outCapacity);
  OidReply QueryKey(bool wpaRecord, uint32_t outCapacity) const;
  OidReply QueryStationConfig(uint32_t outCapacity) const;
  OidReply QueryLinkStatus(uint32_t outCapacity);
  OidReply QueryStatistics(uint32_t outCapacity);
  OidReply QueryConfiguration(uint32_t outCapacity) const;
  OidReply QueryLastJoinResult(uint32_t outCapacity) const;

  OidReply SetBssid(const uint8_t* in, uint32_t inSize);
  OidReply SetSsid(const uint8_t* in, uint32_t inSize);
  OidReply SetAction(uint32_t oid, uint32_t inSize);
  OidReply SetAuthenticationMode(const uint8_t* in, uint32_t inSize);
  OidReply SetKey(bool wpaRecord, const uint8_t* in, uint32_t inSize);
  OidReply RemoveKey(const uint8_t* in, uint32_t inSize);
  OidReply SetConfiguration(const uint8_t* in, uint32_t inSize);
  OidReply SetStationConfig(const uint8_t* in, uint32_t inSize);
  OidReply SetRadio(const uint8_t* in, uint32_t inSize);
  OidReply SetRates(const uint8_t* in, uint32_t inSize);
  // A 32-bit setting for the hardware: exactly 4 bytes within [low, high], then taken by
  // the adapter; `field` holds what the adapter reports back.
  OidReply SetHardware(AdapterSetting setting, const uint8_t* in, uint32_t inSize, uint32_t& field,
                       uint32_t low, uint32_t high);
  OidReply Join(const JoinTarget& target);

  Adapter& adapter_;
  Kept kept_;
  ReapplyHandshake reapply_;
  bool returnedSincePowerUp_ = false;  // the adapter came back and asked for a re-apply

  // The scan list being read in blocks: its generation, and the first entry not yet served.
  uint64_t scanGeneration_ = 0;
  size_t scanCursor_ = 0;
  bool continuationAllowed_ = false;
};

}  // namespace service
