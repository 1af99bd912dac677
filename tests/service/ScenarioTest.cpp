// SPDX-License-Identifier: GPL-3.0-or-later
// Scenario files and the built-in neighbourhood.
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "ScanEntries.h"
#include "Scenario.h"
#include "driver/DriverRecords.h"

namespace {

// Each case passes when ParseScenario throws a ScenarioError whose message contains the listed
// text. Accepting the input is a failure, and any other exception escapes and fails the whole
// test.
TEST(Scenario, MalformedFilesNameTheFault) {
  // The boundary cases sit just past their limits: a five-byte BSSID, channel 15, an SSID of
  // 16+16+1 = 33 bytes, a WEP key of 12 digits (neither 10 nor 26), a five-character passphrase,
  // and tx_bytes of 4294967296, one more than the largest 32-bit value.
  const std::pair<const char*, const char*> cases[] = {
      {"{", "not valid JSON"},
      {"[]", "top level must be a JSON object"},
      {R"({"netwerks": []})", "scenario.netwerks: unknown field"},
      {R"({"networks": {}})", "networks: must be an array"},
      {R"({"networks": [{"ssid": "a", "channel": 1}]})", "networks[0].bssid: required"},
      {R"({"networks": [{"ssid": "a", "bssid": "00:11:22:33:44", "channel": 1}]})",
       "networks[0].bssid: must be six bytes"},
      {R"({"networks": [{"ssid": "a", "bssid": "001122334455", "channel": 15}]})",
       "networks[0].channel: must be between 1 and 14"},
      {R"({"networks": [{"ssid": "0123456789abcdef0123456789abcdefX", "bssid": "001122334455",
          "channel": 1}]})",
       "networks[0].ssid: longer than 32 bytes"},
      {R"({"networks": [{"ssid": "a", "bssid": "001122334455", "channel": 1,
          "security": "wep", "wep_key": "0102030405FF"}]})",
       "networks[0].wep_key: must be 10 or 26 hexadecimal digits"},
      {R"({"networks": [{"ssid": "a", "bssid": "001122334455", "channel": 1,
          "security": "wpa-psk", "passphrase": "short"}]})",
       "networks[0].passphrase: must be 8..63 characters"},
      {R"({"networks": [{"ssid": "a", "bssid": "001122334455", "channel": 1,
          "security": "wpa-none", "passphrase": "long enough"}]})",
       "\"wpa-none\" needs \"mode\": \"adhoc\""},
      {R"({"networks": [{"ssid": "a", "bssid": "001122334455", "channel": 1,
          "security": "wpa2-psk"}]})",
       "networks[0].passphrase: required"},
      {R"({"networks": [{"ssid": "a", "bssid": "001122334455", "channel": 1, "mode": "adhoc",
          "security": "wpa2-psk", "passphrase": "long enough"}]})",
       "\"wpa2-psk\" needs \"mode\": \"infrastructure\""},
      {R"({"networks": [{"ssid": "a", "bssid": "001122334455", "channel": 1,
          "security": "wpa3-sae", "passphrase": "long enough"}]})",
       "networks[0].passphrase: not used by \"wpa3-sae\" networks"},
      {R"({"networks": [{"ssid": "a", "bssid": "001122334455", "channel": 1,
          "security": "wpa-psk", "passphrase": "long enough", "wpa_element": true}]})",
       "networks[0].wpa_element: only for \"wpa2-psk\" and \"wpa2-eap\" networks"},
      {R"({"networks": [{"ssid": "a", "bssid": "001122334455", "channel": 1, "raw_ies": "0g"}]})",
       "networks[0].raw_ies: not a hexadecimal digit"},
      {R"({"adapter": {"eeprom_version": "1.x"}})", "adapter.eeprom_version"},
      {R"({"adapter": {"counters": {"tx_bytes": 4294967296}}})",
       "adapter.counters.tx_bytes: must be between 0 and 4294967295"},
  };
  // SCOPED_TRACE labels any failure with the input that caused it, since all cases share one test.
  for (const auto& [text, fault] : cases) {
    SCOPED_TRACE(text);
    try {
      service::ParseScenario(text);
      ADD_FAILURE() << "accepted";
    } catch (const service::ScenarioError& error) {
      EXPECT_NE(std::string(error.what()).find(fault), std::string::npos) << error.what();
    }
  }
}

