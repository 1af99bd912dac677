// SPDX-License-Identifier: GPL-3.0-or-later
#include "networkmanager/NmAdapter.h"

#include <cstdio>

#include <net/if.h>

#include "driver/DriverRecords.h"
#include "driver/OidCatalogue.h"

namespace service::networkmanager {
namespace {

// How long a radio switch just asked for is reported before NetworkManager confirms it.
constexpr auto kRadioConfirmation = std::chrono::seconds(5);

uint64_t Since(uint64_t now, uint64_t base) {
  return now >= base ? now - base : now;  // a new station starts from zero again
}

std::vector<std::vector<uint8_t>> ScanEntriesOf(const std::vector<AccessPointFacts>& aps) {
  std::vector<std::vector<uint8_t>> entries;
  for (const AccessPointFacts& ap : aps) {
    if (auto bss = ToBssRecord(ap)) entries.push_back(supplicant::BuildRadioScanEntry(*bss));
  }
  return entries;
}

}  // namespace

NmAdapter::NmAdapter(std::string iface) : iface_(iface), client_(std::move(iface)) {}

NmAdapter::~NmAdapter() {
  client_.Stop();
}

bool NmAdapter::Start(std::string* error) {
  if (!client_.Start(error)) return false;
  std::string why;
  haveNl80211_ = nl80211_.Open(&why);
  if (!haveNl80211_) std::fprintf(stderr, "trelvaned: %s; counters will read 0\n", why.c_str());
  BeginRequest();
  wasPresent_ = Present();
  std::fprintf(stderr, "trelvaned: serving %s through NetworkManager\n", iface_.c_str());
  return true;
}

void NmAdapter::BeginRequest() {
  view_ = client_.Snapshot();
  if (view_.listGeneration != listGeneration_) {
    listGeneration_ = view_.listGeneration;
    networks_.Replace(ScanEntriesOf(view_.accessPoints));
  }
  if (radioRequest_ && (view_.wirelessEnabled == radioRequest_->on ||
                        std::chrono::steady_clock::now() > radioRequest_->until)) {
    radioRequest_.reset();
  }
}

std::optional<MacAddress> NmAdapter::Address() const {
  return view_.hwAddress;
}

std::vector<uint32_t> NmAdapter::NetworkTypes() const {
  return {Ndis802_11DS, Ndis802_11OFDM24};  // an 802.11b/g adapter
}

bool NmAdapter::Scan() {
  if (!RadioOn()) return false;
  // NetworkManager's list changes as the scan's results arrive; the utility reads it after
  // its own two-second wait.
  client_.RequestScan();
  return true;
}

bool NmAdapter::Join(const JoinTarget& target, const JoinSettings& settings) {
  if (!RadioOn()) {
    client_.Refuse(JoinFailure::kRadioOff);
    return false;
  }
  const ConnectionPlan plan = BuildConnectionPlan(settings, target);
  if (plan.refusal) {
    client_.Refuse(*plan.refusal);
    return false;
  }
  client_.Join(plan);
  return true;
}

bool NmAdapter::Disassociate() {
  client_.LeaveOwnJoin();
  return true;
}

bool NmAdapter::CanAuthenticate(uint32_t mode) const {
  return networkmanager::CanAuthenticate(mode);
}

std::optional<AdapterLink> NmAdapter::CurrentLink() const {
  if (!DeviceLinked(view_.state) || !view_.activeAccessPoint) return std::nullopt;
  const AccessPointFacts& ap = *view_.activeAccessPoint;
  AdapterLink link;
  link.ssid = ap.ssid;
  link.bssid = ap.bssid;
  link.frequencyKhz = ap.frequencyMhz * 1000;
  return link;
}

JoinResult NmAdapter::LastJoin() const {
  return client_.LastJoin();
}

supplicant::StationCounters NmAdapter::Stations() {
  const unsigned ifindex = ::if_nametoindex(iface_.c_str());
  if (!haveNl80211_ || ifindex == 0) return {};
  return nl80211_.Stations(static_cast<int>(ifindex)).value_or(supplicant::StationCounters{});
}

LinkSignal NmAdapter::Signal() {
  const supplicant::StationCounters station = Stations();
  LinkSignal signal;
  // The kernel's last signal of the access point; else the level NetworkManager's strength
  // of it was computed from.
  if (station.signalDbm) {
    signal.rssiDbm = *station.signalDbm;
  } else if (view_.activeAccessPoint) {
    signal.rssiDbm = StrengthToDbm(view_.activeAccessPoint->strength);
  }
  signal.txRate = station.txBitrate100k / 5;  // units of 500 kbit/s
  return signal;
}

TrafficCounters NmAdapter::Counters() {
  const supplicant::StationCounters now = Stations();
  TrafficCounters counters;
  counters.txBytes = Since(now.txBytes, counterBase_.txBytes);
  counters.rxBytes = Since(now.rxBytes, counterBase_.rxBytes);
  counters.rxFrames = Since(now.rxPackets, counterBase_.rxPackets);
  counters.rxNoBuffer = Since(now.rxDropped, counterBase_.rxDropped);
  const uint64_t txFailed = Since(now.txFailed, counterBase_.txFailed);
  counters.statistics[0] = Since(now.txPackets, counterBase_.txPackets);  // transmitted
  counters.statistics[2] = txFailed;                                      // failed
  counters.statistics[3] = Since(now.txRetries, counterBase_.txRetries);  // retries
  counters.statistics[7] = txFailed;                                      // ACK failures
  counters.statistics[9] = counters.rxFrames;                             // received
  return counters;
}

void NmAdapter::ResetCounters() {
  counterBase_ = Stations();
}

bool NmAdapter::RadioOn() const {
  if (radioRequest_) return radioRequest_->on;
  return view_.wirelessEnabled && view_.wirelessHardwareEnabled;
}

bool NmAdapter::SetRadio(bool on) {
  if (on && !view_.wirelessHardwareEnabled) return false;  // the hardware switch is off
  client_.SetWirelessEnabled(on);
  radioRequest_ = RadioRequest{on, std::chrono::steady_clock::now() + kRadioConfirmation};
  return true;
}

std::optional<uint32_t> NmAdapter::Apply(AdapterSetting setting, uint32_t value) {
  // NetworkManager offers no wireless mode either, but the utility's b/g choice changes
  // nothing a join depends on: it is kept.
  if (setting == AdapterSetting::kPhyMode) return value;
  return std::nullopt;
}

bool NmAdapter::ApplyRates(const DesiredRates&) {
  return false;
}

bool NmAdapter::ApplyStationOptions(const StationOptions&) {
  return false;
}

void NmAdapter::PowerUp() {
  counterBase_ = Stations();
}

std::vector<int> NmAdapter::EventDescriptors() const {
  return {client_.EventDescriptor()};
}

void NmAdapter::ServiceEvents() {
  client_.DrainEvents();
  BeginRequest();
  const bool present = Present();
  if (wasPresent_ && !present) lostOnce_ = true;
  // The device came back (NetworkManager restarted, or manages it again): the utility
  // applies its active profile again.
  if (present && !wasPresent_ && lostOnce_) TellReturned();
  wasPresent_ = present;
}

uint32_t NmAdapter::Manager() const {
  return kManagerNetworkManager;
}

bool NmAdapter::Present() const {
  return view_.nmRunning && view_.managed;
}

}  // namespace service::networkmanager
