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

#include "ScanEntries.h"
#include "driver/DriverRecords.h"
#include "driver/OidCatalogue.h"
#include "engine/WirelessTables.h"
#include "platform/ServiceWire.h"
#include "supplicant/ReplyText.h"

namespace service::supplicant {
namespace {

constexpr uint32_t kConnected = 0;     // NdisMediaStateConnected
constexpr uint32_t kDisconnected = 1;  // NdisMediaStateDisconnected
constexpr int32_t kNoSignalDbm = -100;
constexpr uint32_t kHighestAuthMode = 7;  // WPA2-PSK
constexpr uint32_t kAuthModeWpa2 = 6;
constexpr size_t kMaxBssEntries = 256;
// A link figure read from wpa_supplicant serves the requests of one refresh tick.
constexpr auto kSignalFreshness = std::chrono::milliseconds(500);
// While the interface or wpa_supplicant is missing, it is looked for this often.
constexpr long kRetryMilliseconds = 500;
// While wpa_supplicant is attached, it is PINGed this often: a crash shows no other way.
constexpr long kWatchMilliseconds = 2000;
// A client request waits on wpa_supplicant this long at most, all its commands together;
// the loop serves the other clients only between requests.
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

OidReply Failure(int32_t status) {
  return OidReply{status, {}};
}

OidReply Success() {
  return OidReply{wire::kStatusSuccess, {}};
}

OidReply Answer(uint32_t outCapacity, const void* data, size_t size) {
  if (outCapacity < size) return Failure(wire::kStatusBadSize);
  const auto* bytes = static_cast<const uint8_t*>(data);
  return OidReply{wire::kStatusSuccess, std::vector<uint8_t>(bytes, bytes + size)};
}

template <typename T>
OidReply AnswerValue(uint32_t outCapacity, const T& value) {
  return Answer(outCapacity, &value, sizeof(value));
}

std::optional<uint32_t> ReadU32(const uint8_t* in, uint32_t inSize) {
  if (inSize != sizeof(uint32_t)) return std::nullopt;
  uint32_t value = 0;
  std::memcpy(&value, in, sizeof(value));
  return value;
}

OidReply SetU32(const uint8_t* in, uint32_t inSize, uint32_t& field, uint32_t low, uint32_t high) {
  auto value = ReadU32(in, inSize);
  if (!value) return Failure(wire::kStatusBadSize);
  if (*value < low || *value > high) return Failure(wire::kStatusGeneralError);
  field = *value;
  return Success();
}

// A kernel answer to a setting: EPERM (no CAP_NET_ADMIN) and every other refusal is a
// general error for the utility.
OidReply KernelOutcome(int result, const char* what) {
  if (result == 0) return Success();
  std::fprintf(stderr, "trelvaned: %s: %s\n", what, std::strerror(-result));
  return Failure(wire::kStatusGeneralError);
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

bool IsKnownFrequency(uint32_t kHz) {
  for (uint32_t channel = 1; channel <= 14; ++channel) {
    if (ChannelFrequencyKhz(channel) == kHz) return true;
  }
  return kHz >= 4915000 && kHz <= 5825000 && kHz % 5000 == 0;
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

bool RadioBackend::Present() const {
  return ifindex_ != 0 && wpa_.IsOpen();
}

std::vector<int> RadioBackend::EventDescriptors() const {
  std::vector<int> fds = {linkWatch_.Descriptor(), retryTimerFd_};
  if (wpa_.IsOpen()) fds.push_back(wpa_.EventDescriptor());
  return fds;
}

void RadioBackend::ServiceEvents() {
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
    RequestReapply(0);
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
  scanEntries_.clear();
  for (const BssRecord& bss : bssList_) scanEntries_.push_back(BuildRadioScanEntry(bss));
  scanCursor_ = 0;
  continuationAllowed_ = false;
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

const RadioBackend::SignalSample& RadioBackend::Signal() {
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

StationCounters RadioBackend::Counters() {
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

void RadioBackend::RequestReapply(uint32_t readyZeros) {
  reapply_.Request(readyZeros);
}

void RadioBackend::SetEepromError(bool on) {
  eepromError_ = on;
}

void RadioBackend::ReplaceScenario(Scenario) {
  throw ScenarioError("a real adapter has no scenario to load");
}

void RadioBackend::PowerUp() {
  // The settings kept for the utility return to their power-up values; the link, the scan
  // list and a pending re-apply request belong to the interface and stay.
  kept_ = Kept{};
  reapply_.DisarmReady();
}

OidReply RadioBackend::Handle(uint32_t selector, const uint8_t* in, uint32_t inSize,
                              uint32_t outCapacity) {
  const uint32_t oid = selector & ~OID_SET_FLAG;
  requestDeadline_ = std::chrono::steady_clock::now() + kRequestBudget;
  OidReply reply = (selector & OID_SET_FLAG) != 0 ? Set(oid, in, inSize) : Query(oid, outCapacity);
  requestDeadline_.reset();
  return reply;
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

OidReply RadioBackend::Query(uint32_t oid, uint32_t cap) {
  switch (oid) {
    case OID_GEN_MEDIA_CONNECT_STATUS:
      return AnswerValue(cap, link_ ? kConnected : kDisconnected);
    case OID_GEN_RCV_OK:
      return AnswerValue(cap, static_cast<uint32_t>(Counters().rxPackets));
    case OID_GEN_RCV_NO_BUFFER:
      return AnswerValue(cap, static_cast<uint32_t>(Counters().rxDropped));
    case OID_802_3_CURRENT_ADDRESS:
      if (!mac_) return Failure(wire::kStatusNotReady);
      return Answer(cap, mac_->data(), mac_->size());
    case OID_802_11_BSSID: {
      MacAddress bssid{};
      if (link_) bssid = link_->bssid;
      return Answer(cap, bssid.data(), bssid.size());
    }
    case OID_802_11_SSID: {
      NDIS_802_11_SSID ssid{};
      if (link_) {
        ssid.SsidLength = static_cast<uint32_t>(link_->ssid.size());
        std::memcpy(ssid.Ssid, link_->ssid.data(), link_->ssid.size());
      }
      return AnswerValue(cap, ssid);
    }
    case OID_802_11_INFRASTRUCTURE_MODE:
      return AnswerValue(cap, kept_.join.infrastructureMode);
    case OID_802_11_AUTHENTICATION_MODE:
      return AnswerValue(cap, kept_.join.authenticationMode);
    case OID_802_11_WEP_STATUS:
      return AnswerValue(cap, kept_.join.wepStatus);
    case OID_802_11_ADD_KEY:
      return QueryKey(false, cap);
    case ZX_OID_802_11_ADD_WPA:
      return QueryKey(true, cap);
    case OID_802_11_DISASSOCIATE:
    case OID_802_11_BSSID_LIST_SCAN:
    case OID_802_11_REMOVE_KEY:
    case ZX_OID_802_11_RESET_COUNTERS:
      return Success();
    case ZX_OID_802_11_QUERY_REAPPLY_REQUEST:
      return AnswerValue(cap, reapply_.AnswerRequest());
    case ZX_OID_802_11_QUERY_REAPPLY_READY:
      return AnswerValue(cap, reapply_.AnswerReady());
    case OID_802_11_NETWORK_TYPES_SUPPORTED: {
      NDIS_802_11_NETWORK_TYPE_LIST list{};
      list.NumberOfItems = 2;
      list.NetworkType[0] = Ndis802_11DS;
      list.NetworkType[1] = Ndis802_11OFDM24;
      return AnswerValue(cap, list);
    }
    case OID_802_11_RSSI:
      return AnswerValue(cap, link_ ? Signal().rssiDbm : kNoSignalDbm);
    case OID_802_11_FRAGMENTATION_THRESHOLD:
      return AnswerValue(cap, kept_.fragmentationThreshold);
    case OID_802_11_RTS_THRESHOLD:
      return AnswerValue(cap, kept_.rtsThreshold);
    case OID_802_11_DESIRED_RATES:
      return Answer(cap, kept_.desiredRates.data(), kept_.desiredRates.size());
    case OID_802_11_CONFIGURATION:
      return QueryConfiguration(cap);
    case OID_802_11_POWER_MODE:
      return AnswerValue(cap, kept_.powerMode);
    case OID_802_11_BSSID_LIST:
      return QueryScanBlock(true, cap);
    case ZX_OID_802_11_BSSID_LIST_NEXT:
      return QueryScanBlock(false, cap);
    case OID_802_11_STATISTICS:
      return QueryStatistics(cap);
    case ZX_OID_802_11_PREAMBLE:
      return AnswerValue(cap, kept_.preamble);
    case ZX_OID_802_11_QUERY_LINK_STATUS:
      return QueryLinkStatus(cap);
    case ZX_OID_802_11_RADIO: {
      const uint8_t payload[4] = {static_cast<uint8_t>(RadioOn() ? 1 : 0), 0, 0, 0};
      return Answer(cap, payload, sizeof(payload));
    }
    case ZX_OID_802_11_PHY_MODE:
      return AnswerValue(cap, kept_.phyMode);
    case ZX_OID_802_11_STA_CONFIG:
      return QueryStaConfig(cap);
    case ZX_OID_802_11_TX_POWER_PERCENT:
      return AnswerValue(cap, kept_.txPowerPercent);
    case ZX_OID_802_11_LAST_JOIN_RESULT:
      return QueryLastJoinResult(cap);
    case ZX_OID_VERSION_INFO:  // a real interface has no EEPROM version to report
    default:
      return Failure(wire::kStatusUnsupported);
  }
}

OidReply RadioBackend::Set(uint32_t oid, const uint8_t* in, uint32_t inSize) {
  switch (oid) {
    case OID_802_11_BSSID: {
      if (inSize != 6) return Failure(wire::kStatusBadSize);
      JoinTarget target;
      MacAddress bssid{};
      std::memcpy(bssid.data(), in, bssid.size());
      target.bssid = bssid;
      auto known = std::find_if(bssList_.begin(), bssList_.end(),
                                [&](const BssRecord& bss) { return bss.bssid == bssid; });
      if (known != bssList_.end()) target.ssid = SsidFromIes(known->ies);
      return Join(target);
    }
    case OID_802_11_SSID: {
      if (inSize != sizeof(NDIS_802_11_SSID)) return Failure(wire::kStatusBadSize);
      NDIS_802_11_SSID record{};
      std::memcpy(&record, in, sizeof(record));
      if (record.SsidLength > sizeof(record.Ssid)) return Failure(wire::kStatusGeneralError);
      JoinTarget target;
      target.ssid.assign(reinterpret_cast<const char*>(record.Ssid), record.SsidLength);
      target.hidden = std::none_of(bssList_.begin(), bssList_.end(), [&](const BssRecord& bss) {
        return SsidFromIes(bss.ies) == target.ssid;
      });
      return Join(target);
    }
    case OID_802_11_INFRASTRUCTURE_MODE:
      return SetU32(in, inSize, kept_.join.infrastructureMode, Ndis802_11IBSS,
                    Ndis802_11AutoUnknown);
    case OID_802_11_DISASSOCIATE:
    case OID_802_11_BSSID_LIST_SCAN:
    case ZX_OID_802_11_RESET_COUNTERS:
      if (inSize != 0 && inSize != sizeof(uint32_t)) return Failure(wire::kStatusBadSize);
      if (oid == OID_802_11_DISASSOCIATE) return Disassociate();
      if (oid == OID_802_11_BSSID_LIST_SCAN) return Scan();
      counterBase_ = haveNl80211_ && ifindex_ != 0
                         ? nl80211_.Stations(ifindex_).value_or(StationCounters{})
                         : StationCounters{};
      return Success();
    case OID_802_11_AUTHENTICATION_MODE: {
      OidReply reply = SetU32(in, inSize, kept_.join.authenticationMode, Ndis802_11AuthModeOpen,
                              kHighestAuthMode);
      if (reply.status != wire::kStatusSuccess) return reply;
      // Kept, so that the join that follows is refused too, but refused now already:
      // 802.1X and WPA-None cannot be done here.
      const uint32_t mode = kept_.join.authenticationMode;
      if (mode == Ndis802_11AuthModeWPA || mode == Ndis802_11AuthModeWPANone ||
          mode == kAuthModeWpa2) {
        return Failure(wire::kStatusGeneralError);
      }
      return reply;
    }
    case OID_802_11_WEP_STATUS:
      return SetU32(in, inSize, kept_.join.wepStatus, Ndis802_11WEPEnabled,
                    Ndis802_11Encryption3KeyAbsent);
    case OID_802_11_ADD_KEY:
      return SetKey(false, in, inSize);
    case ZX_OID_802_11_ADD_WPA:
      return SetKey(true, in, inSize);
    case OID_802_11_REMOVE_KEY:
      return RemoveKey(in, inSize);
    case OID_802_11_FRAGMENTATION_THRESHOLD:
      return SetThreshold(in, inSize, false);
    case OID_802_11_RTS_THRESHOLD:
      return SetThreshold(in, inSize, true);
    case OID_802_11_DESIRED_RATES:
      return SetDesiredRates(in, inSize);
    case OID_802_11_CONFIGURATION:
      return SetConfiguration(in, inSize);
    case OID_802_11_POWER_MODE:
      return SetPowerMode(in, inSize);
    case ZX_OID_802_11_PREAMBLE:
      return SetU32(in, inSize, kept_.preamble, 0, UINT32_MAX);
    case ZX_OID_802_11_RADIO:
      return SetRadio(in, inSize);
    case ZX_OID_802_11_PHY_MODE:
      return SetU32(in, inSize, kept_.phyMode, 0, 3);
    case ZX_OID_802_11_STA_CONFIG: {
      if (inSize != sizeof(ZX_802_11_STA_CONFIG)) return Failure(wire::kStatusBadSize);
      ZX_802_11_STA_CONFIG config{};
      std::memcpy(&config, in, sizeof(config));
      kept_.staSettings = {config.EnableTxBurst, config.EnableTurboRate, config.UseBGProtection,
                           config.UseShortSlotTime, config.UseOfdmRatesIn11gAdhoc};
      return Success();
    }
    case ZX_OID_802_11_TX_POWER_PERCENT:
      return SetTxPower(in, inSize);
    default:
      return Failure(wire::kStatusUnsupported);
  }
}

bool RadioBackend::RadioOn() const {
  return radioSwitch_.On().value_or(kept_.radioOn != 0);
}

OidReply RadioBackend::Scan() {
  if (!RadioOn()) return Failure(wire::kStatusGeneralError);
  // Answered as soon as wpa_supplicant takes the request; the list read that follows waits
  // for the sweep's results when they are late.
  if (!StartSweep()) return Failure(wire::kStatusGeneralError);
  sweepAwaited_ = true;
  return Success();
}

void RadioBackend::ForgetOwnNetwork() {
  if (!ownNetworkId_) return;
  Ask("REMOVE_NETWORK " + std::to_string(*ownNetworkId_));
  ownNetworkId_.reset();
}

OidReply RadioBackend::Join(JoinTarget target) {
  if (!RadioOn()) {
    tracker_.Refused(JoinFailure::kRadioOff);
    return Failure(wire::kStatusGeneralError);
  }
  const NetworkBlock block = BuildNetworkBlock(kept_.join, target);
  if (block.refusal) {
    // The old link goes, as it would on the adapter, and the reason is there to read.
    Ask("DISCONNECT");
    tracker_.Refused(*block.refusal);
    return Failure(wire::kStatusGeneralError);
  }
  ForgetOwnNetwork();
  auto added = Ask("ADD_NETWORK");
  auto id =
      added ? ParseInteger(std::string_view(*added).substr(0, added->find('\n'))) : std::nullopt;
  if (!id || *id < 0 || *id > INT_MAX) {
    tracker_.Refused(JoinFailure::kUnknown);
    return Failure(wire::kStatusGeneralError);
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
      return Failure(wire::kStatusGeneralError);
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
    return Failure(wire::kStatusGeneralError);
  }
  return Success();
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

OidReply RadioBackend::Disassociate() {
  ForgetOwnNetwork();
  if (!AskOk("DISCONNECT")) return Failure(wire::kStatusGeneralError);
  return Success();
}

OidReply RadioBackend::QueryScanBlock(bool first, uint32_t cap) {
  if (first && wpa_.IsOpen()) {
    // The events that arrived since the last round, and the results of a sweep a client
    // asked for that ends late, go into the list read now.
    if (sweepAwaited_ && requestDeadline_) AwaitSweepResults(*requestDeadline_);
    sweepAwaited_ = false;
    HandleWaitingEvents();
    if (listStale_ && wpa_.IsOpen()) RefreshScanList();
  }
  if (first) {
    scanCursor_ = 0;
    continuationAllowed_ = true;
  }
  if (!first && !continuationAllowed_) return Success();
  if (cap < sizeof(NDIS_802_11_BSSID_LIST_EX)) return Failure(wire::kStatusBadSize);
  const size_t capacity = std::min<size_t>(cap, wire::kMaxStructureSize);
  ScanBlock block = PackScanBlock(scanEntries_, scanCursor_, capacity);
  if (block.next == scanCursor_ && scanCursor_ < scanEntries_.size()) {
    return Failure(wire::kStatusBadSize);
  }
  scanCursor_ = block.next;
  if (scanCursor_ >= scanEntries_.size()) continuationAllowed_ = false;
  return OidReply{wire::kStatusSuccess, std::move(block.bytes)};
}

OidReply RadioBackend::QueryKey(bool wpaRecord, uint32_t cap) const {
  const JoinSettings& join = kept_.join;
  std::vector<uint8_t> material;
  uint32_t keyIndex = kKeyTransmitBit;
  bool broadcast = false;
  if (!wpaRecord && join.transmitSlot >= 0 && !join.wepKeys[join.transmitSlot].empty()) {
    material = join.wepKeys[join.transmitSlot];
    keyIndex |= static_cast<uint32_t>(join.transmitSlot);
    broadcast = true;
  } else if (join.pairwiseMasterKey) {
    material.assign(join.pairwiseMasterKey->begin(), join.pairwiseMasterKey->end());
  } else {
    return Success();
  }
  NDIS_802_11_KEY record{};
  record.Length = static_cast<uint32_t>(material.size()) + kKeyRecordOverhead;
  record.KeyIndex = keyIndex;
  record.KeyLength = static_cast<uint32_t>(material.size());
  if (broadcast) std::memset(record.BSSID, 0xFF, sizeof(record.BSSID));
  std::memcpy(record.KeyMaterial, material.data(), material.size());
  return Answer(cap, &record, record.Length);
}

OidReply RadioBackend::QueryStaConfig(uint32_t cap) const {
  ZX_802_11_STA_CONFIG config{};
  config.EnableTxBurst = kept_.staSettings[0];
  config.EnableTurboRate = kept_.staSettings[1];
  config.UseBGProtection = kept_.staSettings[2];
  config.UseShortSlotTime = kept_.staSettings[3];
  config.UseOfdmRatesIn11gAdhoc = kept_.staSettings[4];
  config.HwRadioStatus = RadioOn() ? 1 : 0;
  config.Rsv1 = kept_.staReserved;
  config.SystemErrorBitmap = eepromError_ ? 1u : 0u;
  return AnswerValue(cap, config);
}

OidReply RadioBackend::QueryLinkStatus(uint32_t cap) {
  ZX_802_11_LINK_STATUS status{};
  const StationCounters counters = Counters();
  status.TxBytes = static_cast<uint32_t>(counters.txBytes);  // wraps at 2^32
  status.RxBytes = static_cast<uint32_t>(counters.rxBytes);
  if (link_) {
    const SignalSample& signal = Signal();
    // The kernel's rate (100 kbit/s units) is exact; wpa_supplicant's is whole Mbps.
    status.TxRate = counters.txBitrate100k != 0 ? counters.txBitrate100k / 5 : signal.txRateUnits;
    status.LinkQualityRaw = static_cast<uint32_t>(std::clamp((signal.rssiDbm + 90) * 3 / 2, 0, 75));
  }
  return AnswerValue(cap, status);
}

OidReply RadioBackend::QueryStatistics(uint32_t cap) {
  const StationCounters counters = Counters();
  NDIS_802_11_STATISTICS statistics{};
  statistics.Length = sizeof(statistics);
  // The 64-bit fields sit at 4-byte alignment: written byte-wise, never through a reference.
  auto put = [&statistics](size_t offset, uint64_t value) {
    std::memcpy(reinterpret_cast<uint8_t*>(&statistics) + offset, &value, sizeof(value));
  };
  put(offsetof(NDIS_802_11_STATISTICS, TransmittedFragmentCount), counters.txPackets);
  put(offsetof(NDIS_802_11_STATISTICS, FailedCount), counters.txFailed);
  put(offsetof(NDIS_802_11_STATISTICS, RetryCount), counters.txRetries);
  put(offsetof(NDIS_802_11_STATISTICS, ACKFailureCount), counters.txFailed);
  put(offsetof(NDIS_802_11_STATISTICS, ReceivedFragmentCount), counters.rxPackets);
  return AnswerValue(cap, statistics);
}

OidReply RadioBackend::QueryConfiguration(uint32_t cap) const {
  NDIS_802_11_CONFIGURATION config{};
  config.Length = sizeof(config);
  config.BeaconPeriod = kept_.beaconPeriod;
  config.ATIMWindow = kept_.atimWindow;
  config.DSConfig = link_ && link_->frequencyMhz != 0 ? MhzToKhz(link_->frequencyMhz)
                                                      : kept_.join.adhocFrequencyKhz;
  return AnswerValue(cap, config);
}

OidReply RadioBackend::QueryLastJoinResult(uint32_t cap) const {
  const JoinResult& result = tracker_.Result();
  ZX_LAST_JOIN_RESULT record{};
  record.State = static_cast<uint32_t>(result.state);
  record.Reason = result.state == JoinState::kFailed ? static_cast<uint32_t>(result.reason) : 0;
  record.Detail = result.detail;
  return AnswerValue(cap, record);
}

OidReply RadioBackend::SetKey(bool wpaRecord, const uint8_t* in, uint32_t inSize) {
  constexpr uint32_t kHeader = offsetof(NDIS_802_11_KEY, KeyMaterial);
  if (inSize < kHeader) return Failure(wire::kStatusBadSize);
  NDIS_802_11_KEY record{};
  std::memcpy(&record, in, std::min<size_t>(inSize, sizeof(record)));
  if (record.KeyLength > sizeof(record.KeyMaterial) || record.Length != inSize ||
      record.Length != record.KeyLength + kKeyRecordOverhead) {
    return Failure(wire::kStatusBadSize);
  }
  JoinSettings& join = kept_.join;
  if (record.KeyLength == 32) {
    // ADD_WPA carries the pairwise master key of PSK joins; ADD_KEY with 32 bytes is the
    // WPA-None key, kept apart so that it never replaces the other.
    PairwiseMasterKey key{};
    std::memcpy(key.data(), record.KeyMaterial, key.size());
    (wpaRecord ? join.pairwiseMasterKey : kept_.wpaNoneKey) = key;
    return Success();
  }
  if (wpaRecord || (record.KeyLength != 5 && record.KeyLength != 13)) {
    return Failure(wire::kStatusGeneralError);
  }
  const uint32_t slot = record.KeyIndex & ~kKeyTransmitBit;
  if (slot > 3) return Failure(wire::kStatusGeneralError);
  join.wepKeys[slot].assign(record.KeyMaterial, record.KeyMaterial + record.KeyLength);
  if ((record.KeyIndex & kKeyTransmitBit) != 0) join.transmitSlot = static_cast<int>(slot);
  return Success();
}

OidReply RadioBackend::RemoveKey(const uint8_t* in, uint32_t inSize) {
  if (inSize != sizeof(NDIS_802_11_REMOVE_KEY)) return Failure(wire::kStatusBadSize);
  NDIS_802_11_REMOVE_KEY record{};
  std::memcpy(&record, in, sizeof(record));
  const uint32_t slot = record.KeyIndex & ~kKeyTransmitBit;
  if (record.Length != sizeof(record) || slot > 3) return Failure(wire::kStatusGeneralError);
  kept_.join.wepKeys[slot].clear();
  return Success();
}

OidReply RadioBackend::SetConfiguration(const uint8_t* in, uint32_t inSize) {
  if (inSize != sizeof(NDIS_802_11_CONFIGURATION)) return Failure(wire::kStatusBadSize);
  NDIS_802_11_CONFIGURATION config{};
  std::memcpy(&config, in, sizeof(config));
  if (!IsKnownFrequency(config.DSConfig)) return Failure(wire::kStatusGeneralError);
  kept_.beaconPeriod = config.BeaconPeriod;
  kept_.atimWindow = config.ATIMWindow;
  kept_.join.adhocFrequencyKhz = config.DSConfig;
  return Success();
}

OidReply RadioBackend::SetRadio(const uint8_t* in, uint32_t inSize) {
  if (inSize != 4) return Failure(wire::kStatusBadSize);
  if (in[0] > 1) return Failure(wire::kStatusGeneralError);
  const bool on = in[0] == 1;
  const bool wasOn = RadioOn();
  if (radioSwitch_.On().has_value()) {
    std::string error;
    if (!radioSwitch_.Set(on, &error)) {
      std::fprintf(stderr, "trelvaned: %s\n", error.c_str());
      return Failure(wire::kStatusGeneralError);
    }
  }
  kept_.radioOn = on ? 1 : 0;
  if (!on) {
    link_.reset();
    tracker_.Disconnected();
  } else if (!wasOn) {
    // The link went with the radio: the utility applies its active profile again.
    RequestReapply(0);
  }
  return Success();
}

OidReply RadioBackend::SetThreshold(const uint8_t* in, uint32_t inSize, bool rts) {
  auto value = ReadU32(in, inSize);
  if (!value) return Failure(wire::kStatusBadSize);
  // NDIS: 2347 (RTS) and 2346 (fragmentation) and above mean "off"; the kernel wants
  // fragments of at least 256 bytes and an even size.
  const uint32_t off = rts ? 2347 : 2346;
  if (!rts && *value < 256) return Failure(wire::kStatusGeneralError);
  if (!haveNl80211_ || ifindex_ == 0) return Failure(wire::kStatusGeneralError);
  const uint32_t bytes = KernelThreshold(*value, off, !rts);
  const int result = rts ? nl80211_.SetRtsThreshold(ifindex_, bytes)
                         : nl80211_.SetFragmentationThreshold(ifindex_, bytes);
  OidReply reply = KernelOutcome(result, rts ? "RTS threshold" : "fragmentation threshold");
  if (reply.status == wire::kStatusSuccess) {
    (rts ? kept_.rtsThreshold : kept_.fragmentationThreshold) = std::min(*value, off);
  }
  return reply;
}

OidReply RadioBackend::SetTxPower(const uint8_t* in, uint32_t inSize) {
  auto value = ReadU32(in, inSize);
  if (!value) return Failure(wire::kStatusBadSize);
  if (*value < 1 || *value > 100) return Failure(wire::kStatusGeneralError);
  if (!haveNl80211_ || ifindex_ == 0) return Failure(wire::kStatusGeneralError);
  OidReply reply =
      KernelOutcome(nl80211_.SetTxPowerLimit(ifindex_, TxPowerLimitMbm(*value)), "transmit power");
  if (reply.status == wire::kStatusSuccess) kept_.txPowerPercent = *value;
  return reply;
}

OidReply RadioBackend::SetPowerMode(const uint8_t* in, uint32_t inSize) {
  auto value = ReadU32(in, inSize);
  if (!value) return Failure(wire::kStatusBadSize);
  if (*value > Ndis802_11PowerModeFast_PSP) return Failure(wire::kStatusGeneralError);
  if (!haveNl80211_ || ifindex_ == 0) return Failure(wire::kStatusGeneralError);
  OidReply reply = KernelOutcome(nl80211_.SetPowerSave(ifindex_, *value != Ndis802_11PowerModeCAM),
                                 "power save");
  if (reply.status == wire::kStatusSuccess) kept_.powerMode = *value;
  return reply;
}

OidReply RadioBackend::SetDesiredRates(const uint8_t* in, uint32_t inSize) {
  if (inSize != kept_.desiredRates.size()) return Failure(wire::kStatusBadSize);
  std::vector<uint8_t> rates;
  for (uint32_t i = 0; i < inSize; ++i) {
    const uint8_t rate = in[i] & 0x7F;  // without the basic-rate bit
    if (rate != 0 && std::find(rates.begin(), rates.end(), rate) == rates.end()) {
      rates.push_back(rate);
    }
  }
  if (rates.empty()) return Failure(wire::kStatusGeneralError);
  if (!haveNl80211_ || ifindex_ == 0) return Failure(wire::kStatusGeneralError);
  OidReply reply = KernelOutcome(nl80211_.SetLegacyRates(ifindex_, rates), "rates");
  if (reply.status == wire::kStatusSuccess) {
    std::memcpy(kept_.desiredRates.data(), in, kept_.desiredRates.size());
  }
  return reply;
}

}  // namespace service::supplicant
