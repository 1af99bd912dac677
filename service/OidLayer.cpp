// SPDX-License-Identifier: GPL-3.0-or-later
#include "OidLayer.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>

#include "ScanEntries.h"
#include "driver/DriverRecords.h"
#include "driver/OidCatalogue.h"
#include "platform/ServiceWire.h"

namespace service {
namespace {

constexpr uint32_t kConnected = 0;     // NdisMediaStateConnected
constexpr uint32_t kDisconnected = 1;  // NdisMediaStateDisconnected
// Reported as the RSSI whenever there is no current link, without asking the adapter for a signal.
constexpr int32_t kNoSignalDbm = -100;

// Where the twelve counters of TrafficCounters::statistics go in NDIS_802_11_STATISTICS.
constexpr size_t kStatisticsOffsets[12] = {
    offsetof(NDIS_802_11_STATISTICS, TransmittedFragmentCount),
    offsetof(NDIS_802_11_STATISTICS, MulticastTransmittedFrameCount),
    offsetof(NDIS_802_11_STATISTICS, FailedCount),
    offsetof(NDIS_802_11_STATISTICS, RetryCount),
    offsetof(NDIS_802_11_STATISTICS, MultipleRetryCount),
    offsetof(NDIS_802_11_STATISTICS, RTSSuccessCount),
    offsetof(NDIS_802_11_STATISTICS, RTSFailureCount),
    offsetof(NDIS_802_11_STATISTICS, ACKFailureCount),
    offsetof(NDIS_802_11_STATISTICS, FrameDuplicateCount),
    offsetof(NDIS_802_11_STATISTICS, ReceivedFragmentCount),
    offsetof(NDIS_802_11_STATISTICS, MulticastReceivedFrameCount),
    offsetof(NDIS_802_11_STATISTICS, FCSErrorCount),
};

OidReply Failure(int32_t status) {
  return OidReply{status, {}};
}

OidReply Success() {
  return OidReply{wire::kStatusSuccess, {}};
}

// Turns the adapter's boolean result into success or a general error, always with an empty
// payload.
OidReply Outcome(bool done) {
  return done ? Success() : Failure(wire::kStatusGeneralError);
}

// Replies are never truncated: a capacity below `size` gives BadSize with no bytes, so a 4-byte
// value asked for with capacity 2 fails.
OidReply Answer(uint32_t outCapacity, const void* data, size_t size) {
  if (outCapacity < size) return Failure(wire::kStatusBadSize);
  const auto* bytes = static_cast<const uint8_t*>(data);
  return OidReply{wire::kStatusSuccess, std::vector<uint8_t>(bytes, bytes + size)};
}

// Sends the object's raw bytes, sizeof(T) of them, in host layout including any padding.
template <typename T>
OidReply AnswerValue(uint32_t outCapacity, const T& value) {
  return Answer(outCapacity, &value, sizeof(value));
}

// Only exactly four bytes count; 3 or 8 give nullopt, and memcpy reads them without assuming
// alignment, in host byte order.
std::optional<uint32_t> ReadU32(const uint8_t* in, uint32_t inSize) {
  if (inSize != sizeof(uint32_t)) return std::nullopt;
  uint32_t value = 0;
  std::memcpy(&value, in, sizeof(value));
  return value;
}

// A setting kept here only: a set of exactly 4 bytes within [low, high] replaces `field`.
OidReply SetU32(const uint8_t* in, uint32_t inSize, uint32_t& field, uint32_t low, uint32_t high) {
  const auto value = ReadU32(in, inSize);
  if (!value) return Failure(wire::kStatusBadSize);
  // The range is inclusive; a wrong size gives BadSize and an out-of-range value gives
  // GeneralError, and in both cases `field` keeps its old value.
  if (*value < low || *value > high) return Failure(wire::kStatusGeneralError);
  field = *value;
  return Success();
}

bool IsKnownFrequency(uint32_t kHz) {
  // The 2.4 GHz channels 1 to 14 are matched through ChannelFrequencyKhz; otherwise any multiple
  // of 5000 kHz from 4915000 to 5825000 passes, so 5180000 is accepted and 5182000 is not.
  for (uint32_t channel = 1; channel <= 14; ++channel) {
    if (ChannelFrequencyKhz(channel) == kHz) return true;
  }
  // 5 GHz channels, for adapters that list OFDM5.
  return kHz >= 4915000 && kHz <= 5825000 && kHz % 5000 == 0;
}

// The BSSID and name of one scan-list entry; nullopt for an entry too short to hold them.
struct EntryIdentity {
  MacAddress bssid{};
  std::string ssid;
};

// The fixed part is copied into a local record so no aligned access is assumed, and a length
// larger than the name array is refused so the assign never reads past it.
std::optional<EntryIdentity> IdentityOf(const std::vector<uint8_t>& entry) {
  if (entry.size() < sizeof(NDIS_WLAN_BSSID_EX)) return std::nullopt;
  NDIS_WLAN_BSSID_EX fixed{};
  std::memcpy(&fixed, entry.data(), sizeof(fixed));
  if (fixed.Ssid.SsidLength > sizeof(fixed.Ssid.Ssid)) return std::nullopt;
  EntryIdentity identity;
  std::memcpy(identity.bssid.data(), fixed.MacAddress, identity.bssid.size());
  identity.ssid.assign(reinterpret_cast<const char*>(fixed.Ssid.Ssid), fixed.Ssid.SsidLength);
  return identity;
}

}  // namespace

// The layer registers itself with the adapter for callbacks such as AdapterReturned and
// unregisters in the destructor; adapter_ is a reference used for the whole lifetime.
OidLayer::OidLayer(Adapter& adapter) : adapter_(adapter) {
  adapter_.Attach(this);
}

OidLayer::~OidLayer() {
  adapter_.Attach(nullptr);
}

// Sets returnedSincePowerUp_ so that a PowerUp before the utility has read this request does not
// lose it.
void OidLayer::AdapterReturned() {
  reapply_.Request(0);
  returnedSincePowerUp_ = true;
}

// The count is passed on unchanged to the reapply state.
void OidLayer::RequestReapply(uint32_t readyZeros) {
  reapply_.Request(readyZeros);
}

void OidLayer::SetEepromError(bool on) {
  adapter_.SetEepromError(on);
}

void OidLayer::ReplaceScenario(Scenario scenario) {
  adapter_.ReplaceScenario(std::move(scenario));
}

// Kept settings are cleared before the adapter resets, then the reapply state; a return not yet
// answered (the flag is cleared when a nonzero request is read) is requested again.
void OidLayer::PowerUp() {
  kept_ = Kept{};
  adapter_.PowerUp();
  reapply_.Reset();
  // An adapter that came back is plugged in by its return: its request stays.
  if (returnedSincePowerUp_) reapply_.Request(0);
  returnedSincePowerUp_ = false;
}

// These three only forward to the adapter.
std::vector<int> OidLayer::EventDescriptors() const {
  return adapter_.EventDescriptors();
}

void OidLayer::ServiceEvents() {
  adapter_.ServiceEvents();
}

bool OidLayer::Present() const {
  return adapter_.Present();
}

// BeginRequest comes first so the adapter's traffic advances before any counter is read; the set
// flag picks Set or Query and is stripped before dispatch, so sets ignore outCapacity and queries
// ignore the input bytes.
OidReply OidLayer::Handle(uint32_t selector, const uint8_t* in, uint32_t inSize,
                          uint32_t outCapacity) {
  adapter_.BeginRequest();
  const uint32_t oid = selector & ~OID_SET_FLAG;
  if ((selector & OID_SET_FLAG) != 0) return Set(oid, in, inSize);
  return Query(oid, outCapacity);
}

OidReply OidLayer::Query(uint32_t oid, uint32_t cap) {
  switch (oid) {
    case OID_GEN_MEDIA_CONNECT_STATUS:
      return AnswerValue(cap, adapter_.CurrentLink() ? kConnected : kDisconnected);
    case OID_GEN_RCV_OK:
      // The counters are truncated to 32 bits, so they wrap at 2^32.
      return AnswerValue(cap, static_cast<uint32_t>(adapter_.Counters().rxFrames));
    case OID_GEN_RCV_NO_BUFFER:
      return AnswerValue(cap, static_cast<uint32_t>(adapter_.Counters().rxNoBuffer));
    case OID_802_3_CURRENT_ADDRESS: {
      const auto mac = adapter_.Address();
      if (!mac) return Failure(wire::kStatusNotReady);
      return Answer(cap, mac->data(), mac->size());
    }
    case OID_802_11_BSSID: {
      MacAddress bssid{};
      // Without a link the reply is still a success, with an all-zero BSSID.
      if (const auto link = adapter_.CurrentLink()) bssid = link->bssid;
      return Answer(cap, bssid.data(), bssid.size());
    }
    case OID_802_11_SSID: {
      NDIS_802_11_SSID ssid{};
      // The name is cut to the record's array, and the length stays zero when not associated.
      if (const auto link = adapter_.CurrentLink()) {
        const size_t length = std::min(link->ssid.size(), sizeof(ssid.Ssid));
        ssid.SsidLength = static_cast<uint32_t>(length);
        std::memcpy(ssid.Ssid, link->ssid.data(), length);
      }
      return AnswerValue(cap, ssid);
    }
    case OID_802_11_INFRASTRUCTURE_MODE:
      // These three report the kept join settings as last set, not anything the adapter
      // negotiated.
      return AnswerValue(cap, kept_.join.infrastructureMode);
    case OID_802_11_AUTHENTICATION_MODE:
      return AnswerValue(cap, kept_.join.authenticationMode);
    case OID_802_11_WEP_STATUS:
      return AnswerValue(cap, kept_.join.wepStatus);
    case OID_802_11_ADD_KEY:
      return QueryKey(false, cap);
    case ZX_OID_802_11_ADD_WPA:
      return QueryKey(true, cap);
    // Actions have nothing to report.
    case OID_802_11_DISASSOCIATE:
    case OID_802_11_BSSID_LIST_SCAN:
    case OID_802_11_REMOVE_KEY:
    case ZX_OID_802_11_RESET_COUNTERS:
      return Success();
    case ZX_OID_802_11_QUERY_REAPPLY_REQUEST: {
      const uint32_t requested = reapply_.AnswerRequest();
      // A nonzero answer clears returnedSincePowerUp_, so a later PowerUp does not renew a request
      // the utility has already seen.
      if (requested != 0) returnedSincePowerUp_ = false;
      return AnswerValue(cap, requested);
    }
    case ZX_OID_802_11_QUERY_REAPPLY_READY:
      return AnswerValue(cap, reapply_.AnswerReady());
    case OID_802_11_NETWORK_TYPES_SUPPORTED: {
      // NumberOfItems tells the whole count; as many types as the record holds follow.
      NDIS_802_11_NETWORK_TYPE_LIST list{};
      const std::vector<uint32_t> types = adapter_.NetworkTypes();
      list.NumberOfItems = static_cast<uint32_t>(types.size());
      // With two types, NetworkType[2] and [3] stay zero; with six, NumberOfItems says 6 but only
      // four are filled.
      for (size_t i = 0; i < types.size() && i < 4; ++i) list.NetworkType[i] = types[i];
      return AnswerValue(cap, list);
    }
    case OID_802_11_RSSI:
      // Signal() is called only while linked; otherwise kNoSignalDbm is reported.
      return AnswerValue(cap, adapter_.CurrentLink() ? adapter_.Signal().rssiDbm : kNoSignalDbm);
    case OID_802_11_FRAGMENTATION_THRESHOLD:
      return AnswerValue(cap, kept_.fragmentationThreshold);
    case OID_802_11_RTS_THRESHOLD:
      return AnswerValue(cap, kept_.rtsThreshold);
    case OID_802_11_DESIRED_RATES:
      // The kept rates go out as their raw bytes.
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
      // Four bytes, the first 1 when the radio is on and 0 when off, the rest zero.
      const uint8_t payload[4] = {static_cast<uint8_t>(adapter_.RadioOn() ? 1 : 0), 0, 0, 0};
      return Answer(cap, payload, sizeof(payload));
    }
    case ZX_OID_802_11_MANAGER:
      return AnswerValue(cap, adapter_.Manager());
    case ZX_OID_802_11_LAST_JOIN_RESULT:
      return QueryLastJoinResult(cap);
    case ZX_OID_802_11_PHY_MODE:
      return AnswerValue(cap, kept_.phyMode);
    case ZX_OID_802_11_STA_CONFIG:
      return QueryStationConfig(cap);
    case ZX_OID_802_11_TX_POWER_PERCENT:
      return AnswerValue(cap, kept_.txPowerPercent);
    case ZX_OID_VERSION_INFO: {
      const auto version = adapter_.EepromVersion();
      // An adapter with no EEPROM version makes the OID unsupported rather than answering zero.
      if (!version) return Failure(wire::kStatusUnsupported);
      return AnswerValue(cap, *version);
    }
    default:
      return Failure(wire::kStatusUnsupported);
  }
}

