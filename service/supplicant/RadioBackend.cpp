// SPDX-License-Identifier: GPL-3.0-or-later
#include "supplicant/RadioBackend.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <unistd.h>

#include <sys/timerfd.h>

#include "driver/DriverRecords.h"
#include "engine/WirelessTables.h"
#include "supplicant/ReplyText.h"

namespace service::supplicant {
namespace {

constexpr uint32_t kAuthModeWpa2 = 6;
constexpr size_t kMaxBssEntries = 256;
// A link figure read from wpa_supplicant serves the requests of one refresh tick.
constexpr auto kSignalFreshness = std::chrono::milliseconds(500);
// While the interface or wpa_supplicant is missing, it is looked for this often.
constexpr long kRetryMilliseconds = 500;
// While wpa_supplicant is attached, it is PINGed this often: a crash shows no other way.
constexpr long kWatchMilliseconds = 2000;
// A client request waits on wpa_supplicant this long at most, all its commands together;
// the loop serves the other clients only between requests, so one queued behind another
// still gets its answer within a second.
constexpr auto kRequestBudget = std::chrono::milliseconds(800);
// A command of the backend's own (event handling, the watch) waits this long at most.
constexpr auto kBackgroundLimit = std::chrono::milliseconds(500);
// A walk of wpa_supplicant's BSS list ends after this long, finished or not.
constexpr auto kWalkLimit = std::chrono::milliseconds(1000);
// Events handled in one go; a flood of them leaves the loop free for clients in between.
constexpr size_t kEventBatch = 64;
// The service is published with the first sweeps' list, as a freshly plugged adapter has
// one; sweeps that take longer than this in all publish it with what they found.
constexpr auto kFirstSweepLimit = std::chrono::milliseconds(12000);

// A kernel answer to a setting: EPERM (no CAP_NET_ADMIN) and every other refusal is a
// failure for the utility.
bool KernelAccepted(int result, const char* what) {
  if (result == 0) return true;
  std::fprintf(stderr, "trelvaned: %s: %s\n", what, std::strerror(-result));
  return false;
}

// "freq=2412,2417,...,2484": the sweep covers the adapter's band only, 802.11b/g.
std::string BandFrequencies() {
  std::string list = "freq=";
  for (uint32_t channel = 1; channel <= 14; ++channel) {
    if (channel > 1) list += ",";
    list += std::to_string(ChannelFrequencyKhz(channel) / 1000);
  }
  return list;
}

// Whether the adapter's channel table knows the frequency: the utility can show no other.
bool InChannelTable(uint32_t mhz) {
  return mhz < 100000 && FrequencyToChannel(MhzToKhz(mhz)) >= 0;
}

// wpa_supplicant's LINKSPEED is whole Mbps; 802.11b's 5.5 Mbps arrives as 5, a rate that
// does not exist. In units of 500 kbit/s.
uint32_t HalfMbpsUnits(uint32_t mbps) {
  return mbps == 5 ? 11 : mbps * 2;
}

// The id of a BSS reply asked for with only its id ("id=N").
std::optional<uint32_t> IdField(const std::string& reply) {
  auto fields = ParseKeyValueLines(reply);
  auto id = ParseInteger(fields["id"]);
  if (!id || *id < 0 || *id > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(*id);
}

uint64_t Since(uint64_t now, uint64_t base) {
  return now >= base ? now - base : now;  // a new station starts from zero again
}

}  // namespace

RadioBackend::RadioBackend(RadioOptions options)
    : options_(std::move(options)),
      radioSwitch_(options_.iface, options_.sysfsRoot, options_.rfkillDevice) {
  wpa_.SetTrace(options_.traceSupplicant);
}

RadioBackend::~RadioBackend() {
  requestDeadline_.reset();
  ForgetOwnNetwork();
  wpa_.Close();
  supplicant_.Stop();
  if (retryTimerFd_ >= 0) ::close(retryTimerFd_);
}

bool RadioBackend::Start(std::string* error) {
  if (!linkWatch_.Open(error)) return false;
  retryTimerFd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (retryTimerFd_ < 0) {
    *error = std::string("timerfd: ") + std::strerror(errno);
    return false;
  }
  std::string why;
  haveNl80211_ = nl80211_.Open(&why);
  if (!haveNl80211_) {
    std::fprintf(stderr, "trelvaned: %s; radio settings will answer a failure\n", why.c_str());
  }
  FollowInterface();
  return true;
}

void RadioBackend::ArmRetry(bool on) {
  // Off, it still watches an attached wpa_supplicant.
  const long period = on ? kRetryMilliseconds : wpa_.IsOpen() ? kWatchMilliseconds : 0;
  itimerspec schedule{};
  schedule.it_value.tv_sec = period / 1000;
  schedule.it_value.tv_nsec = (period % 1000) * 1000000;
  schedule.it_interval = schedule.it_value;
  ::timerfd_settime(retryTimerFd_, 0, &schedule, nullptr);
}

void RadioBackend::BeginRequest() {
  requestDeadline_ = std::chrono::steady_clock::now() + kRequestBudget;
  // The results of a sweep a client asked for that ends late go into the list the next
  // request reads (the utility reads it 2 s after the scan request).
  if (sweepAwaited_ && wpa_.IsOpen()) {
    sweepAwaited_ = false;
    AwaitSweepResults(*requestDeadline_);
  }
}

std::optional<std::string> RadioBackend::Ask(const std::string& command) {
  auto limit = kBackgroundLimit;
  if (requestDeadline_) {
    limit = std::min(limit * 2, std::chrono::duration_cast<std::chrono::milliseconds>(
                                    *requestDeadline_ - std::chrono::steady_clock::now()));
    if (limit.count() <= 0) return std::nullopt;  // the request's budget is spent
  }
  auto reply = wpa_.Request(command, limit);
  if (wpa_.Lost()) LoseSupplicant();
  return reply;
}

bool RadioBackend::AskOk(const std::string& command) {
  auto reply = Ask(command);
  return reply && reply->starts_with("OK");
}

void RadioBackend::CheckSupplicant() {
  if (!wpa_.IsOpen()) return;
  auto reply = Ask("PING");
  if (reply && !reply->starts_with("PONG")) {
    std::fprintf(stderr, "trelvaned: wpa_supplicant answered PING with \"%s\"\n",
                 reply->substr(0, reply->find('\n')).c_str());
  }
}

bool RadioBackend::Present() const {
  return ifindex_ != 0 && wpa_.IsOpen();
}

std::vector<int> RadioBackend::EventDescriptors() const {
  std::vector<int> fds = {linkWatch_.Descriptor(), retryTimerFd_};
  if (wpa_.IsOpen()) fds.push_back(wpa_.EventDescriptor());
  return fds;
}

void RadioBackend::ServiceEvents() {
  requestDeadline_.reset();  // no client request is in progress
  linkWatch_.Drain();
  uint64_t expirations = 0;
  bool timerFired = false;
  while (::read(retryTimerFd_, &expirations, sizeof(expirations)) > 0) timerFired = true;
  const bool wasOpen = wpa_.IsOpen();
  HandleWaitingEvents();
  if (timerFired && wpa_.IsOpen()) CheckSupplicant();
  // A wpa_supplicant that just said goodbye is not called again at once: the retry timer
  // looks for its successor.
  if (wasOpen && !wpa_.IsOpen()) return;
  FollowInterface();
}

void RadioBackend::FollowInterface() {
  const int index = InterfaceIndex(options_.iface);
  if (index == 0) {
    if (ifindex_ != 0 || wpa_.IsOpen()) LoseSupplicant();
    ifindex_ = 0;
    ArmRetry(false);  // rtnetlink tells when it returns
    return;
  }
  if (index != ifindex_) {
    // A new interface of the same name: learn its address again.
    ifindex_ = index;
    mac_ = haveNl80211_ ? nl80211_.InterfaceMac(ifindex_) : std::nullopt;
  }
  if (!wpa_.IsOpen()) ConnectSupplicant();
}

void RadioBackend::ConnectSupplicant() {
  if (options_.spawnSupplicant && !supplicant_.Running()) {
    std::string error;
    if (!supplicant_.Start(options_.supplicantProgram, options_.iface, options_.controlDir,
                           &error)) {
      std::fprintf(stderr, "trelvaned: %s\n", error.c_str());
    }
  }
  std::string error;
  if (!wpa_.Open(options_.controlDir, options_.iface, &error)) {
    ArmRetry(true);
    return;
  }
  ArmRetry(false);
  std::fprintf(stderr, "trelvaned: serving %s through wpa_supplicant\n", options_.iface.c_str());
  if (lostOnce_) {
    // The adapter came back after being gone. It comes back as a plugged-in adapter does,
    // without a network of ours (a wpa_supplicant that lived on would rejoin by itself),
    // and the utility applies its active profile again.
    ForgetOwnNetwork();
    TellReturned();
  }
  link_.reset();
  tracker_.Disconnected();
  auto state = Ask("STATUS");
  if (state && ParseKeyValueLines(*state)["wpa_state"] == "COMPLETED") FetchLink();
  RefreshScanList();
  // A fresh wpa_supplicant knows no networks yet; like a freshly plugged adapter, the
  // service sweeps the band before it is published, so that the first list is there
  // without a rescan. A second sweep catches the networks the first one missed.
  if (bssList_.empty()) {
    const auto started = std::chrono::steady_clock::now();
    if (Sweep(kFirstSweepLimit) == SweepOutcome::kDone) {
      Sweep(kFirstSweepLimit - std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - started));
    }
  }
}

bool RadioBackend::StartSweep() {
  auto reply = Ask("SCAN " + BandFrequencies());
  // FAIL-BUSY: a scan is already running, and its results are what the caller wants.
  return reply && (reply->starts_with("OK") || reply->starts_with("FAIL-BUSY"));
}

RadioBackend::SweepOutcome RadioBackend::Sweep(std::chrono::milliseconds limit) {
  if (!StartSweep()) return SweepOutcome::kRefused;
  return AwaitSweepResults(std::chrono::steady_clock::now() + limit) ? SweepOutcome::kDone
                                                                     : SweepOutcome::kTimedOut;
}

bool RadioBackend::AwaitSweepResults(std::chrono::steady_clock::time_point deadline) {
  while (wpa_.IsOpen()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd wait{wpa_.EventDescriptor(), POLLIN, 0};
    if (::poll(&wait, 1, static_cast<int>(left.count())) <= 0) continue;
    if (HandleWaitingEvents()) return true;
  }
  return false;
}

bool RadioBackend::HandleWaitingEvents() {
  bool lost = false;
  bool results = false;
  for (const std::string& event : wpa_.ReadEvents(kEventBatch, &lost)) {
    results |= HandleEvent(event).scanResults;
  }
  if (listStale_ && wpa_.IsOpen()) RefreshScanList();
  if (lost) LoseSupplicant();
  return results;
}

void RadioBackend::LoseSupplicant() {
  if (wpa_.IsOpen()) {
    std::fprintf(stderr, "trelvaned: %s or its wpa_supplicant is gone\n", options_.iface.c_str());
  }
  wpa_.Abandon();
  // Our own wpa_supplicant lives on when the interface goes: the network stays ours to
  // remove. Any other may have restarted, and the number may then be someone else's.
  if (!(options_.spawnSupplicant && supplicant_.Running())) ownNetworkId_.reset();
  link_.reset();
  signal_.reset();
  tracker_.Disconnected();
  lostOnce_ = true;
  if (ifindex_ != 0) ArmRetry(true);
}

EventEffect RadioBackend::HandleEvent(const std::string& event) {
  const bool wasAssociated = tracker_.Associated();
  const EventEffect effect = tracker_.Feed(event);
  if (effect.connected) {
    counterBase_ = StationCounters{};
    FetchLink();
  } else if (wasAssociated && !tracker_.Associated()) {
    link_.reset();
    signal_.reset();
  }
  if (effect.scanStarted) sweepRunning_ = true;
  if (effect.scanEnded) sweepRunning_ = false;
  if (effect.scanResults) sweepAwaited_ = false;
  // A network wpa_supplicant dropped (aged out, or a BSS_FLUSH) leaves the list too, so
  // that the list never offers what wpa_supplicant can no longer join. The list is read
  // once per batch of events: a flush removes every network, each with its own event.
  if (effect.scanResults || effect.bssRemoved) listStale_ = true;
  if (effect.terminating) LoseSupplicant();
  return effect;
}

void RadioBackend::FetchLink() {
  auto reply = Ask("STATUS");
  if (!reply) return;
  auto fields = ParseKeyValueLines(*reply);
  auto bssid = ParseMac(fields["bssid"]);
  auto ssid = UnescapeSsid(fields["ssid"]);
  auto frequency = ParseInteger(fields["freq"]);
  if (!bssid || !ssid) return;
  Link link;
  link.bssid = *bssid;
  link.ssid = ssid->substr(0, 32);
  if (frequency && *frequency > 0 && *frequency < 100000) {
    link.frequencyMhz = static_cast<uint32_t>(*frequency);
  }
  link_ = link;
  signal_.reset();
}

void RadioBackend::RefreshScanList() {
  auto list = WalkBssList();
  // An unfinished walk keeps the list served so far, and the next batch of events or list
  // read tries again.
  listStale_ = !list.has_value();
  if (!list) return;
  bssList_ = std::move(*list);
  std::vector<std::vector<uint8_t>> entries;
  for (const BssRecord& bss : bssList_) entries.push_back(BuildRadioScanEntry(bss));
  networks_.Replace(std::move(entries));
}

std::optional<std::vector<BssRecord>> RadioBackend::WalkBssList() {
  const auto deadline = std::chrono::steady_clock::now() + kWalkLimit;
  std::vector<BssRecord> list;
  std::vector<uint32_t> seen;
  std::string command = "BSS FIRST";
  while (seen.size() < kMaxBssEntries) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    auto reply = Ask(command);
    if (!reply) return std::nullopt;
    if (reply->empty() || reply->starts_with("FAIL")) break;  // the end of the list
    std::optional<uint32_t> id;
    if (auto bss = ParseBssReply(*reply)) {
      id = bss->id;
      // Only the channels of the adapter's table: the utility shows no other.
      if (InChannelTable(bss->frequencyMhz) &&
          std::find(seen.begin(), seen.end(), bss->id) == seen.end()) {
        list.push_back(std::move(*bss));
      }
    } else {
      // An entry that cannot be read (its elements overflow the reply, say) is skipped: the
      // walk goes on from its id.
      id = BssIdOnly(command);
    }
    // A list that repeats itself ends here.
    if (!id || std::find(seen.begin(), seen.end(), *id) != seen.end()) break;
    seen.push_back(*id);
    command = "BSS NEXT-" + std::to_string(*id);
  }
  return list;
}

