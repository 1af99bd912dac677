// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated adapter: scans the scenario's neighbourhood, associates only with the right
// settings and keys, and moves its link figures and traffic counters while associated. The
// OID layer (OidLayer.h) answers the catalogue for it.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Adapter.h"
#include "Scenario.h"
#include "WpaKey.h"

namespace service {

class AdapterModel : public Adapter {
 public:
  using Clock = std::chrono::steady_clock;
  using ClockSource = std::function<Clock::time_point()>;

  explicit AdapterModel(Scenario scenario, ClockSource clock = Clock::now, uint32_t seed = 7100);

  std::optional<MacAddress> Address() const override { return scenario_.adapter.mac; }
  std::vector<uint32_t> NetworkTypes() const override { return scenario_.adapter.networkTypes; }
  std::optional<uint32_t> EepromVersion() const override { return scenario_.adapter.eepromVersion; }
  bool EepromError() const override { return scenario_.adapter.eepromError; }
  void SetEepromError(bool on) override;

  // A radio that is off hears nothing: its list is then empty.
  bool Scan() override;
  const NetworksInRange& Networks() const override { return networks_; }
  // Associates at once, or not at all; the outcome is in LastJoin().
  bool Join(const JoinTarget& target, const JoinSettings& settings) override;
  bool Disassociate() override;
  std::optional<AdapterLink> CurrentLink() const override;
  JoinResult LastJoin() const override { return lastJoin_; }
  LinkSignal Signal() override;
  TrafficCounters Counters() override;
  void ResetCounters() override;

  bool RadioOn() const override { return radioOn_; }
  bool SetRadio(bool on) override;

  // The phy mode and the rates decide the rate the link transmits at.
  std::optional<uint32_t> Apply(AdapterSetting setting, uint32_t value) override;
  bool ApplyRates(const DesiredRates& rates) override;

  // Radio, keys, link and counters back to their power-up state (the scenario, with its
  // EEPROM error bit, stays), and the band swept once.
  void PowerUp() override;
  // New adapter facts and neighbourhood; the scan list changes with the next scan, and a
  // link to a network that is gone is dropped.
  void ReplaceScenario(Scenario scenario) override;
  // Lets the traffic of the time since the last request pass.
  void BeginRequest() override { AdvanceTraffic(); }

  bool Associated() const { return link_.has_value(); }

 private:
  struct SimulatedLink {
    std::string ssid;
    MacAddress bssid{};
    uint32_t frequencyKhz = 0;
    int32_t signalDbm = -60;
    bool ownAdhoc = false;  // an ad hoc network this adapter started itself
  };
  struct Traffic {
    uint32_t txBytes = 0;
    uint32_t rxBytes = 0;
    uint32_t rcvOk = 0;
    uint32_t rcvNoBuffer = 0;
    std::array<int64_t, 12> statistics{};
  };

  void AssociateBySsid(const std::string& ssid, const JoinSettings& settings);
  void AssociateByBssid(const MacAddress& bssid, const JoinSettings& settings);
  // Tries one network of the neighbourhood and records how it went.
  void TryNetwork(const Network& network, const JoinSettings& settings);
  void StartOwnAdhoc(const std::string& ssid, const JoinSettings& settings);
  static bool ModeMatches(const Network& network, const JoinSettings& settings);
  bool SecurityAccepts(const Network& network, const JoinSettings& settings);
  // Why SecurityAccepts refused `network`, with its 802.11 code.
  std::pair<JoinFailure, uint32_t> RefusalReason(const Network& network,
                                                 const JoinSettings& settings);
  void RecordJoin(JoinState state, JoinFailure reason = JoinFailure::kUnknown, uint32_t detail = 0);
  const PairwiseMasterKey& ExpectedKey(const Network& network);

  void AdvanceTraffic();
  uint32_t CurrentTxRate() const;
  int32_t CurrentRssi();
  uint32_t Random(uint32_t below) { return below == 0 ? 0 : rng_() % below; }

  Scenario scenario_;
  ClockSource clock_;
  std::minstd_rand rng_;
  Clock::time_point lastAdvance_;

  bool radioOn_ = true;
  uint32_t phyMode_ = 0;
  DesiredRates desiredRates_{108, 96, 72, 48, 22, 11, 4, 2};
  Traffic counters_;
  std::optional<SimulatedLink> link_;
  NetworksInRange networks_;
  JoinResult lastJoin_;

  std::map<std::pair<std::string, std::string>, PairwiseMasterKey> keyCache_;
};

}  // namespace service
