// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScanEntries.h"

#include <cstring>

#include "ElementIds.h"
#include "driver/DriverRecords.h"

namespace service {
namespace {

// Both the beacon's interval field and the entry's Configuration.BeaconPeriod use this one value,
// so the two views of a network agree.
constexpr uint16_t kBeaconIntervalTu = 100;

// 802.11b/g rates in units of 500 kbit/s; the first four are the basic rates.
constexpr uint8_t kRates[] = {0x02, 0x04, 0x0B, 0x16, 0x0C, 0x12, 0x18, 0x24};
// The rates that do not fit the eight-byte rates element go into the extended rates element; both
// arrays are also copied back to back into SupportedRates, 12 bytes in all.
constexpr uint8_t kExtendedRates[] = {0x30, 0x48, 0x60, 0x6C};

// A suite selector is one of these three-byte OUIs followed by a single type byte; WPA-element
// suites use kWpaOui and RSN suites use kRsnOui.
constexpr uint8_t kWpaOui[] = {0x00, 0x50, 0xF2};
constexpr uint8_t kSuiteTkip = 2;
constexpr uint8_t kSuiteCcmp = 4;
constexpr uint8_t kKeyManagementNone = 0;
constexpr uint8_t kKeyManagement8021X = 1;
constexpr uint8_t kKeyManagementPsk = 2;
constexpr uint8_t kRsnOui[] = {0x00, 0x0F, 0xAC};
constexpr uint8_t kKeyManagementSae = 8;
// RSN capabilities: management frame protection capable (bit 7) and required (bit 6), as
// WPA3-SAE networks announce it.
constexpr uint16_t kRsnCapabilitiesProtectedManagement = 0x00C0;

// Writes the low byte first, so the value 100 is written as 0x64, 0x00.
void PutLe16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

// The element is written as its id, a length byte, then the data; the length is cast to one byte,
// so callers must keep data at or below 255 bytes (the SSID is limited to 32 by the parser).
void PutElement(std::vector<uint8_t>& out, uint8_t id, const uint8_t* data, size_t size) {
  out.push_back(id);
  out.push_back(static_cast<uint8_t>(size));
  out.insert(out.end(), data, data + size);
}

// Appends a four-byte WPA suite selector: the OUI, then the type.
void PutSuite(std::vector<uint8_t>& out, uint8_t type) {
  out.insert(out.end(), std::begin(kWpaOui), std::end(kWpaOui));
  out.push_back(type);
}

// Same as PutSuite, but with the RSN OUI.
void PutRsnSuite(std::vector<uint8_t>& out, uint8_t type) {
  out.insert(out.end(), std::begin(kRsnOui), std::end(kRsnOui));
  out.push_back(type);
}

// Any cipher other than kAes is announced as TKIP.
uint8_t CipherSuite(Cipher cipher) {
  return cipher == Cipher::kAes ? kSuiteCcmp : kSuiteTkip;
}

// Builds a 22-byte body: selector 4, version 2, group suite 4, pairwise count 2, pairwise suite 4,
// key-management count 2, key-management suite 4. Both EAP kinds map to 802.1X and wpa-none maps
// to none; every other security, including a WPA2 network that also carries this element, maps to
// PSK.
std::vector<uint8_t> WpaElementData(const Network& network) {
  const uint8_t cipher = CipherSuite(network.cipher);
  const bool eap = network.security == Security::kWpaEap || network.security == Security::kWpa2Eap;
  // The group and pairwise suites are the same cipher, and each list holds exactly one suite.
  const uint8_t keyManagement = eap                                      ? kKeyManagement8021X
                                : network.security == Security::kWpaNone ? kKeyManagementNone
                                                                         : kKeyManagementPsk;
  std::vector<uint8_t> data;
  PutSuite(data, 1);  // OUI 00 50 F2, type 1: the WPA element
  PutLe16(data, 1);   // version
  PutSuite(data, cipher);
  PutLe16(data, 1);
  PutSuite(data, cipher);
  PutLe16(data, 1);
  PutSuite(data, keyManagement);
  return data;
}

// The RSN element: version 1, group and pairwise suite from the cipher, one key-management
// suite, capabilities.
std::vector<uint8_t> RsnElementData(const Network& network) {
  const uint8_t cipher = CipherSuite(network.cipher);
  // Only wpa2-eap maps to 802.1X and only wpa3-sae maps to SAE; wpa2-psk falls to PSK.
  const uint8_t keyManagement = network.security == Security::kWpa2Eap   ? kKeyManagement8021X
                                : network.security == Security::kWpa3Sae ? kKeyManagementSae
                                                                         : kKeyManagementPsk;
  // Builds a 20-byte body: version 2, group suite 4, pairwise count 2, pairwise suite 4,
  // key-management count 2, key-management suite 4, capabilities 2.
  std::vector<uint8_t> data;
  PutLe16(data, 1);  // version
  PutRsnSuite(data, cipher);
  PutLe16(data, 1);
  PutRsnSuite(data, cipher);
  PutLe16(data, 1);
  PutRsnSuite(data, keyManagement);
  // The capabilities field is zero for every network except SAE networks.
  PutLe16(data, network.security == Security::kWpa3Sae ? kRsnCapabilitiesProtectedManagement : 0);
  return data;
}

// True for the three securities that get an RSN element.
bool IsRsn(Security security) {
  return security == Security::kWpa2Psk || security == Security::kWpa2Eap ||
         security == Security::kWpa3Sae;
}

// The WPA-only securities always carry the vendor WPA element; RSN networks carry it as well only
// when wpaElementToo is set, giving a mixed WPA/WPA2 beacon.
bool CarriesWpaElement(const Network& network) {
  const Security security = network.security;
  return security == Security::kWpaPsk || security == Security::kWpaNone ||
         security == Security::kWpaEap || (IsRsn(security) && network.wpaElementToo);
}

}  // namespace

// The fixed 12 bytes come first, then the elements in a fixed order: SSID, rates, DS, IBSS only
// for ad hoc, extended rates, RSN, then WPA.
std::vector<uint8_t> BuildBeaconIes(const Network& network) {
  std::vector<uint8_t> ies;
  // Timestamp: a plausible uptime in microseconds, different for every network.
  uint64_t timestamp = 0x0000000123456789ULL + network.bssid[5] * 1000003ULL;
  for (int i = 0; i < 8; ++i) ies.push_back(static_cast<uint8_t>(timestamp >> (8 * i)));
  PutLe16(ies, kBeaconIntervalTu);
  // Every network announces short preamble and short slot; it gets the IBSS or ESS bit from its
  // mode, and the privacy bit for anything but open.
  uint16_t capabilities = kCapabilityShortPreamble | kCapabilityShortSlot;
  capabilities |= network.mode == NetworkMode::kAdhoc ? kCapabilityIbss : kCapabilityEss;
  if (network.security != Security::kOpen) capabilities |= kCapabilityPrivacy;
  PutLe16(ies, capabilities);

  // A hidden network still gets an SSID element, but with length zero and no bytes.
  const size_t ssidLength = network.hidden ? 0 : network.ssid.size();
  PutElement(ies, kElementSsid, reinterpret_cast<const uint8_t*>(network.ssid.data()), ssidLength);
  PutElement(ies, kElementRates, kRates, sizeof(kRates));
  // Truncating to one byte is lossless because the parser limits channels to 1..14.
  const uint8_t channel = static_cast<uint8_t>(network.channel);
  PutElement(ies, kElementDsParameter, &channel, 1);
  if (network.mode == NetworkMode::kAdhoc) {
    const uint8_t atimWindow[2] = {0, 0};
    PutElement(ies, kElementIbssParameter, atimWindow, sizeof(atimWindow));
  }
  PutElement(ies, kElementExtendedRates, kExtendedRates, sizeof(kExtendedRates));
  // When a network has both elements, the RSN element is placed before the vendor WPA element.
  if (IsRsn(network.security)) {
    std::vector<uint8_t> data = RsnElementData(network);
    PutElement(ies, kElementRsn, data.data(), data.size());
  }
  if (CarriesWpaElement(network)) {
    std::vector<uint8_t> data = WpaElementData(network);
    PutElement(ies, kElementVendor, data.data(), data.size());
  }
  return ies;
}

std::vector<uint8_t> BuildScanEntry(const Network& network) {
  // Crafted raw IEs are used exactly as given, replacing everything BuildBeaconIes would have
  // produced, including the fixed 12 bytes.
  const std::vector<uint8_t> ies = network.rawIes ? *network.rawIes : BuildBeaconIes(network);
  // The size is rounded up to a multiple of 4; for example, a fixed part plus IEs totalling 130
  // gives (130 + 3) & ~3 = 132.
  const size_t length = (kBssidExFixedSize + ies.size() + 3) & ~size_t{3};

  NDIS_WLAN_BSSID_EX entry{};
  entry.Length = static_cast<uint32_t>(length);
  std::memcpy(entry.MacAddress, network.bssid.data(), 6);
  // A hidden network leaves the fixed-part SSID zeroed with length 0, matching its empty SSID
  // element.
  if (!network.hidden) {
    entry.Ssid.SsidLength = static_cast<uint32_t>(network.ssid.size());
    std::memcpy(entry.Ssid.Ssid, network.ssid.data(), network.ssid.size());
  }
  entry.Privacy = network.security == Security::kOpen ? 0 : 1;
  entry.Rssi = network.signalDbm;
  entry.NetworkTypeInUse = Ndis802_11OFDM24;
  entry.Configuration.Length = sizeof(NDIS_802_11_CONFIGURATION);
  entry.Configuration.BeaconPeriod = kBeaconIntervalTu;
  // The channel is given as a frequency in kHz; for example, channel 6 gives 2437000.
  entry.Configuration.DSConfig = ChannelFrequencyKhz(network.channel);
  entry.InfrastructureMode =
      network.mode == NetworkMode::kAdhoc ? Ndis802_11IBSS : Ndis802_11Infrastructure;
  std::memcpy(entry.SupportedRates, kRates, sizeof(kRates));
  std::memcpy(entry.SupportedRates + sizeof(kRates), kExtendedRates, sizeof(kExtendedRates));
  entry.IELength = static_cast<uint32_t>(ies.size());

  // The buffer is zero-filled, so the alignment padding after the IEs is zero; the IEs always
  // start at offset kBssidExFixedSize.
  std::vector<uint8_t> bytes(length, 0);
  std::memcpy(bytes.data(), &entry, sizeof(entry));
  if (!ies.empty()) std::memcpy(bytes.data() + kBssidExFixedSize, ies.data(), ies.size());
  return bytes;
}

// The block starts with a zeroed list header; entries are appended in order starting at `first`,
// and the item count is patched in at the end.
ScanBlock PackScanBlock(const std::vector<std::vector<uint8_t>>& entries, size_t first,
                        size_t capacity) {
  ScanBlock block;
  block.next = first;
  block.bytes.assign(sizeof(NDIS_802_11_BSSID_LIST_EX), 0);
  uint32_t count = 0;
  // Packing stops at the first entry that does not fit, without skipping ahead to smaller ones, so
  // `next` points at that entry and the list order is kept across blocks. A capacity smaller than
  // the header still returns the header with count 0.
  while (block.next < entries.size() &&
         block.bytes.size() + entries[block.next].size() <= capacity) {
    const auto& entry = entries[block.next];
    block.bytes.insert(block.bytes.end(), entry.begin(), entry.end());
    ++count;
    ++block.next;
  }
  // The count goes into the first four bytes, which are the header's NumberOfItems.
  std::memcpy(block.bytes.data(), &count, sizeof(count));
  return block;
}

}  // namespace service