OidReply OidLayer::Set(uint32_t oid, const uint8_t* in, uint32_t inSize) {
  switch (oid) {
    case OID_802_11_BSSID:
      return SetBssid(in, inSize);
    case OID_802_11_SSID:
      return SetSsid(in, inSize);
    case OID_802_11_INFRASTRUCTURE_MODE:
      // The range is inclusive, from Ndis802_11IBSS to Ndis802_11AutoUnknown.
      return SetU32(in, inSize, kept_.join.infrastructureMode, Ndis802_11IBSS,
                    Ndis802_11AutoUnknown);
    case OID_802_11_DISASSOCIATE:
    case OID_802_11_BSSID_LIST_SCAN:
    case ZX_OID_802_11_RESET_COUNTERS:
      return SetAction(oid, inSize);
    case OID_802_11_AUTHENTICATION_MODE:
      return SetAuthenticationMode(in, inSize);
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
      // Any 32-bit value passes here; the kept value is whatever the adapter reports it took.
      return SetHardware(AdapterSetting::kFragmentationThreshold, in, inSize,
                         kept_.fragmentationThreshold, 0, UINT32_MAX);
    case OID_802_11_RTS_THRESHOLD:
      return SetHardware(AdapterSetting::kRtsThreshold, in, inSize, kept_.rtsThreshold, 0,
                         UINT32_MAX);
    case OID_802_11_DESIRED_RATES:
      return SetRates(in, inSize);
    case OID_802_11_CONFIGURATION:
      return SetConfiguration(in, inSize);
    case OID_802_11_POWER_MODE:
      return SetHardware(AdapterSetting::kPowerMode, in, inSize, kept_.powerMode,
                         Ndis802_11PowerModeCAM, Ndis802_11PowerModeFast_PSP);
    case ZX_OID_802_11_PREAMBLE:
      return SetHardware(AdapterSetting::kPreamble, in, inSize, kept_.preamble, 0, UINT32_MAX);
    case ZX_OID_802_11_RADIO:
      return SetRadio(in, inSize);
    case ZX_OID_802_11_PHY_MODE:
      // The phy mode must lie in 0 to 3, and transmit power in 1 to 100 percent.
      return SetHardware(AdapterSetting::kPhyMode, in, inSize, kept_.phyMode, 0, 3);
    case ZX_OID_802_11_STA_CONFIG:
      return SetStationConfig(in, inSize);
    case ZX_OID_802_11_TX_POWER_PERCENT:
      return SetHardware(AdapterSetting::kTxPowerPercent, in, inSize, kept_.txPowerPercent, 1, 100);
    default:
      // Read-only and unknown OIDs cannot be set.
      return Failure(wire::kStatusUnsupported);
  }
}