std::optional<uint32_t> RadioBackend::BssIdOnly(const std::string& command) {
  auto reply = Ask(command + " MASK=0x1");
  return reply ? IdField(*reply) : std::nullopt;
}

const RadioBackend::SignalSample& RadioBackend::Sample() {
  const auto now = std::chrono::steady_clock::now();
  if (signal_ && now - signal_->taken < kSignalFreshness) return *signal_;
  SignalSample sample;
  sample.taken = now;
  if (link_) {
    if (auto reply = Ask("SIGNAL_POLL")) {
      auto fields = ParseKeyValueLines(*reply);
      auto rssi = ParseInteger(fields["RSSI"]);
      auto speed = ParseInteger(fields["LINKSPEED"]);
      if (rssi && *rssi >= -200 && *rssi <= 0) sample.rssiDbm = static_cast<int32_t>(*rssi);
      if (speed && *speed >= 0 && *speed <= 100000) {
        sample.txRateUnits = HalfMbpsUnits(static_cast<uint32_t>(*speed));
      }
    }
  }
  signal_ = sample;
  return *signal_;
}

StationCounters RadioBackend::StationTraffic() {
  StationCounters now;
  if (haveNl80211_ && ifindex_ != 0) now = nl80211_.Stations(ifindex_).value_or(StationCounters{});
  StationCounters since = now;
  since.rxBytes = Since(now.rxBytes, counterBase_.rxBytes);
  since.txBytes = Since(now.txBytes, counterBase_.txBytes);
  since.rxPackets = Since(now.rxPackets, counterBase_.rxPackets);
  since.txPackets = Since(now.txPackets, counterBase_.txPackets);
  since.txRetries = Since(now.txRetries, counterBase_.txRetries);
  since.txFailed = Since(now.txFailed, counterBase_.txFailed);
  since.beaconLoss = Since(now.beaconLoss, counterBase_.beaconLoss);
  since.rxDropped = Since(now.rxDropped, counterBase_.rxDropped);
  return since;
}

