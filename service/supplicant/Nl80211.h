// SPDX-License-Identifier: GPL-3.0-or-later
// The nl80211 requests the backend needs beyond wpa_supplicant: station counters, the
// interface's MAC address, RTS and fragmentation thresholds, transmit power, power save
// and the legacy rate mask. Settings answer a negative errno (-EPERM without
// CAP_NET_ADMIN), 0 on success.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Scenario.h"

struct nl_sock;
struct nl_msg;

namespace service::supplicant {

// The sums over the interface's stations (the access point, or the peers of an ad hoc
// network) of the counters the kernel keeps.
struct StationCounters {
  uint64_t rxBytes = 0;
  uint64_t txBytes = 0;
  uint64_t rxPackets = 0;
  uint64_t txPackets = 0;
  uint64_t txRetries = 0;
  uint64_t txFailed = 0;
  uint64_t beaconLoss = 0;
  uint64_t rxDropped = 0;
  uint32_t txBitrate100k = 0;  // the fastest station's last transmit rate, 100 kbit/s units
  std::optional<int32_t> signalDbm;  // the strongest station's last signal, where reported
};

// The kernel's value for an NDIS threshold: `off` and above switch it off (UINT32_MAX),
// every other value is kept, 0 included (every frame); `even` rounds down to an even size.
uint32_t KernelThreshold(uint32_t ndisValue, uint32_t off, bool even);

class Nl80211 {
 public:
  Nl80211() = default;
  ~Nl80211();
  Nl80211(const Nl80211&) = delete;
  Nl80211& operator=(const Nl80211&) = delete;

  bool Open(std::string* error);
  void Close();

  std::optional<MacAddress> InterfaceMac(int ifindex);
  std::optional<StationCounters> Stations(int ifindex);

  // 0 turns the threshold off (the NDIS values 2347 and 2346 mean off).
  // `bytes` as the kernel takes it: UINT32_MAX switches the threshold off.
  int SetRtsThreshold(int ifindex, uint32_t bytes);
  int SetFragmentationThreshold(int ifindex, uint32_t bytes);
  int SetTxPowerLimit(int ifindex, int32_t mbm);
  int SetPowerSave(int ifindex, bool on);
  // Rates in units of 500 kbit/s, for the 2.4 GHz band.
  int SetLegacyRates(int ifindex, const std::vector<uint8_t>& rates);

 private:
  // Sends `msg` (consumed) and reads the answers into `parse`; 0 or a negative errno.
  int Execute(nl_msg* msg, int (*parse)(nl_msg*, void*), void* context);
  nl_msg* NewMessage(uint8_t command, int flags, int ifindex);

  nl_sock* socket_ = nullptr;
  int family_ = -1;
};

// The transmit power limit for a share of the adapter's full power (20 dBm), in mBm.
int32_t TxPowerLimitMbm(uint32_t percent);

}  // namespace service::supplicant