// Scan results are paged: a first-block query restarts at entry zero and allows continuation
// blocks; a new list generation resets the cursor and forbids continuation until the next
// first-block query. With five entries and room for three, the first query sends three, NEXT sends
// two and ends continuation, and a further NEXT gets an empty success.
OidReply OidLayer::QueryScanBlock(bool first, uint32_t cap) {
  const NetworksInRange& networks = adapter_.Networks();
  if (networks.Generation() != scanGeneration_) {
    // A new list: continuation blocks follow a first-block query of this list only.
    scanGeneration_ = networks.Generation();
    scanCursor_ = 0;
    continuationAllowed_ = false;
  }
  const auto& entries = networks.Entries();
  if (first) {
    scanCursor_ = 0;
    continuationAllowed_ = true;
  }
  if (!first && !continuationAllowed_) return Success();
  if (cap < sizeof(NDIS_802_11_BSSID_LIST_EX)) return Failure(wire::kStatusBadSize);
  // The caller's capacity is clamped to the wire maximum, so a larger buffer gains nothing.
  const size_t capacity = std::min<size_t>(cap, wire::kMaxStructureSize);
  ScanBlock block = PackScanBlock(entries, scanCursor_, capacity);
  // An empty list does not fail here because the cursor is not below its size; the packed block is
  // sent as it is.
  if (block.next == scanCursor_ && scanCursor_ < entries.size()) {
    // Not even one entry fits: the caller's buffer is too small.
    return Failure(wire::kStatusBadSize);
  }
  scanCursor_ = block.next;
  if (scanCursor_ >= entries.size()) continuationAllowed_ = false;
  return OidReply{wire::kStatusSuccess, std::move(block.bytes)};
}

