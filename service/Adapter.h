// SPDX-License-Identifier: GPL-3.0-or-later
// The adapter as the OID layer sees it, in its own terms: it scans and lists the networks in
// range, joins and leaves them, reports its link, signal and traffic, switches its radio and
// passes settings on to its hardware. The simulated adapter, the wpa_supplicant backend and
// the NetworkManager backend each implement it. Decoding the OID records, serving the scan
// list in blocks, keeping what the utility set and the re-apply handshake belong to the OID
// layer (OidLayer.h), the same for every backend.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Scenario.h"
#include "WpaKey.h"
#include "driver/OidCatalogue.h"

namespace service {

// How the last join went, as ZX_OID_802_11_LAST_JOIN_RESULT reports it.
enum class JoinState : uint32_t { kNone = 0, kJoining = 1, kJoined = 2, kFailed = 3 };

enum class JoinFailure : uint32_t {
  kUnknown = 0,
  kWrongKey = 1,
  kNetworkNotFound = 2,
  kAuthenticationRefused = 3,
  kSecurityUnsupported = 4,
  kRadioOff = 5,
  kAssociationRefused = 6,
};

struct JoinResult {
  JoinState state = JoinState::kNone;
  JoinFailure reason = JoinFailure::kUnknown;  // with kFailed only
  uint32_t detail = 0;  // the 802.11 status or reason code, where one is known
};

// The settings a join depends on, as the utility set them.
struct JoinSettings {
  uint32_t infrastructureMode = 1;              // NDIS_802_11_NETWORK_INFRASTRUCTURE
  uint32_t authenticationMode = 0;              // NDIS_802_11_AUTHENTICATION_MODE, 6 and 7 for WPA2
  uint32_t wepStatus = 1;                       // NDIS_802_11_WEP_STATUS
  std::array<std::vector<uint8_t>, 4> wepKeys;  // empty: no key in the slot
  int transmitSlot = -1;
  std::optional<PairwiseMasterKey> pairwiseMasterKey;  // ADD_WPA: the key of PSK joins
  std::optional<PairwiseMasterKey> wpaNoneKey;         // ADD_KEY with 32 bytes
  // The key of a WPA-None network: the ADD_KEY one, else (older utilities) the ADD_WPA one.
  const std::optional<PairwiseMasterKey>& WpaNoneKey() const {
    return wpaNoneKey ? wpaNoneKey : pairwiseMasterKey;
  }
  uint32_t adhocFrequencyKhz = 2437000;  // DSConfig of the last CONFIGURATION set
};

// What to join: a name, or a BSSID (with the name the scan list gives it, when known).
struct JoinTarget {
  std::string ssid;
  std::optional<MacAddress> bssid;
  bool hidden = false;  // not seen by name in the scan list: probe for it by name
};

// The network the adapter is associated with.
struct AdapterLink {
  std::string ssid;
  MacAddress bssid{};
  uint32_t frequencyKhz = 0;  // 0: not known
};

// The link's figures of the moment.
struct LinkSignal {
  int32_t rssiDbm = -100;
  uint32_t txRate = 0;  // units of 500 kbit/s
};

// Traffic since the counters were last reset.
struct TrafficCounters {
  uint64_t txBytes = 0;
  uint64_t rxBytes = 0;
  uint64_t rxFrames = 0;    // frames received and handed up (OID_GEN_RCV_OK)
  uint64_t rxNoBuffer = 0;  // frames dropped for want of a buffer (OID_GEN_RCV_NO_BUFFER)
  // The twelve counters of NDIS_802_11_STATISTICS, in the record's order.
  std::array<uint64_t, 12> statistics{};
};

// The 32-bit settings an adapter may pass on to its hardware.
enum class AdapterSetting {
  kFragmentationThreshold,
  kRtsThreshold,
  kPowerMode,
  kPreamble,
  kTxPowerPercent,
  kPhyMode,
};

// The five station options of ZX_802_11_STA_CONFIG.
struct StationOptions {
  uint32_t txBurst = 0;
  uint32_t turboRate = 0;
  uint32_t bgProtection = 0;
  uint32_t shortSlotTime = 0;
  uint32_t ofdmRatesInAdhoc = 0;
};

// The eight rates of OID_802_11_DESIRED_RATES (units of 500 kbit/s, 0 = unused).
using DesiredRates = std::array<uint8_t, 8>;

// The networks in range as the scan list carries them: one NDIS_WLAN_BSSID_EX entry each
// (Length a multiple of 4, the information elements after the fixed part). Every new list
// counts as a new generation; a list read in blocks does not continue into a newer one.
class NetworksInRange {
 public:
  void Replace(std::vector<std::vector<uint8_t>> entries) {
    entries_ = std::move(entries);
    ++generation_;
  }
  const std::vector<std::vector<uint8_t>>& Entries() const { return entries_; }
  uint64_t Generation() const { return generation_; }