void RadioBackend::SetEepromError(bool on) {
  eepromError_ = on;
}

void RadioBackend::PowerUp() {
  // The radio switch kept for an interface without rfkill returns to on; the link and the
  // scan list belong to the interface and stay.
  radioOn_ = 1;
}

std::vector<uint32_t> RadioBackend::NetworkTypes() const {
  return {Ndis802_11DS, Ndis802_11OFDM24};
}

bool RadioBackend::CanAuthenticate(uint32_t mode) const {
  return mode != Ndis802_11AuthModeWPA && mode != Ndis802_11AuthModeWPANone &&
         mode != kAuthModeWpa2;
}

std::optional<AdapterLink> RadioBackend::CurrentLink() const {
  if (!link_) return std::nullopt;
  const uint32_t frequencyKhz = link_->frequencyMhz != 0 ? MhzToKhz(link_->frequencyMhz) : 0;
  return AdapterLink{link_->ssid, link_->bssid, frequencyKhz};
}

LinkSignal RadioBackend::Signal() {
  const SignalSample& sample = Sample();
  LinkSignal signal;
  signal.rssiDbm = sample.rssiDbm;
  // The kernel's rate (100 kbit/s units) is exact; wpa_supplicant's is whole Mbps.
  const uint32_t kernelRate = StationTraffic().txBitrate100k;
  signal.txRate = kernelRate != 0 ? kernelRate / 5 : sample.txRateUnits;
  return signal;
}