// For ADD_KEY a non-empty WEP transmit key is preferred, with its slot in KeyIndex and a broadcast
// BSSID; otherwise ADD_WPA reports the pairwise master key and ADD_KEY the WPA-None key. Without
// one, the reply is an empty success. Only record.Length bytes are sent, so a 13-byte key in slot
// 2 gives KeyLength 13, Length 13 plus kKeyRecordOverhead and KeyIndex with the transmit bit and
// 2.
OidReply OidLayer::QueryKey(bool wpaRecord, uint32_t cap) const {
  const JoinSettings& join = kept_.join;
  std::vector<uint8_t> material;
  uint32_t keyIndex = kKeyTransmitBit;
  bool broadcast = false;
  if (!wpaRecord && join.transmitSlot >= 0 && !join.wepKeys[join.transmitSlot].empty()) {
    material = join.wepKeys[join.transmitSlot];
    keyIndex |= static_cast<uint32_t>(join.transmitSlot);
    broadcast = true;
  } else if (const auto& key = wpaRecord ? join.pairwiseMasterKey : join.WpaNoneKey()) {
    material.assign(key->begin(), key->end());
  } else {
    return Success();  // no key installed
  }
  NDIS_802_11_KEY record{};
  record.Length = static_cast<uint32_t>(material.size()) + kKeyRecordOverhead;
  record.KeyIndex = keyIndex;
  record.KeyLength = static_cast<uint32_t>(material.size());
  if (broadcast) std::memset(record.BSSID, 0xFF, sizeof(record.BSSID));
  std::memcpy(record.KeyMaterial, material.data(), material.size());
  return Answer(cap, &record, record.Length);
}

