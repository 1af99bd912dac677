// SPDX-License-Identifier: GPL-3.0-or-later
#include "AdapterModel.h"

#include <algorithm>

#include "ScanEntries.h"
#include "driver/DriverRecords.h"

namespace service {
namespace {

// Reported by CurrentRssi whenever there is no link.
constexpr int32_t kNoSignalDbm = -100;
// The level of an ad hoc network the adapter started itself; CurrentTxRate meets every need in
// kRateNeeds at this level, so such a link runs at the fastest desired rate the PHY mode allows.
constexpr int32_t kOwnAdhocSignalDbm = -35;

// The adapter transmits at the highest allowed rate that the signal carries; each rate
// (units of 500 kbit/s) needs at least this level in dBm.
struct RateNeed {
  uint8_t rate;
  int32_t minimumDbm;
};
// CurrentTxRate walks this table in the listed order and takes the first desired, allowed rate
// whose need is met. Example with the power-up rates {108,96,72,48,22,11,4,2}, PHY mode 0 and a
// link at -75 dBm: 108, 96, 72 and 48 fall short, 36 and 24 are not desired, 22 needs -85 and is
// met, so 22 is used. The last entry is met at any level above -200.
constexpr RateNeed kRateNeeds[] = {{108, -65}, {96, -66}, {72, -70}, {48, -74},
                                   {36, -77},  {24, -79}, {22, -85}, {18, -81},
                                   {12, -82},  {11, -87}, {4, -89},  {2, -200}};

// The wepStatus setting doubles as the encryption status: an AES network needs Encryption3Enabled,
// and any other cipher needs Encryption2Enabled.
bool CipherMatches(Cipher cipher, const JoinSettings& settings) {
  const uint32_t wanted =
      cipher == Cipher::kAes ? Ndis802_11Encryption3Enabled : Ndis802_11Encryption2Enabled;
  return settings.wepStatus == wanted;
}

// The four 802.11b rates (1, 2, 5.5 and 11 Mbit/s) are the only non-OFDM ones; PHY mode 1 allows
// only these and PHY mode 2 excludes them.
bool IsOfdmRate(uint8_t rate) {
  return rate != 2 && rate != 4 && rate != 11 && rate != 22;
}

// Counters wrap instead of overflowing, as the driver's do.
void Bump(int64_t& counter) {
  // The add is done in unsigned arithmetic, so the largest int64 value steps to the smallest
  // instead of overflowing a signed type.
  counter = static_cast<int64_t>(static_cast<uint64_t>(counter) + 1);
}

}  // namespace

// PowerUp reads the scenario and the clock, so it runs only after all three members are set; a new
// model therefore starts with the scenario's counters, no link and a built scan list.
AdapterModel::AdapterModel(Scenario scenario, ClockSource clock, uint32_t seed)
    : scenario_(std::move(scenario)), clock_(std::move(clock)), rng_(seed) {
  PowerUp();
}

// Resets the radio, PHY mode, desired rates, counters, link, last join result and traffic clock;
// the EEPROM error flag and the key cache are left as they are.
void AdapterModel::PowerUp() {
  radioOn_ = true;
  phyMode_ = 0;
  desiredRates_ = DesiredRates{108, 96, 72, 48, 22, 11, 4, 2};
  const CounterStart& start = scenario_.adapter.counters;
  counters_ =
      Traffic{start.txBytes, start.rxBytes, start.rcvOk, start.rcvNoBuffer, start.statistics};
  link_.reset();
  lastJoin_ = {};
  // Traffic is counted only from this moment, so time before power-up never turns into frames.
  lastAdvance_ = clock_();
  // A freshly powered adapter has already swept the band once, so the list is there
  // before the first scan request.
  Scan();
}

// The flag lives in the scenario, so a later ReplaceScenario replaces it with the new scenario's
// value.
void AdapterModel::SetEepromError(bool on) {
  scenario_.adapter.eepromError = on;
}

// Keeps the link only when it is the adapter's own ad hoc network or its BSSID is still among the
// new networks; the kept link keeps its old signal level, and the scan list stays the old one
// until the next Scan.
void AdapterModel::ReplaceScenario(Scenario scenario) {
  scenario_ = std::move(scenario);
  if (link_ && !link_->ownAdhoc) {
    const bool stillThere = std::any_of(scenario_.networks.begin(), scenario_.networks.end(),
                                        [&](const Network& n) { return n.bssid == link_->bssid; });
    if (!stillThere) link_.reset();
  }
}

// Only the name, BSSID and frequency leave the model; the signal level and the own-ad-hoc flag
// stay internal.
std::optional<AdapterLink> AdapterModel::CurrentLink() const {
  if (!link_) return std::nullopt;
  return AdapterLink{link_->ssid, link_->bssid, link_->frequencyKhz};
}

LinkSignal AdapterModel::Signal() {
  LinkSignal signal;
  signal.txRate = CurrentTxRate();
  // The RSSI draws on the random source on each call, so repeated reads of one link can differ.
  signal.rssiDbm = CurrentRssi();
  return signal;
}

TrafficCounters AdapterModel::Counters() {
  TrafficCounters counters;
  counters.txBytes = counters_.txBytes;
  counters.rxBytes = counters_.rxBytes;
  counters.rxFrames = counters_.rcvOk;
  counters.rxNoBuffer = counters_.rcvNoBuffer;
  for (size_t i = 0; i < counters.statistics.size(); ++i) {
    // A counter that has wrapped past the largest int64 value reads back as a large unsigned
    // number.
    counters.statistics[i] = static_cast<uint64_t>(counters_.statistics[i]);
  }
  return counters;
}

void AdapterModel::ResetCounters() {
  // The byte counts of the link status run on, as the driver's do.
  counters_.rcvOk = counters_.rcvNoBuffer = 0;
  counters_.statistics = {};
}

// Always succeeds and leaves the last join result unchanged.
bool AdapterModel::Disassociate() {
  link_.reset();
  return true;
}

// Switching off empties the scan list only at the next Scan.
bool AdapterModel::SetRadio(bool on) {
  radioOn_ = on;
  if (!on) link_.reset();
  return true;
}

// Only the PHY mode changes behaviour (through CurrentTxRate); every other setting is echoed back
// as accepted but has no effect.
std::optional<uint32_t> AdapterModel::Apply(AdapterSetting setting, uint32_t value) {
  if (setting == AdapterSetting::kPhyMode) phyMode_ = value;
  return value;
}

// With all eight rates zero, no table rate is desired and CurrentTxRate falls back to 2.
bool AdapterModel::ApplyRates(const DesiredRates& rates) {
  desiredRates_ = rates;
  return true;
}

// With the radio off the list is empty but still counts as a new generation; otherwise it holds
// one entry per scenario network, in scenario order. It always returns true.
bool AdapterModel::Scan() {
  std::vector<std::vector<uint8_t>> entries;
  if (radioOn_) {
    for (const Network& network : scenario_.networks) entries.push_back(BuildScanEntry(network));
  }
  networks_.Replace(std::move(entries));
  return true;
}

// The outcome is decided before returning and is read through LastJoin; true does not mean joined.
// A BSSID, when given, wins over the name.
bool AdapterModel::Join(const JoinTarget& target, const JoinSettings& settings) {
  if (target.bssid) {
    AssociateByBssid(*target.bssid, settings);
  } else {
    AssociateBySsid(target.ssid, settings);
  }
  return true;
}

// Any mode other than ad hoc or infrastructure matches every network.
bool AdapterModel::ModeMatches(const Network& network, const JoinSettings& settings) {
  switch (settings.infrastructureMode) {
    case Ndis802_11IBSS:
      return network.mode == NetworkMode::kAdhoc;
    case Ndis802_11Infrastructure:
      return network.mode == NetworkMode::kInfrastructure;
    default:
      return true;
  }
}

// Derives the key once for each passphrase and name pair and reuses it on later joins.
const PairwiseMasterKey& AdapterModel::ExpectedKey(const Network& network) {
  auto key = std::make_pair(network.passphrase, network.ssid);
  auto it = keyCache_.find(key);
  if (it == keyCache_.end()) {
    it = keyCache_.emplace(key, DerivePairwiseMasterKey(network.passphrase, network.ssid)).first;
  }
  return it->second;
}

// Decides acceptance only; RefusalReason separately works out why a refused join failed.
bool AdapterModel::SecurityAccepts(const Network& network, const JoinSettings& settings) {
  const uint32_t auth = settings.authenticationMode;
  const auto& keys = settings.wepKeys;
  const int slot = settings.transmitSlot;
  switch (network.security) {
    case Security::kOpen:
      return (auth == Ndis802_11AuthModeOpen || auth == Ndis802_11AuthModeAutoSwitch) &&
             settings.wepStatus == Ndis802_11WEPDisabled;
    case Security::kWep: {
      const bool authAccepted = (auth == Ndis802_11AuthModeOpen && network.wepOpenAuth) ||
                                (auth == Ndis802_11AuthModeShared && network.wepSharedAuth) ||
                                auth == Ndis802_11AuthModeAutoSwitch;
      // The key in the transmit slot must equal the network's key byte for byte; an empty slot
      // never matches.
      return authAccepted && settings.wepStatus == Ndis802_11WEPEnabled && slot >= 0 &&
             keys[slot] == network.wepKey;
    }
    case Security::kWpaPsk:
    case Security::kWpaNone: {
      const uint32_t wantedAuth = network.security == Security::kWpaPsk ? Ndis802_11AuthModeWPAPSK
                                                                        : Ndis802_11AuthModeWPANone;
      const auto& key = network.security == Security::kWpaPsk ? settings.pairwiseMasterKey
                                                              : settings.WpaNoneKey();
      return auth == wantedAuth && CipherMatches(network.cipher, settings) && key &&
             *key == ExpectedKey(network);
    }
    case Security::kWpa2Psk: {
      // A mixed-mode network also takes WPA-PSK; the key is the same PBKDF2 key.
      const bool authAccepted = auth == Ndis802_11AuthModeWPA2PSK ||
                                (network.wpaElementToo && auth == Ndis802_11AuthModeWPAPSK);
      return authAccepted && CipherMatches(network.cipher, settings) &&
             settings.pairwiseMasterKey && *settings.pairwiseMasterKey == ExpectedKey(network);
    }
    case Security::kWpaEap:
    case Security::kWpa2Eap:
    case Security::kWpa3Sae:
      return false;  // no 802.1X supplicant and no SAE: these networks are never joined
  }
  return false;
}

// Called only after SecurityAccepts refused, so where the mode and cipher checks pass, the
// remaining cause is taken to be the key. kChallengeFailure and kHandshakeTimeout share the value
// 15.
std::pair<JoinFailure, uint32_t> AdapterModel::RefusalReason(const Network& network,
                                                             const JoinSettings& settings) {
  // 802.11 status and reason codes the refusals carry.
  constexpr uint32_t kCapabilitiesUnsupported = 10;
  constexpr uint32_t kAlgorithmUnsupported = 13;
  constexpr uint32_t kChallengeFailure = 15;
  constexpr uint32_t kHandshakeTimeout = 15;
  const uint32_t auth = settings.authenticationMode;
  switch (network.security) {
    case Security::kOpen:
      if (auth == Ndis802_11AuthModeShared) {
        return {JoinFailure::kAuthenticationRefused, kAlgorithmUnsupported};
      }
      return {JoinFailure::kAssociationRefused, kCapabilitiesUnsupported};
    case Security::kWep: {
      const bool openRefused = auth == Ndis802_11AuthModeOpen && !network.wepOpenAuth;
      const bool sharedRefused = auth == Ndis802_11AuthModeShared && !network.wepSharedAuth;
      if (openRefused || sharedRefused) {
        return {JoinFailure::kAuthenticationRefused, kAlgorithmUnsupported};
      }
      if (settings.wepStatus != Ndis802_11WEPEnabled) {
        return {JoinFailure::kAssociationRefused, kCapabilitiesUnsupported};
      }
      // Open WEP authentication cannot tell a wrong key, so only shared authentication carries a
      // status code.
      return {JoinFailure::kWrongKey, auth == Ndis802_11AuthModeShared ? kChallengeFailure : 0};
    }
    case Security::kWpaPsk:
    case Security::kWpaNone: {
      const uint32_t wantedAuth = network.security == Security::kWpaPsk ? Ndis802_11AuthModeWPAPSK
                                                                        : Ndis802_11AuthModeWPANone;
      if (auth != wantedAuth || !CipherMatches(network.cipher, settings)) {
        return {JoinFailure::kAssociationRefused, kCapabilitiesUnsupported};
      }
      return {JoinFailure::kWrongKey, kHandshakeTimeout};
    }
    case Security::kWpa2Psk: {
      const bool authAccepted = auth == Ndis802_11AuthModeWPA2PSK ||
                                (network.wpaElementToo && auth == Ndis802_11AuthModeWPAPSK);
      if (!authAccepted || !CipherMatches(network.cipher, settings)) {
        return {JoinFailure::kAssociationRefused, kCapabilitiesUnsupported};
      }
      return {JoinFailure::kWrongKey, kHandshakeTimeout};
    }
    case Security::kWpaEap:
    case Security::kWpa2Eap:
    case Security::kWpa3Sae:
      return {JoinFailure::kSecurityUnsupported, 0};
  }
  return {JoinFailure::kUnknown, 0};
}

void AdapterModel::RecordJoin(JoinState state, JoinFailure reason, uint32_t detail) {
  lastJoin_ = JoinResult{state, reason, detail};
}

// On acceptance the link takes the network's name, BSSID, channel frequency and signal level; on
// refusal no link is set.
void AdapterModel::TryNetwork(const Network& network, const JoinSettings& settings) {
  if (!SecurityAccepts(network, settings)) {
    const auto [reason, detail] = RefusalReason(network, settings);
    return RecordJoin(JoinState::kFailed, reason, detail);
  }
  SimulatedLink link;
  link.ssid = network.ssid;
  link.bssid = network.bssid;
  link.frequencyKhz = ChannelFrequencyKhz(network.channel);
  link.signalDbm = network.signalDbm;
  link_ = link;
  RecordJoin(JoinState::kJoined);
}

// The old link goes first, so any failure leaves no link. The radio check comes before the
// empty-name check, and the first network in scenario order with the name and mode wins, even if a
// later one would accept the settings.
void AdapterModel::AssociateBySsid(const std::string& ssid, const JoinSettings& settings) {
  link_.reset();
  if (!radioOn_) return RecordJoin(JoinState::kFailed, JoinFailure::kRadioOff);
  if (ssid.empty()) return RecordJoin(JoinState::kFailed, JoinFailure::kNetworkNotFound);
  for (const Network& network : scenario_.networks) {
    if (network.ssid == ssid && ModeMatches(network, settings)) {
      return TryNetwork(network, settings);
    }
  }
  // In ad hoc mode a name nobody uses starts a new network, and whether link_ was set tells the
  // outcome.
  if (settings.infrastructureMode == Ndis802_11IBSS) {
    StartOwnAdhoc(ssid, settings);
    return link_ ? RecordJoin(JoinState::kJoined)
                 : RecordJoin(JoinState::kFailed, JoinFailure::kUnknown);
  }
  RecordJoin(JoinState::kFailed, JoinFailure::kNetworkNotFound);
}

// Unlike a join by name, a BSSID with no match never starts an ad hoc network.
void AdapterModel::AssociateByBssid(const MacAddress& bssid, const JoinSettings& settings) {
  link_.reset();
  if (!radioOn_) return RecordJoin(JoinState::kFailed, JoinFailure::kRadioOff);
  for (const Network& network : scenario_.networks) {
    if (network.bssid == bssid && ModeMatches(network, settings)) {
      return TryNetwork(network, settings);
    }
  }
  RecordJoin(JoinState::kFailed, JoinFailure::kNetworkNotFound);
}

// WPA-None needs its key and a TKIP or AES status; the access-point WPA modes never start a
// network; WEP needs a key in the transmit slot; otherwise WEP must be disabled.
void AdapterModel::StartOwnAdhoc(const std::string& ssid, const JoinSettings& settings) {
  // The new network uses whatever security is configured, provided its key is there.
  const uint32_t auth = settings.authenticationMode;
  const uint32_t wep = settings.wepStatus;
  bool keysReady = false;
  if (auth == Ndis802_11AuthModeWPANone) {
    keysReady = settings.WpaNoneKey().has_value() &&
                (wep == Ndis802_11Encryption2Enabled || wep == Ndis802_11Encryption3Enabled);
  } else if (auth == Ndis802_11AuthModeWPA || auth == Ndis802_11AuthModeWPAPSK ||
             auth == Ndis802_11AuthModeWPA2 || auth == Ndis802_11AuthModeWPA2PSK) {
    keysReady = false;  // WPA with an access point has no meaning in an ad hoc network
  } else if (wep == Ndis802_11WEPEnabled) {
    keysReady = settings.transmitSlot >= 0 && !settings.wepKeys[settings.transmitSlot].empty();
  } else {
    keysReady = wep == Ndis802_11WEPDisabled;
  }
  if (!keysReady) return;
  const MacAddress& mac = scenario_.adapter.mac;
  SimulatedLink link;
  link.ssid = ssid;
  // A locally administered address derived from the adapter's own.
  link.bssid = {static_cast<uint8_t>((mac[0] | 0x02) & 0xFE), mac[1], mac[2], mac[3], mac[4],
                static_cast<uint8_t>(mac[5] ^ 0x5A)};
  link.frequencyKhz = settings.adhocFrequencyKhz;
  link.signalDbm = kOwnAdhocSignalDbm;
  link.ownAdhoc = true;
  link_ = link;
}

int32_t AdapterModel::CurrentRssi() {
  if (!link_) return kNoSignalDbm;
  // The level is the link's own plus Random(5) less 2.
  return link_->signalDbm + static_cast<int32_t>(Random(5)) - 2;
}

uint32_t AdapterModel::CurrentTxRate() const {
  if (!link_) return 0;
  const int32_t level = link_->signalDbm;
  uint8_t lowest = 0;
  for (const RateNeed& need : kRateNeeds) {
    const bool desired =
        std::find(desiredRates_.begin(), desiredRates_.end(), need.rate) != desiredRates_.end();
    const bool allowedByMode =
        (phyMode_ != 1 || !IsOfdmRate(need.rate)) && (phyMode_ != 2 || IsOfdmRate(need.rate));
    if (!desired || !allowedByMode) continue;
    if (level >= need.minimumDbm) return need.rate;
    lowest = need.rate;
  }
  // When no need is met, the last desired, allowed rate in table order is used, and 2 when none is
  // desired and allowed.
  return lowest != 0 ? lowest : 2;
}

// Without a link the clock just moves to now, so time spent unlinked never turns into traffic.
void AdapterModel::AdvanceTraffic() {
  const Clock::time_point now = clock_();
  const auto elapsedMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(now - lastAdvance_).count();
  if (!link_) {
    lastAdvance_ = now;
    return;
  }
  // About 200 frames a second each way; the part of a frame's time not yet spent carries
  // over to the next request. After a long pause only the last few seconds count.
  constexpr int64_t kMillisecondsPerFrame = 5;
  constexpr int64_t kMaxFramesPerStep = 20000;
  const int64_t frames = elapsedMs / kMillisecondsPerFrame;
  // Only whole frames move the clock. Example: 1,234 ms gives 246 frames, the clock moves 1,230 ms
  // and 4 ms carry over; above 20,000 frames (100 s) the clock jumps to now and only 20,000 are
  // simulated.
  lastAdvance_ += std::chrono::milliseconds(frames * kMillisecondsPerFrame);
  if (frames > kMaxFramesPerStep) lastAdvance_ = now;
  auto& s = counters_.statistics;
  for (int64_t i = 0; i < std::min(frames, kMaxFramesPerStep); ++i) {
    counters_.txBytes += 60 + Random(1440);  // wraps at 2^32 like the driver's counters
    counters_.rxBytes += 60 + Random(1440);
    ++counters_.rcvOk;
    if (Random(400) == 0) ++counters_.rcvNoBuffer;
    Bump(s[0]);                         // TransmittedFragmentCount
    if (Random(10) == 0) Bump(s[1]);    // MulticastTransmittedFrameCount
    if (Random(150) == 0) Bump(s[2]);   // FailedCount
    if (Random(8) == 0) Bump(s[3]);     // RetryCount
    if (Random(40) == 0) Bump(s[4]);    // MultipleRetryCount
    if (Random(100) == 0) Bump(s[5]);   // RTSSuccessCount
    if (Random(1000) == 0) Bump(s[6]);  // RTSFailureCount
    if (Random(60) == 0) Bump(s[7]);    // ACKFailureCount
    if (Random(200) == 0) Bump(s[8]);   // FrameDuplicateCount
    Bump(s[9]);                         // ReceivedFragmentCount
    if (Random(5) == 0) Bump(s[10]);    // MulticastReceivedFrameCount
    if (Random(50) == 0) Bump(s[11]);   // FCSErrorCount
  }
}

}  // namespace service
