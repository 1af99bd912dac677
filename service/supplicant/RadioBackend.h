// SPDX-License-Identifier: GPL-3.0-or-later
// The adapter answered from a real Linux wireless interface: joins, scans and link state
// through wpa_supplicant (state from its event stream), counters and radio settings through
// nl80211, the radio switch through rfkill, and the interface's coming and going through
// rtnetlink. Settings with no counterpart on real hardware are kept and reported back.
#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "AdapterBackend.h"
#include "ReapplyHandshake.h"
#include "WpaKey.h"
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

class RadioBackend : public AdapterBackend {
 public:
  explicit RadioBackend(RadioOptions options);
  ~RadioBackend() override;

  // Opens nl80211 and the link watch, starts wpa_supplicant when asked to and connects to
  // it. A missing interface or wpa_supplicant is no error: the service is published once
  // both are there. False only when nothing can be watched at all.
  bool Start(std::string* error);

  OidReply Handle(uint32_t selector, const uint8_t* in, uint32_t inSize,
                  uint32_t outCapacity) override;
  void RequestReapply(uint32_t readyZeros) override;
  void SetEepromError(bool on) override;
  void ReplaceScenario(Scenario scenario) override;
  void PowerUp() override;
  std::vector<int> EventDescriptors() const override;
  void ServiceEvents() override;
  bool Present() const override;

 private:
  struct Link {
    std::string ssid;
    MacAddress bssid{};
    uint32_t frequencyMhz = 0;
  };
  struct Kept {
    JoinSettings join;
    std::optional<PairwiseMasterKey> wpaNoneKey;  // no WPA-None joins here; kept only
    uint32_t fragmentationThreshold = 2346;
    uint32_t rtsThreshold = 2347;
    uint32_t powerMode = 0;
    uint32_t preamble = 0;
    uint32_t txPowerPercent = 100;
    uint32_t phyMode = 0;
    uint32_t radioOn = 1;  // when the interface has no rfkill entry
    std::array<uint8_t, 8> desiredRates{108, 96, 72, 48, 22, 11, 4, 2};
    std::array<uint32_t, 5> staSettings{};
    uint32_t staReserved = 0;
    uint32_t beaconPeriod = 100;
    uint32_t atimWindow = 0;
  };
  struct SignalSample {
    std::chrono::steady_clock::time_point taken;
    int32_t rssiDbm = -100;
    uint32_t txRateUnits = 0;  // 500 kbit/s
  };

  OidReply Query(uint32_t oid, uint32_t outCapacity);
  OidReply Set(uint32_t oid, const uint8_t* in, uint32_t inSize);

  OidReply QueryScanBlock(bool first, uint32_t outCapacity);
  OidReply QueryKey(bool wpaRecord, uint32_t outCapacity) const;
  OidReply QueryStaConfig(uint32_t outCapacity) const;
  OidReply QueryLinkStatus(uint32_t outCapacity);
  OidReply QueryStatistics(uint32_t outCapacity);
  OidReply QueryConfiguration(uint32_t outCapacity) const;
  OidReply QueryLastJoinResult(uint32_t outCapacity) const;

  OidReply SetKey(bool wpaRecord, const uint8_t* in, uint32_t inSize);
  OidReply RemoveKey(const uint8_t* in, uint32_t inSize);
  OidReply SetConfiguration(const uint8_t* in, uint32_t inSize);
  OidReply SetRadio(const uint8_t* in, uint32_t inSize);
  OidReply SetThreshold(const uint8_t* in, uint32_t inSize, bool rts);
  OidReply SetTxPower(const uint8_t* in, uint32_t inSize);
  OidReply SetPowerMode(const uint8_t* in, uint32_t inSize);
  OidReply SetDesiredRates(const uint8_t* in, uint32_t inSize);
  OidReply Scan();
  OidReply Join(JoinTarget target);
  OidReply Disassociate();

  // Removes the network this backend added last, if any.
  void ForgetOwnNetwork();
  // The frequency (MHz) the scan list shows for the join's target; nullopt when unknown.
  std::optional<uint32_t> TargetFrequency(const JoinTarget& target) const;
  bool RadioOn() const;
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
  const SignalSample& Signal();
  StationCounters Counters();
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

  Kept kept_;
  bool eepromError_ = false;
  JoinTracker tracker_;
  std::optional<Link> link_;
  std::optional<int> ownNetworkId_;
  std::optional<MacAddress> mac_;
  std::optional<SignalSample> signal_;
  StationCounters counterBase_;

  std::vector<BssRecord> bssList_;
  std::vector<std::vector<uint8_t>> scanEntries_;
  size_t scanCursor_ = 0;
  bool continuationAllowed_ = false;

  ReapplyHandshake reapply_;
};

}  // namespace service::supplicant