// The five options come from kept settings; radio state and the error bitmap are read live from
// the adapter.
OidReply OidLayer::QueryStationConfig(uint32_t cap) const {
  ZX_802_11_STA_CONFIG config{};
  config.EnableTxBurst = kept_.station.txBurst;
  config.EnableTurboRate = kept_.station.turboRate;
  config.UseBGProtection = kept_.station.bgProtection;
  config.UseShortSlotTime = kept_.station.shortSlotTime;
  config.UseOfdmRatesIn11gAdhoc = kept_.station.ofdmRatesInAdhoc;
  config.HwRadioStatus = adapter_.RadioOn() ? 1 : 0;
  config.SystemErrorBitmap = adapter_.EepromError() ? 1u : 0u;
  return AnswerValue(cap, config);
}

// Byte counters are filled even without a link; TxRate and link quality stay zero then.
OidReply OidLayer::QueryLinkStatus(uint32_t cap) {
  ZX_802_11_LINK_STATUS status{};
  const TrafficCounters counters = adapter_.Counters();
  status.TxBytes = static_cast<uint32_t>(counters.txBytes);  // wraps at 2^32
  status.RxBytes = static_cast<uint32_t>(counters.rxBytes);
  if (adapter_.CurrentLink()) {
    const LinkSignal signal = adapter_.Signal();
    status.TxRate = signal.txRate;
    // -60 dBm gives 30 * 3 / 2 = 45; -40 dBm gives 75, the clamp's top; -95 dBm gives -7, clamped
    // to 0.
    status.LinkQualityRaw = static_cast<uint32_t>(std::clamp((signal.rssiDbm + 90) * 3 / 2, 0, 75));
  }
  return AnswerValue(cap, status);
}