TrafficCounters RadioBackend::Counters() {
  const StationCounters station = StationTraffic();
  TrafficCounters counters;
  counters.txBytes = station.txBytes;
  counters.rxBytes = station.rxBytes;
  counters.rxFrames = station.rxPackets;
  counters.rxNoBuffer = station.rxDropped;
  // NDIS_802_11_STATISTICS: TransmittedFragmentCount, FailedCount, RetryCount,
  // ACKFailureCount and ReceivedFragmentCount; the station reports no others.
  counters.statistics[0] = station.txPackets;
  counters.statistics[2] = station.txFailed;
  counters.statistics[3] = station.txRetries;
  counters.statistics[7] = station.txFailed;
  counters.statistics[9] = station.rxPackets;
  return counters;
}

void RadioBackend::ResetCounters() {
  counterBase_ = haveNl80211_ && ifindex_ != 0
                     ? nl80211_.Stations(ifindex_).value_or(StationCounters{})
                     : StationCounters{};
}

std::optional<uint32_t> RadioBackend::Apply(AdapterSetting setting, uint32_t value) {
  switch (setting) {
    case AdapterSetting::kFragmentationThreshold:
      return SetThreshold(value, false);
    case AdapterSetting::kRtsThreshold:
      return SetThreshold(value, true);
    case AdapterSetting::kPowerMode:
      return SetPowerMode(value) ? std::optional(value) : std::nullopt;
    case AdapterSetting::kTxPowerPercent:
      return SetTxPower(value) ? std::optional(value) : std::nullopt;
    case AdapterSetting::kPreamble:
    case AdapterSetting::kPhyMode:
      return value;  // no counterpart on real hardware: kept and reported back
  }
  return std::nullopt;
}