 private:
  std::vector<std::vector<uint8_t>> entries_;
  uint64_t generation_ = 0;
};

// What an adapter tells the OID layer on its own.
class AdapterEvents {
 public:
  virtual ~AdapterEvents() = default;
  // The adapter came back after being gone, without the utility's network: the utility
  // applies its active profile again.
  virtual void AdapterReturned() = 0;
};

class Adapter {
 public:
  virtual ~Adapter() = default;

  // The adapter's facts. Address: nullopt while it is not known (the request is then "not
  // ready"). EepromVersion: nullopt when the adapter has none (the OID is unsupported).
  virtual std::optional<MacAddress> Address() const = 0;
  virtual std::vector<uint32_t> NetworkTypes() const = 0;
  virtual std::optional<uint32_t> EepromVersion() const { return std::nullopt; }
  virtual bool EepromError() const = 0;
  virtual void SetEepromError(bool on) = 0;

  // Sweeps the band; the list is there to read when this returns true.
  virtual bool Scan() = 0;
  virtual const NetworksInRange& Networks() const = 0;
  // Starts a join with the settings the utility set; false when it is refused at once (the
  // reason is then in LastJoin()). Any earlier link goes.
  virtual bool Join(const JoinTarget& target, const JoinSettings& settings) = 0;
  virtual bool Disassociate() = 0;
  // Whether the adapter can join with this NDIS authentication mode at all.
  virtual bool CanAuthenticate(uint32_t /*mode*/) const { return true; }
  virtual std::optional<AdapterLink> CurrentLink() const = 0;
  virtual JoinResult LastJoin() const = 0;
  // Asked while there is a link only.
  virtual LinkSignal Signal() = 0;
  virtual TrafficCounters Counters() = 0;
  virtual void ResetCounters() = 0;

  virtual bool RadioOn() const = 0;
  // False when the switch could not be moved. Switching off drops the link.
  virtual bool SetRadio(bool on) = 0;

  // A setting for the hardware: the value the adapter now reports for it, or nullopt when it
  // is not available (the set then answers a failure and the old value stays). By default
  // the adapter keeps what it is given.
  virtual std::optional<uint32_t> Apply(AdapterSetting /*setting*/, uint32_t value) {
    return value;
  }
  virtual bool ApplyRates(const DesiredRates& /*rates*/) { return true; }
  virtual bool ApplyStationOptions(const StationOptions& /*options*/) { return true; }

  // The adapter as just plugged in: its own state back to power-up values.
  virtual void PowerUp() = 0;
  // New adapter facts and neighbourhood; an adapter without a scenario throws ScenarioError.
  virtual void ReplaceScenario(Scenario /*scenario*/) {
    throw ScenarioError("a real adapter has no scenario to load");
  }
  // Called before each request is answered.
  virtual void BeginRequest() {}
  // Descriptors the loop polls for the adapter's own event sources, and the call when one of
  // them is readable.
  virtual std::vector<int> EventDescriptors() const { return {}; }
  virtual void ServiceEvents() {}
  // Whether the adapter is there; the loop withdraws the service while it is not.
  virtual bool Present() const { return true; }
  // Which manager serves the adapter (ZX_OID_802_11_MANAGER): kManagerDriver,
  // kManagerNetworkManager or kManagerWpaSupplicant.
  virtual uint32_t Manager() const { return kManagerDriver; }

  // Where the adapter's own events go; none until the OID layer attaches.
  void Attach(AdapterEvents* events) { events_ = events; }

 protected:
  void TellReturned() {
    if (events_ != nullptr) events_->AdapterReturned();
  }

 private:
  AdapterEvents* events_ = nullptr;
};

}  // namespace service