OidReply OidLayer::QueryStatistics(uint32_t cap) {
  const TrafficCounters counters = adapter_.Counters();
  NDIS_802_11_STATISTICS statistics{};
  statistics.Length = sizeof(statistics);
  // The 64-bit fields sit at 4-byte alignment: written byte-wise, never through a reference.
  for (size_t i = 0; i < counters.statistics.size(); ++i) {
    // Each counter goes to its field's offset from kStatisticsOffsets, in the same order as the
    // counters.
    std::memcpy(reinterpret_cast<uint8_t*>(&statistics) + kStatisticsOffsets[i],
                &counters.statistics[i], sizeof(uint64_t));
  }
  return AnswerValue(cap, statistics);
}

OidReply OidLayer::QueryConfiguration(uint32_t cap) const {
  NDIS_802_11_CONFIGURATION config{};
  config.Length = sizeof(config);
  config.BeaconPeriod = kept_.beaconPeriod;
  config.ATIMWindow = kept_.atimWindow;
  const auto link = adapter_.CurrentLink();
  // A link with a nonzero frequency wins; otherwise the kept ad hoc frequency is reported, while
  // the beacon period and ATIM window are always the kept values.
  config.DSConfig =
      link && link->frequencyKhz != 0 ? link->frequencyKhz : kept_.join.adhocFrequencyKhz;
  return AnswerValue(cap, config);
}

OidReply OidLayer::QueryLastJoinResult(uint32_t cap) const {
  const JoinResult result = adapter_.LastJoin();
  ZX_LAST_JOIN_RESULT record{};
  record.State = static_cast<uint32_t>(result.state);
  // Reason is sent only for a failed join and is zero otherwise; Detail is always passed through.
  record.Reason = result.state == JoinState::kFailed ? static_cast<uint32_t>(result.reason) : 0;
  record.Detail = result.detail;
  return AnswerValue(cap, record);
}

// Exactly sizeof(MacAddress) bytes are required.
OidReply OidLayer::SetBssid(const uint8_t* in, uint32_t inSize) {
  if (inSize != sizeof(MacAddress)) return Failure(wire::kStatusBadSize);
  JoinTarget target;
  MacAddress bssid{};
  std::memcpy(bssid.data(), in, bssid.size());
  target.bssid = bssid;
  // The name the scan list gives the network, for adapters that join by name.
  for (const auto& entry : adapter_.Networks().Entries()) {
    const auto identity = IdentityOf(entry);
    if (!identity || identity->bssid != bssid) continue;
    target.ssid = identity->ssid;
    break;
  }
  return Join(target);
}

OidReply OidLayer::SetSsid(const uint8_t* in, uint32_t inSize) {
  if (inSize != sizeof(NDIS_802_11_SSID)) return Failure(wire::kStatusBadSize);
  NDIS_802_11_SSID record{};
  std::memcpy(&record, in, sizeof(record));
  // The record must be the full fixed size; a length larger than its array is a general error.
  if (record.SsidLength > sizeof(record.Ssid)) return Failure(wire::kStatusGeneralError);
  JoinTarget target;
  target.ssid.assign(reinterpret_cast<const char*>(record.Ssid), record.SsidLength);
  const auto& entries = adapter_.Networks().Entries();
  // The target counts as hidden when no scan entry carries this name, so with an empty scan list
  // every name is hidden.
  target.hidden = std::none_of(entries.begin(), entries.end(), [&](const auto& entry) {
    const auto identity = IdentityOf(entry);
    return identity && identity->ssid == target.ssid;
  });
  return Join(target);
}