bool RadioBackend::RadioOn() const {
  return radioSwitch_.On().value_or(radioOn_ != 0);
}

bool RadioBackend::Scan() {
  if (!RadioOn()) return false;
  // Answered as soon as wpa_supplicant takes the request; the next request waits for the
  // sweep's results when they are late.
  if (!StartSweep()) return false;
  sweepAwaited_ = true;
  return true;
}

void RadioBackend::ForgetOwnNetwork() {
  if (!ownNetworkId_) return;
  Ask("REMOVE_NETWORK " + std::to_string(*ownNetworkId_));
  ownNetworkId_.reset();
}

bool RadioBackend::Join(const JoinTarget& target, const JoinSettings& settings) {
  if (!RadioOn()) {
    tracker_.Refused(JoinFailure::kRadioOff);
    return false;
  }
  const NetworkBlock block = BuildNetworkBlock(settings, target);
  if (block.refusal) {
    // The old link goes, as it would on the adapter, and the reason is there to read.
    Ask("DISCONNECT");
    tracker_.Refused(*block.refusal);
    return false;
  }
  ForgetOwnNetwork();
  auto added = Ask("ADD_NETWORK");
  auto id =
      added ? ParseInteger(std::string_view(*added).substr(0, added->find('\n'))) : std::nullopt;
  if (!id || *id < 0 || *id > INT_MAX) {
    tracker_.Refused(JoinFailure::kUnknown);
    return false;
  }
  ownNetworkId_ = static_cast<int>(*id);
  const std::string prefix = "SET_NETWORK " + std::to_string(*id) + " ";
  for (const auto& [field, value] : block.fields) {
    if (!AskOk(prefix + field + " " + value)) {
      // Secret values are never written out; the field's name says enough.
      std::fprintf(stderr, "trelvaned: wpa_supplicant refused the network's %s%s\n", field.c_str(),
                   IsSecretField(field) ? "" : (" " + value).c_str());
      ForgetOwnNetwork();
      tracker_.Refused(JoinFailure::kUnknown);
      return false;
    }
  }
  tracker_.Started();
  link_.reset();
  // The join goes ahead of a sweep still running (a rescan whose answer timed out): the
  // association would otherwise wait for the rest of the band. The sweep's partial list
  // still arrives.
  if (sweepRunning_) Ask("ABORT_SCAN");
  // When wpa_supplicant has to scan before it associates, its first scan covers only the
  // channel the list shows the network on; later scans, if that one misses, cover the band.
  std::string select = "SELECT_NETWORK " + std::to_string(*id);
  if (const auto frequency = TargetFrequency(target))
    select += " freq=" + std::to_string(*frequency);
  if (!AskOk(select)) {
    ForgetOwnNetwork();
    tracker_.Refused(JoinFailure::kUnknown);
    return false;
  }
  return true;
}