TEST(Scenario, DefaultNeighbourhoodHasEveryKindOfNetwork) {
  const service::Scenario scenario = service::DefaultScenario();
  std::set<service::Security> securities;
  std::set<std::pair<service::NetworkMode, service::Security>> kinds;
  std::set<size_t> wepKeyLengths;
  std::set<service::Cipher> pskCiphers;
  std::set<service::Cipher> wpa2Ciphers;
  // The bounds start inverted (lowest 14, highest 1), so the first network sets both. An empty
  // neighbourhood leaves them as they are, and the channel checks at the end fail.
  uint32_t lowest = 14, highest = 1;
  bool hidden = false;
  for (const service::Network& network : scenario.networks) {
    // `kinds` is a set, so each count checked below is 0 or 1, whatever number of networks share a
    // kind.
    kinds.insert({network.mode, network.security});
    if (network.security == service::Security::kWep) wepKeyLengths.insert(network.wepKey.size());
    if (network.security == service::Security::kWpaPsk) pskCiphers.insert(network.cipher);
    if (network.security == service::Security::kWpa2Psk) wpa2Ciphers.insert(network.cipher);
    hidden = hidden || network.hidden;
    lowest = std::min(lowest, network.channel);
    highest = std::max(highest, network.channel);
  }
  using M = service::NetworkMode;
  using S = service::Security;
  // Only these eight mode/security pairs are required. Others, such as a WPA3 network, may exist
  // without affecting the test.
  for (auto kind : {std::pair{M::kInfrastructure, S::kOpen},
                    {M::kInfrastructure, S::kWep},
                    {M::kInfrastructure, S::kWpaPsk},
                    {M::kInfrastructure, S::kWpaEap},
                    {M::kInfrastructure, S::kWpa2Psk},
                    {M::kInfrastructure, S::kWpa2Eap},
                    {M::kAdhoc, S::kOpen},
                    {M::kAdhoc, S::kWpaNone}}) {
    EXPECT_EQ(kinds.count(kind), 1u);
  }
  // WEP keys of both sizes must appear, 5 and 13 bytes, the byte lengths of 10 and 26 hex digits.
  EXPECT_EQ(wepKeyLengths, (std::set<size_t>{5, 13}));
  EXPECT_EQ(pskCiphers, (std::set<service::Cipher>{service::Cipher::kTkip, service::Cipher::kAes}));
  EXPECT_EQ(wpa2Ciphers, (std::set<service::Cipher>{service::Cipher::kAes}));
  EXPECT_TRUE(hidden);
  EXPECT_EQ(lowest, 1u);
  EXPECT_EQ(highest, 14u);
}

// Element `id` of an entry's IE area (after the 12 fixed bytes); empty when absent.
std::vector<uint8_t> Element(const std::vector<uint8_t>& entry, uint8_t id) {
  // Only the fixed header is copied out, to read IELength. The element walk starts after the 12
  // fixed IE bytes.
  NDIS_WLAN_BSSID_EX fixed{};
  std::memcpy(&fixed, entry.data(), sizeof(fixed));
  size_t offset = kBssidExFixedSize + kFixedIeSize;
  const size_t end = kBssidExFixedSize + fixed.IELength;
  // Both the two-byte header and the full body must lie inside the IE area; a truncated last
  // element ends the walk with an empty result. In the crafted entry, the walk starts 12 bytes in,
  // finds id 0xdd with length 3, and 12+2+3 = 17 equals IELength, so its three bytes are returned.
  while (offset + 2 <= end && offset + 2 + entry[offset + 1] <= end) {
    if (entry[offset] == id) {
      return {entry.begin() + static_cast<long>(offset) + 2,
              entry.begin() + static_cast<long>(offset) + 2 + entry[offset + 1]};
    }
    offset += 2 + entry[offset + 1];
  }
  return {};
}

TEST(Scenario, ScanEntriesCarryTheNetworksSecurityAndName) {
  const service::Scenario scenario = service::ParseScenario(R"({"networks": [
    {"ssid": "Psk", "bssid": "020000000001", "channel": 6, "security": "wpa-psk",
     "passphrase": "12345678", "cipher": "aes"},
    {"ssid": "None", "bssid": "020000000002", "channel": 13, "mode": "adhoc",
     "security": "wpa-none", "passphrase": "12345678"},
    {"ssid": "Corp", "bssid": "020000000003", "channel": 1, "security": "wpa-eap"},
    {"ssid": "Hidden", "bssid": "020000000004", "channel": 14, "hidden": true},
    {"ssid": "Crafted", "bssid": "020000000005", "channel": 2, "raw_ies": "00000000000000006400 0100 dd03 0050f2"}
  ]})");
  std::vector<std::vector<uint8_t>> entries;
  for (const auto& network : scenario.networks) entries.push_back(service::BuildScanEntry(network));

  // The element body is 4 bytes of vendor prefix and type, a 2-byte version, then the suites. So
  // index 9 is the last byte of the group suite and index 21 the last byte of the key-management
  // suite.
  const std::vector<uint8_t> wpaPrefix = {0x00, 0x50, 0xF2, 0x01, 0x01, 0x00};
  // group suite, pairwise count and suite, key-management count and suite
  const std::vector<uint8_t> pskAes = {0x00, 0x50, 0xF2, 0x04, 0x01, 0x00, 0x00, 0x50,
                                       0xF2, 0x04, 0x01, 0x00, 0x00, 0x50, 0xF2, 0x02};
  std::vector<uint8_t> expected = wpaPrefix;
  expected.insert(expected.end(), pskAes.begin(), pskAes.end());
  EXPECT_EQ(Element(entries[0], 221), expected);
  // The WPA-None entry names no cipher, so its group suite shows TKIP (0x02 at index 9). Its key
  // management is 0.
  EXPECT_EQ(Element(entries[1], 221).at(21), 0x00) << "WPA-None: key management 0";
  EXPECT_EQ(Element(entries[1], 221).at(9), 0x02) << "TKIP when no cipher is named";
  EXPECT_EQ(Element(entries[2], 221).at(21), 0x01) << "802.1X";

  NDIS_WLAN_BSSID_EX hidden{};
  std::memcpy(&hidden, entries[3].data(), sizeof(hidden));
  EXPECT_EQ(hidden.Ssid.SsidLength, 0u);
  EXPECT_EQ(hidden.Ssid.Ssid[0], 0);
  // The hidden network is on channel 14, whose centre frequency, 2484 MHz, is stored here in kHz.
  // The channel-14 network stays open, with Privacy 0 and no WPA element.
  EXPECT_EQ(hidden.Configuration.DSConfig, 2484000u);
  EXPECT_EQ(hidden.Privacy, 0u);
  EXPECT_TRUE(Element(entries[3], 221).empty());

  NDIS_WLAN_BSSID_EX crafted{};
  std::memcpy(&crafted, entries[4].data(), sizeof(crafted));
  // 17 is the byte count of the raw_ies hex with spaces skipped: 10 + 2 + 2 + 3. The last five
  // bytes are then compared exactly as given.
  EXPECT_EQ(crafted.IELength, 17u);
  EXPECT_EQ(std::vector<uint8_t>(entries[4].begin() + 116 + 12, entries[4].begin() + 116 + 17),
            (std::vector<uint8_t>{0xdd, 0x03, 0x00, 0x50, 0xf2}));
}