OidReply OidLayer::Join(const JoinTarget& target) {
  // The join uses the kept settings and keys, so mode, authentication and keys must be set before
  // the BSSID or SSID that triggers the join.
  return Outcome(adapter_.Join(target, kept_.join));
}

OidReply OidLayer::SetAction(uint32_t oid, uint32_t inSize) {
  // No content: callers send no bytes or four zero bytes.
  if (inSize != 0 && inSize != sizeof(uint32_t)) return Failure(wire::kStatusBadSize);
  switch (oid) {
    case OID_802_11_DISASSOCIATE:
      return Outcome(adapter_.Disassociate());
    case OID_802_11_BSSID_LIST_SCAN:
      return Outcome(adapter_.Scan());
    // Only the three action OIDs reach this switch, so the default branch resets the counters.
    default:
      adapter_.ResetCounters();
      return Success();
  }
}

OidReply OidLayer::SetAuthenticationMode(const uint8_t* in, uint32_t inSize) {
  // The mode must lie between Ndis802_11AuthModeOpen and Ndis802_11AuthModeWPA2PSK inclusive.
  OidReply reply = SetU32(in, inSize, kept_.join.authenticationMode, Ndis802_11AuthModeOpen,
                          Ndis802_11AuthModeWPA2PSK);
  if (reply.status != wire::kStatusSuccess) return reply;
  // Kept, so that the join that follows is refused too, but refused now already when the
  // adapter cannot authenticate that way at all.
  if (!adapter_.CanAuthenticate(kept_.join.authenticationMode)) {
    return Failure(wire::kStatusGeneralError);
  }
  return reply;
}

OidReply OidLayer::SetKey(bool wpaRecord, const uint8_t* in, uint32_t inSize) {
  constexpr uint32_t kHeader = offsetof(NDIS_802_11_KEY, KeyMaterial);
  // At least the header must be present; at most sizeof(record) bytes are copied.
  if (inSize < kHeader) return Failure(wire::kStatusBadSize);
  NDIS_802_11_KEY record{};
  std::memcpy(&record, in, std::min<size_t>(inSize, sizeof(record)));
  // Length must equal both inSize and KeyLength plus kKeyRecordOverhead, so a 13-byte key needs a
  // 13 + kKeyRecordOverhead byte set.
  if (record.KeyLength > sizeof(record.KeyMaterial) || record.Length != inSize ||
      record.Length != record.KeyLength + kKeyRecordOverhead) {
    return Failure(wire::kStatusBadSize);
  }
  JoinSettings& join = kept_.join;
  // A 32-byte key is stored whatever its KeyIndex says.
  if (record.KeyLength == 32) {
    // ADD_WPA: the pairwise master key; ADD_KEY with 32 bytes: the WPA-None key, kept
    // apart so that it never replaces the key of PSK joins.
    PairwiseMasterKey key{};
    std::memcpy(key.data(), record.KeyMaterial, key.size());
    (wpaRecord ? join.pairwiseMasterKey : join.wpaNoneKey) = key;
    return Success();
  }
  // Other lengths are refused for ADD_WPA; ADD_KEY accepts only 5 or 13 bytes, the WEP-40 and
  // WEP-104 key sizes.
  if (wpaRecord || (record.KeyLength != 5 && record.KeyLength != 13)) {
    return Failure(wire::kStatusGeneralError);
  }
  const uint32_t slot = record.KeyIndex & ~kKeyTransmitBit;
  if (slot > 3) return Failure(wire::kStatusGeneralError);
  join.wepKeys[slot].assign(record.KeyMaterial, record.KeyMaterial + record.KeyLength);
  // Without the transmit bit the key is stored but transmitSlot keeps its old slot.
  if ((record.KeyIndex & kKeyTransmitBit) != 0) join.transmitSlot = static_cast<int>(slot);
  return Success();
}