std::optional<uint32_t> RadioBackend::TargetFrequency(const JoinTarget& target) const {
  if (target.hidden) return std::nullopt;
  std::optional<uint32_t> found;
  for (const BssRecord& bss : bssList_) {
    const bool match =
        target.bssid ? bss.bssid == *target.bssid : SsidFromIes(bss.ies) == target.ssid;
    if (!match || bss.frequencyMhz == 0) continue;
    // A name heard on two channels: both stay possible, so the first scan is not narrowed.
    if (found && *found != bss.frequencyMhz) return std::nullopt;
    found = bss.frequencyMhz;
  }
  return found;
}

bool RadioBackend::Disassociate() {
  ForgetOwnNetwork();
  return AskOk("DISCONNECT");
}

bool RadioBackend::SetRadio(bool on) {
  if (radioSwitch_.On().has_value()) {
    std::string error;
    if (!radioSwitch_.Set(on, &error)) {
      std::fprintf(stderr, "trelvaned: %s\n", error.c_str());
      return false;
    }
  }
  radioOn_ = on ? 1 : 0;
  if (!on) {
    link_.reset();
    tracker_.Disconnected();
  }
  return true;
}

std::optional<uint32_t> RadioBackend::SetThreshold(uint32_t value, bool rts) {
  // NDIS: 2347 (RTS) and 2346 (fragmentation) and above mean "off"; the kernel wants
  // fragments of at least 256 bytes and an even size.
  const uint32_t off = rts ? 2347 : 2346;
  if (!rts && value < 256) return std::nullopt;
  if (!haveNl80211_ || ifindex_ == 0) return std::nullopt;
  const uint32_t bytes = KernelThreshold(value, off, !rts);
  const int result = rts ? nl80211_.SetRtsThreshold(ifindex_, bytes)
                         : nl80211_.SetFragmentationThreshold(ifindex_, bytes);
  if (!KernelAccepted(result, rts ? "RTS threshold" : "fragmentation threshold")) {
    return std::nullopt;
  }
  return std::min(value, off);
}

bool RadioBackend::SetTxPower(uint32_t percent) {
  if (!haveNl80211_ || ifindex_ == 0) return false;
  return KernelAccepted(nl80211_.SetTxPowerLimit(ifindex_, TxPowerLimitMbm(percent)),
                        "transmit power");
}

bool RadioBackend::SetPowerMode(uint32_t mode) {
  if (!haveNl80211_ || ifindex_ == 0) return false;
  return KernelAccepted(nl80211_.SetPowerSave(ifindex_, mode != Ndis802_11PowerModeCAM),
                        "power save");
}

bool RadioBackend::ApplyRates(const DesiredRates& desired) {
  std::vector<uint8_t> rates;
  for (uint8_t entry : desired) {
    const uint8_t rate = entry & 0x7F;  // without the basic-rate bit
    if (rate != 0 && std::find(rates.begin(), rates.end(), rate) == rates.end()) {
      rates.push_back(rate);
    }
  }
  if (rates.empty()) return false;
  if (!haveNl80211_ || ifindex_ == 0) return false;
  return KernelAccepted(nl80211_.SetLegacyRates(ifindex_, rates), "rates");
}

}  // namespace service::supplicant
