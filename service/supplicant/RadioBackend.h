// SPDX-License-Identifier: GPL-3.0-or-later
// The adapter answered from a real Linux wireless interface: joins, scans and link state
// through wpa_supplicant (state from its event stream), counters and radio settings through
// nl80211, the radio switch through rfkill, and the interface's coming and going through
// rtnetlink. The OID layer (OidLayer.h) answers the catalogue for it.
#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "Adapter.h"
#include "supplicant/BssEntries.h"
#include "supplicant/JoinTracker.h"
#include "supplicant/LinkWatch.h"
#include "supplicant/NetworkBlock.h"
#include "supplicant/Nl80211.h"
#include "supplicant/RadioSwitch.h"
#include "supplicant/SupplicantProcess.h"
#include "supplicant/WpaControl.h"

namespace service::supplicant {

struct RadioOptions {
  std::string iface;
  std::string controlDir = "/run/wpa_supplicant";
  bool spawnSupplicant = false;
  std::string supplicantProgram = "wpa_supplicant";
  std::string sysfsRoot = "/sys";
  std::string rfkillDevice = "/dev/rfkill";
  bool traceSupplicant = false;
};

class RadioBackend : public Adapter {
 public:
  explicit RadioBackend(RadioOptions options);
  ~RadioBackend() override;

  // Opens nl80211 and the link watch, starts wpa_supplicant when asked to and connects to
  // it. A missing interface or wpa_supplicant is no error: the service is published once
  // both are there. False only when nothing can be watched at all.
  bool Start(std::string* error);

  std::optional<MacAddress> Address() const override { return mac_; }
  std::vector<uint32_t> NetworkTypes() const override;
  bool EepromError() const override { return eepromError_; }
  void SetEepromError(bool on) override;

  bool Scan() override;
  const NetworksInRange& Networks() const override { return networks_; }
  bool Join(const JoinTarget& target, const JoinSettings& settings) override;
  bool Disassociate() override;
  // 802.1X and WPA-None cannot be done here.
  bool CanAuthenticate(uint32_t mode) const override;
  std::optional<AdapterLink> CurrentLink() const override;
  JoinResult LastJoin() const override { return tracker_.Result(); }
  LinkSignal Signal() override;
  TrafficCounters Counters() override;
  void ResetCounters() override;

  bool RadioOn() const override;
  bool SetRadio(bool on) override;

  // Thresholds, power save, transmit power and rates go to the kernel through nl80211.
  std::optional<uint32_t> Apply(AdapterSetting setting, uint32_t value) override;
  bool ApplyRates(const DesiredRates& rates) override;

  void PowerUp() override;
  // Starts the request's budget for waits on wpa_supplicant.
  void BeginRequest() override;
  std::vector<int> EventDescriptors() const override;
  void ServiceEvents() override;
  bool Present() const override;
  uint32_t Manager() const override { return kManagerWpaSupplicant; }

 private:
  struct Link {
    std::string ssid;
    MacAddress bssid{};
    uint32_t frequencyMhz = 0;
  };
  struct SignalSample {
    std::chrono::steady_clock::time_point taken;
    int32_t rssiDbm = -100;
    uint32_t txRateUnits = 0;  // 500 kbit/s
  };

  // A threshold for the kernel; the value the adapter then reports, nullopt when refused.
  std::optional<uint32_t> SetThreshold(uint32_t value, bool rts);
  bool SetTxPower(uint32_t percent);
  bool SetPowerMode(uint32_t mode);

  // Removes the network this backend added last, if any.
  void ForgetOwnNetwork();
  // The frequency (MHz) the scan list shows for the join's target; nullopt when unknown.
  std::optional<uint32_t> TargetFrequency(const JoinTarget& target) const;
  void ConnectSupplicant();
  void LoseSupplicant();
  void FollowInterface();
  // Follows one event; a change to the scan list marks it stale, for the caller to read it
  // again once the events at hand are handled.
  EventEffect HandleEvent(const std::string& event);
  enum class SweepOutcome { kRefused, kTimedOut, kDone };
  // Asks for a scan of the adapter's band; false when wpa_supplicant refused or did not answer.
  bool StartSweep();
  // Asks for a scan and waits, at most `limit`, for its results, handling every event that
  // arrives meanwhile.
  SweepOutcome Sweep(std::chrono::milliseconds limit);
  // Handles the events that arrive until a sweep's results are in or `deadline` passes;
  // true when the results came.
  bool AwaitSweepResults(std::chrono::steady_clock::time_point deadline);
  // Handles at most one batch of waiting events; true when a sweep's results were among them.
  bool HandleWaitingEvents();
  void FetchLink();
  void RefreshScanList();
  // Walks wpa_supplicant's BSS list; nullopt when the walk could not finish in time.
  std::optional<std::vector<BssRecord>> WalkBssList();
  // The id of the entry that `command` names, asked for without its elements.
  std::optional<uint32_t> BssIdOnly(const std::string& command);
  // One command to wpa_supplicant. Inside a client request every wait shares the request's
  // budget; otherwise each waits at most kBackgroundLimit. A wpa_supplicant found gone is
  // let go at once, and the retry timer looks for it again.
  std::optional<std::string> Ask(const std::string& command);
  bool AskOk(const std::string& command);
  // PING on the retry timer: a wpa_supplicant that crashed (and maybe restarted on the same
  // path) no longer takes commands on the old connection.
  void CheckSupplicant();
  const SignalSample& Sample();
  StationCounters StationTraffic();
  void ArmRetry(bool on);

  RadioOptions options_;
  WpaControl wpa_;
  Nl80211 nl80211_;
  bool haveNl80211_ = false;
  LinkWatch linkWatch_;
  RadioSwitch radioSwitch_;
  SupplicantProcess supplicant_;
  int retryTimerFd_ = -1;
  int ifindex_ = 0;
  bool lostOnce_ = false;      // the adapter has been gone since the start
  bool sweepRunning_ = false;  // wpa_supplicant said a scan started and not yet that it ended
  bool sweepAwaited_ = false;  // a client asked for a scan whose results have not come yet
  // While a client request is served: when its waits on wpa_supplicant must end.
  std::optional<std::chrono::steady_clock::time_point> requestDeadline_;
  bool listStale_ = false;  // events since the last read of the list changed it

  uint32_t radioOn_ = 1;  // when the interface has no rfkill entry
  bool eepromError_ = false;
  JoinTracker tracker_;
  std::optional<Link> link_;
  std::optional<int> ownNetworkId_;
  std::optional<MacAddress> mac_;
  std::optional<SignalSample> signal_;
  StationCounters counterBase_;

  std::vector<BssRecord> bssList_;
  NetworksInRange networks_;
};

}  // namespace service::supplicant
