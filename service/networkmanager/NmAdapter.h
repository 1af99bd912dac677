// SPDX-License-Identifier: GPL-3.0-or-later
// The adapter answered from a wireless interface that NetworkManager manages, as the desktop
// user, with no privileges: scans, joins, link state and the radio switch through
// NetworkManager's D-Bus API (NmClient), counters and the transmit rate from nl80211 reads.
// Settings NetworkManager does not offer (rates, thresholds, transmit power, power save,
// preamble, protection) are not available.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "Adapter.h"
#include "networkmanager/NmClient.h"
#include "supplicant/Nl80211.h"

namespace service::networkmanager {

class NmAdapter : public Adapter {
 public:
  explicit NmAdapter(std::string iface);
  ~NmAdapter() override;

  // Starts the libnm thread and opens nl80211; false when the system bus cannot be reached.
  bool Start(std::string* error);

  std::optional<MacAddress> Address() const override;
  std::vector<uint32_t> NetworkTypes() const override;
  bool EepromError() const override { return eepromError_; }
  void SetEepromError(bool on) override { eepromError_ = on; }

  bool Scan() override;
  const NetworksInRange& Networks() const override { return networks_; }
  bool Join(const JoinTarget& target, const JoinSettings& settings) override;
  bool Disassociate() override;
  bool CanAuthenticate(uint32_t mode) const override;
  std::optional<AdapterLink> CurrentLink() const override;
  JoinResult LastJoin() const override;
  LinkSignal Signal() override;
  TrafficCounters Counters() override;
  void ResetCounters() override;

  bool RadioOn() const override;
  bool SetRadio(bool on) override;

  std::optional<uint32_t> Apply(AdapterSetting setting, uint32_t value) override;
  bool ApplyRates(const DesiredRates& rates) override;
  bool ApplyStationOptions(const StationOptions& options) override;

  void PowerUp() override;
  void BeginRequest() override;
  std::vector<int> EventDescriptors() const override;
  void ServiceEvents() override;
  bool Present() const override;
  uint32_t Manager() const override;

 private:
  supplicant::StationCounters Stations();

  const std::string iface_;
  NmClient client_;
  supplicant::Nl80211 nl80211_;
  bool haveNl80211_ = false;
  bool eepromError_ = false;

  // The snapshot this request is answered from, taken when the request begins.
  DeviceSnapshot view_;
  NetworksInRange networks_;
  uint64_t listGeneration_ = UINT64_MAX;
  supplicant::StationCounters counterBase_;
  bool wasPresent_ = false;
  bool lostOnce_ = false;  // the device has been gone since the start

  // The radio switch as last set, until NetworkManager reports the change.
  struct RadioRequest {
    bool on;
    std::chrono::steady_clock::time_point until;
  };
  std::optional<RadioRequest> radioRequest_;
};

}  // namespace service::networkmanager