TEST(Scenario, Wpa2AndWpa3NetworksCarryAnRsnElement) {
  const service::Scenario scenario = service::ParseScenario(R"({"networks": [
    {"ssid": "Wpa2", "bssid": "020000000001", "channel": 6, "security": "wpa2-psk",
     "passphrase": "12345678"},
    {"ssid": "Mixed", "bssid": "020000000002", "channel": 6, "security": "wpa2-psk",
     "passphrase": "12345678", "cipher": "tkip", "wpa_element": true},
    {"ssid": "Corp2", "bssid": "020000000003", "channel": 1, "security": "wpa2-eap"},
    {"ssid": "Sae", "bssid": "020000000004", "channel": 1, "security": "wpa3-sae"},
    {"ssid": "Wpa", "bssid": "020000000005", "channel": 1, "security": "wpa-psk",
     "passphrase": "12345678"}
  ]})");
  std::vector<std::vector<uint8_t>> entries;
  for (const auto& network : scenario.networks) entries.push_back(service::BuildScanEntry(network));

  // Version 1, group CCMP, one pairwise suite CCMP, one key-management suite PSK, no
  // capabilities: AES unless the scenario names TKIP.
  const std::vector<uint8_t> pskCcmp = {0x01, 0x00, 0x00, 0x0F, 0xAC, 0x04, 0x01, 0x00, 0x00, 0x0F,
                                        0xAC, 0x04, 0x01, 0x00, 0x00, 0x0F, 0xAC, 0x02, 0x00, 0x00};
  EXPECT_EQ(Element(entries[0], 48), pskCcmp);
  EXPECT_TRUE(Element(entries[0], 221).empty()) << "WPA2 only: no WPA element";
  NDIS_WLAN_BSSID_EX fixed{};
  std::memcpy(&fixed, entries[0].data(), sizeof(fixed));
  EXPECT_EQ(fixed.Privacy, 1u);

  // Naming TKIP with wpa_element set changes the RSN group cipher and also adds a WPA element with
  // PSK.
  EXPECT_EQ(Element(entries[1], 48).at(5), 0x02) << "mixed mode: TKIP";
  EXPECT_EQ(Element(entries[1], 221).at(21), 0x02) << "mixed mode: WPA element with PSK";
  EXPECT_EQ(Element(entries[2], 48).at(17), 0x01) << "802.1X";
  EXPECT_EQ(Element(entries[3], 48).at(17), 0x08) << "SAE";
  // Index 18 is the first capabilities byte, all zero in the WPA2 layout above but 0xC0 for SAE.
  EXPECT_EQ(Element(entries[3], 48).at(18), 0xC0) << "SAE requires protected management";
  EXPECT_TRUE(Element(entries[4], 48).empty()) << "WPA only: no RSN element";
}

TEST(Scenario, DocumentedExampleLoads) {
  // The first JSON block of docs/scenario.md is the example users copy.
  std::ifstream doc(std::string(SIM_SOURCE_DIR) + "/docs/scenario.md");
  ASSERT_TRUE(doc) << "docs/scenario.md is missing";
  std::stringstream text;
  text << doc.rdbuf();
  const std::string all = text.str();
  // The search skips the 8 characters of "```json\n". If there is no closing fence, substr takes
  // the rest of the file.
  const size_t start = all.find("```json\n");
  ASSERT_NE(start, std::string::npos);
  const size_t end = all.find("```", start + 8);
  const std::string example = all.substr(start + 8, end - start - 8);
  const service::Scenario scenario = service::ParseScenario(example);
  EXPECT_FALSE(scenario.networks.empty());
}

}  // namespace
