// SPDX-License-Identifier: GPL-3.0-or-later
#include "supplicant/BssEntries.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "ElementIds.h"
#include "driver/DriverRecords.h"
#include "platform/ServiceWire.h"
#include "supplicant/ReplyText.h"

namespace service::supplicant {
namespace {

// This is the SSID length limit; SsidFromIes cuts longer SSID elements to this many bytes.
constexpr size_t kMaxSsidLength = 32;
// An entry must fit in one block together with the block's item count.
constexpr size_t kMaxEntrySize = wire::kMaxStructureSize - sizeof(NDIS_802_11_BSSID_LIST_EX);

// Calls `visit(id, data, length)` for every whole element; stops at one that runs past the
// end of the buffer.
template <typename Visit>
void ForEachElement(const std::vector<uint8_t>& ies, Visit visit) {
  // Each element is one id byte, one length byte, then that many data bytes. For example, in {0,
  // 3, 'a', 'b', 'c', 1, 10, x} the first element is visited, then the second claims 10 bytes
  // where only 1 remains, so the walk stops.
  size_t pos = 0;
  while (pos + 2 <= ies.size()) {
    const uint8_t id = ies[pos];
    const size_t length = ies[pos + 1];
    if (pos + 2 + length > ies.size()) return;
    visit(id, ies.data() + pos + 2, length);
    pos += 2 + length;
  }
}

// The leading whole elements of `ies` that fit in `limit` bytes.
std::vector<uint8_t> WholeElements(const std::vector<uint8_t>& ies, size_t limit) {
  // Once one element does not fit, limit becomes 0. Every later element, even one of length 0,
  // then fails the size test, so no gap is ever skipped over.
  std::vector<uint8_t> kept;
  ForEachElement(ies, [&](uint8_t id, const uint8_t* data, size_t length) {
    if (kept.size() + 2 + length > limit) {
      limit = 0;  // keep the elements in order: nothing after one that did not fit
      return;
    }
    kept.push_back(id);
    kept.push_back(static_cast<uint8_t>(length));
    kept.insert(kept.end(), data, data + length);
  });
  return kept;
}

// This returns nullopt for a missing key, non-numeric text or a value outside low..high; callers
// use that to reject the reply or to keep a default.
template <typename T>
std::optional<T> NumberField(const std::map<std::string, std::string>& fields, const char* key,
                             int64_t low, int64_t high) {
  auto it = fields.find(key);
  if (it == fields.end()) return std::nullopt;
  auto value = ParseInteger(it->second);
  if (!value || *value < low || *value > high) return std::nullopt;
  return static_cast<T>(*value);
}

}  // namespace

std::optional<BssRecord> ParseBssReply(std::string_view reply) {
  const auto fields = ParseKeyValueLines(reply);
  BssRecord bss;
  auto id = NumberField<uint32_t>(fields, "id", 0, UINT32_MAX);
  auto frequency = NumberField<uint32_t>(fields, "freq", 1, 100000);
  auto bssidText = fields.find("bssid");
  auto ieText = fields.find("ie");
  // id, freq, bssid and ie are required. The other fields are optional and keep BssRecord's
  // defaults (beacon interval 100, level -100 dBm) when absent or out of range.
  if (!id || !frequency || bssidText == fields.end() || ieText == fields.end()) {
    return std::nullopt;
  }
  auto bssid = ParseMac(bssidText->second);
  auto ies = DecodeHex(ieText->second);
  if (!bssid || !ies) return std::nullopt;
  bss.id = *id;
  bss.bssid = *bssid;
  bss.frequencyMhz = *frequency;
  bss.ies = std::move(*ies);
  bss.beaconInterval =
      NumberField<uint16_t>(fields, "beacon_int", 0, UINT16_MAX).value_or(bss.beaconInterval);
  bss.levelDbm = NumberField<int32_t>(fields, "level", -200, 0).value_or(bss.levelDbm);
  if (auto caps = fields.find("capabilities"); caps != fields.end()) {
    // "0x0411"
    auto bytes = caps->second.size() == 6 && caps->second.starts_with("0x")
                     ? DecodeHex(std::string_view(caps->second).substr(2))
                     : std::nullopt;
    if (bytes) bss.capabilities = static_cast<uint16_t>((*bytes)[0] << 8 | (*bytes)[1]);
  }
  // wpa_supplicant prints the timestamp in decimal ("tsf=0000001234567890", zero-padded).
  if (auto tsf = fields.find("tsf"); tsf != fields.end()) {
    uint64_t value = 0;
    const char* end = tsf->second.data() + tsf->second.size();
    auto [last, fault] = std::from_chars(tsf->second.data(), end, value);
    // The whole text must parse as a decimal number; otherwise tsf stays 0.
    if (fault == std::errc() && last == end) bss.tsf = value;
  }
  return bss;
}

std::string SsidFromIes(const std::vector<uint8_t>& ies) {
  std::string ssid;
  bool found = false;
  ForEachElement(ies, [&](uint8_t id, const uint8_t* data, size_t length) {
    // Only the first SSID element counts; later ones are ignored.
    if (found || id != kElementSsid) return;
    found = true;
    ssid.assign(reinterpret_cast<const char*>(data), std::min(length, kMaxSsidLength));
  });
  // An SSID made only of NUL bytes is treated as hidden and reported as empty; an empty SSID is
  // already empty.
  if (std::all_of(ssid.begin(), ssid.end(), [](char c) { return c == '\0'; })) ssid.clear();
  return ssid;
}

std::vector<uint8_t> BuildRadioScanEntry(const BssRecord& bss) {
  std::vector<uint8_t> area;
  // The fixed beacon bytes go in little-endian order: 8 bytes of TSF, 2 of beacon interval, 2 of
  // capabilities.
  for (int i = 0; i < 8; ++i) area.push_back(static_cast<uint8_t>(bss.tsf >> (8 * i)));
  area.push_back(static_cast<uint8_t>(bss.beaconInterval & 0xFF));
  area.push_back(static_cast<uint8_t>(bss.beaconInterval >> 8));
  area.push_back(static_cast<uint8_t>(bss.capabilities & 0xFF));
  area.push_back(static_cast<uint8_t>(bss.capabilities >> 8));
  // Room for the elements: the entry, rounded up to 4 bytes, must fit one block.
  const size_t room = (kMaxEntrySize & ~size_t{3}) - kBssidExFixedSize - kFixedIeSize;
  const std::vector<uint8_t> elements = WholeElements(bss.ies, room);
  area.insert(area.end(), elements.begin(), elements.end());

  NDIS_WLAN_BSSID_EX entry{};
  // Length covers the fixed part plus the area, rounded up to 4. For example, a sum of 201 gives
  // 204; the padding bytes stay zero.
  const size_t length = (kBssidExFixedSize + area.size() + 3) & ~size_t{3};
  entry.Length = static_cast<uint32_t>(length);
  std::memcpy(entry.MacAddress, bss.bssid.data(), 6);
  // The SSID comes from the kept elements, so it matches the elements the entry actually carries.
  const std::string ssid = SsidFromIes(elements);
  entry.Ssid.SsidLength = static_cast<uint32_t>(ssid.size());
  std::memcpy(entry.Ssid.Ssid, ssid.data(), ssid.size());
  entry.Privacy = (bss.capabilities & kCapabilityPrivacy) != 0 ? 1 : 0;
  entry.Rssi = bss.levelDbm;
  entry.Configuration.Length = sizeof(NDIS_802_11_CONFIGURATION);
  entry.Configuration.BeaconPeriod = bss.beaconInterval;
  // DSConfig takes kHz; for example, 2412 MHz becomes 2412000.
  entry.Configuration.DSConfig = MhzToKhz(bss.frequencyMhz);
  entry.InfrastructureMode =
      (bss.capabilities & kCapabilityIbss) != 0 ? Ndis802_11IBSS : Ndis802_11Infrastructure;

  size_t rateCount = 0;
  bool ofdm = false;
  ForEachElement(elements, [&](uint8_t id, const uint8_t* data, size_t size) {
    if (id != kElementRates && id != kElementExtendedRates) return;
    // Rates from both rate elements fill SupportedRates in order until the array is full. The top
    // bit of each rate byte marks a basic rate and is masked off for the test. Rates 2, 4, 11 and
    // 22 are the DSSS/CCK rates in 500 kb/s units, and any other rate counts as OFDM.
    for (size_t i = 0; i < size && rateCount < sizeof(entry.SupportedRates); ++i) {
      entry.SupportedRates[rateCount++] = data[i];
      const uint8_t rate = data[i] & 0x7F;
      ofdm |= rate != 2 && rate != 4 && rate != 11 && rate != 22;
    }
  });
  // Frequencies from 4900 MHz up count as 5 GHz. Below that, any OFDM rate gives OFDM24; otherwise
  // the type is DS.
  entry.NetworkTypeInUse = bss.frequencyMhz >= 4900 ? Ndis802_11OFDM5
                           : ofdm                   ? Ndis802_11OFDM24
                                                    : Ndis802_11DS;
  // IELength counts the fixed bytes and elements but not the padding.
  entry.IELength = static_cast<uint32_t>(area.size());

  std::vector<uint8_t> bytes(length, 0);
  std::memcpy(bytes.data(), &entry, sizeof(entry));
  // The area is copied after the struct, so it replaces whatever the struct holds past
  // kBssidExFixedSize.
  std::memcpy(bytes.data() + kBssidExFixedSize, area.data(), area.size());
  return bytes;
}

}  // namespace service::supplicant