// Only the WEP slot is cleared; transmitSlot and the 32-byte keys stay, so a key query then falls
// back to the WPA-None key or an empty success.
OidReply OidLayer::RemoveKey(const uint8_t* in, uint32_t inSize) {
  if (inSize != sizeof(NDIS_802_11_REMOVE_KEY)) return Failure(wire::kStatusBadSize);
  NDIS_802_11_REMOVE_KEY record{};
  std::memcpy(&record, in, sizeof(record));
  const uint32_t slot = record.KeyIndex & ~kKeyTransmitBit;
  if (record.Length != sizeof(record) || slot > 3) return Failure(wire::kStatusGeneralError);
  kept_.join.wepKeys[slot].clear();
  return Success();
}

OidReply OidLayer::SetConfiguration(const uint8_t* in, uint32_t inSize) {
  if (inSize != sizeof(NDIS_802_11_CONFIGURATION)) return Failure(wire::kStatusBadSize);
  NDIS_802_11_CONFIGURATION config{};
  std::memcpy(&config, in, sizeof(config));
  // Beacon period and ATIM window are taken unchecked; only the frequency is validated, and
  // nothing reaches the adapter until a later join uses the kept frequency.
  if (!IsKnownFrequency(config.DSConfig)) return Failure(wire::kStatusGeneralError);
  kept_.beaconPeriod = config.BeaconPeriod;
  kept_.atimWindow = config.ATIMWindow;
  kept_.join.adhocFrequencyKhz = config.DSConfig;
  return Success();
}

OidReply OidLayer::SetStationConfig(const uint8_t* in, uint32_t inSize) {
  if (inSize != sizeof(ZX_802_11_STA_CONFIG)) return Failure(wire::kStatusBadSize);
  ZX_802_11_STA_CONFIG config{};
  std::memcpy(&config, in, sizeof(config));
  // Only the five settings are the caller's; radio state and error bits stay the driver's.
  const StationOptions options{config.EnableTxBurst, config.EnableTurboRate, config.UseBGProtection,
                               config.UseShortSlotTime, config.UseOfdmRatesIn11gAdhoc};
  // The kept options change only after the adapter accepts them, so a refusal leaves later queries
  // unchanged.
  if (!adapter_.ApplyStationOptions(options)) return Failure(wire::kStatusGeneralError);
  kept_.station = options;
  return Success();
}

OidReply OidLayer::SetRadio(const uint8_t* in, uint32_t inSize) {
  if (inSize != 4) return Failure(wire::kStatusBadSize);
  // Only the first byte is read and must be 0 or 1; the other three are ignored.
  if (in[0] > 1) return Failure(wire::kStatusGeneralError);
  const bool on = in[0] == 1;
  const bool wasOn = adapter_.RadioOn();
  if (!adapter_.SetRadio(on)) return Failure(wire::kStatusGeneralError);
  // The link went with the radio: ask the utility to apply its active profile again.
  if (on && !wasOn) reapply_.Request(0);
  return Success();
}

OidReply OidLayer::SetRates(const uint8_t* in, uint32_t inSize) {
  DesiredRates rates{};
  // Exactly rates.size() bytes are required, and the kept rates change only if the adapter accepts
  // them.
  if (inSize != rates.size()) return Failure(wire::kStatusBadSize);
  std::memcpy(rates.data(), in, rates.size());
  if (!adapter_.ApplyRates(rates)) return Failure(wire::kStatusGeneralError);
  kept_.desiredRates = rates;
  return Success();
}

OidReply OidLayer::SetHardware(AdapterSetting setting, const uint8_t* in, uint32_t inSize,
                               uint32_t& field, uint32_t low, uint32_t high) {
  const auto value = ReadU32(in, inSize);
  if (!value) return Failure(wire::kStatusBadSize);
  if (*value < low || *value > high) return Failure(wire::kStatusGeneralError);
  const auto taken = adapter_.Apply(setting, *value);
  if (!taken) return Failure(wire::kStatusGeneralError);
  // The field stores the value the adapter reports it took, which can differ from the one
  // requested, so later queries show the adapter's value.
  field = *taken;
  return Success();
}

}  // namespace service
