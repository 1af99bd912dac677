// SPDX-License-Identifier: GPL-3.0-or-later
// NetworkManager's access point flags → synthesized information elements → the texts the
// utility's survey shows. The texts are read with the utility's own element walk, and set
// beside those of a real access point's beacon as the wpa_supplicant backend serves it.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <libnm/nm-dbus-interface.h>

#include "driver/DriverRecords.h"
#include "networkmanager/ApElements.h"
#include "supplicant/BssEntries.h"
#include "survey/ElementWalk.h"

namespace {

using service::MacAddress;
using service::networkmanager::AccessPointFacts;
using service::networkmanager::StrengthToDbm;
using service::networkmanager::ToBssRecord;
using Bytes = std::vector<uint8_t>;

// Short names for libnm's access point security and privacy flags, so each case's flags fit on one
// line. kPair and kGroup name pairwise and group ciphers; kPsk, kEap and kSae name key management.
constexpr uint32_t kPairTkip = NM_802_11_AP_SEC_PAIR_TKIP;
constexpr uint32_t kPairCcmp = NM_802_11_AP_SEC_PAIR_CCMP;
constexpr uint32_t kGroupTkip = NM_802_11_AP_SEC_GROUP_TKIP;
constexpr uint32_t kGroupCcmp = NM_802_11_AP_SEC_GROUP_CCMP;
constexpr uint32_t kPsk = NM_802_11_AP_SEC_KEY_MGMT_PSK;
constexpr uint32_t kEap = NM_802_11_AP_SEC_KEY_MGMT_802_1X;
constexpr uint32_t kSae = NM_802_11_AP_SEC_KEY_MGMT_SAE;
constexpr uint32_t kPrivacy = NM_802_11_AP_FLAGS_PRIVACY;

// The texts of one survey row, as the utility builds them from one scan entry.
struct SurveyRow {
  std::string ssid;
  std::string channel;
  std::string authentication;
  std::string encryption;
  std::string networkType;

  // Defaulted equality compares all five texts, so one EXPECT_EQ checks a whole row.
  bool operator==(const SurveyRow&) const = default;
};

// Prints a row on one line for the message of a failed EXPECT_EQ.
std::ostream& operator<<(std::ostream& out, const SurveyRow& row) {
  return out << '"' << row.ssid << "\" ch " << row.channel << ' ' << row.authentication << '/'
             << row.encryption << ' ' << row.networkType;
}

// Reads a scan entry as the survey does. It takes the fixed NDIS_WLAN_BSSID_EX record from the
// entry's start, then the elements that begin right after the IELength field.
SurveyRow RowOf(const Bytes& entry) {
  NDIS_WLAN_BSSID_EX bss{};
  EXPECT_GE(entry.size(), sizeof(bss));
  std::memcpy(&bss, entry.data(), sizeof(bss));
  // The record's Length must equal the entry's size, and the IELength element bytes must fit
  // inside the entry, or the walk below would read past the vector.
  EXPECT_EQ(bss.Length, entry.size());
  EXPECT_LE(sizeof(bss) + bss.IELength - 4, entry.size());
  SurveyRow row;
  // The SSID runs up to its first zero byte and is at most 32 bytes. SsidLength is not read, so a
  // hidden network's empty name gives "".
  row.ssid.assign(reinterpret_cast<const char*>(bss.Ssid.Ssid),
                  strnlen(reinterpret_cast<const char*>(bss.Ssid.Ssid), 32));
  // DSConfig holds kHz. For example, 2437000 gives (2437000 - 2407000) / 5000 = 6. 2484000 lies
  // off that grid and is mapped to 14 by hand.
  const uint32_t kHz = bss.Configuration.DSConfig;
  row.channel = std::to_string(kHz == 2484000 ? 14 : (kHz - 2407000) / 5000);
  // These defaults stand when the walk finds no WPA or RSN element. An open entry then reads
  // Unknown / Not Used, and a privacy-only entry reads Unknown / WEP.
  row.authentication = kAuthenticationUnknown;
  row.encryption = bss.Privacy != 0 ? "WEP" : "Not Used";
  const std::span<const uint8_t> ies(entry.data() + offsetof(NDIS_WLAN_BSSID_EX, IELength) + 4,
                                     bss.IELength);
  // The walk may replace both texts from the security elements it finds, for example with WPA-PSK
  // / TKIP.
  WalkElementsFull({bss.Length, bss.InfrastructureMode, ies}, row.authentication, row.encryption);
  // Indexed by the infrastructure mode: 0 is Ad Hoc, 1 Infrastructure, 2 Automatic.
  static const char* const kTypes[] = {"Ad Hoc", "Infrastructure", "Automatic"};
  row.networkType = kTypes[bss.InfrastructureMode];
  return row;
}

// Takes NetworkManager's facts the whole way. ToBssRecord turns them into the wpa_supplicant
// backend's record, and that backend's entry builder then makes the bytes. A refused record fails
// the test and gives an empty row.
SurveyRow RowOf(const AccessPointFacts& ap) {
  auto bss = ToBssRecord(ap);
  EXPECT_TRUE(bss.has_value());
  return bss ? RowOf(service::supplicant::BuildRadioScanEntry(*bss)) : SurveyRow{};
}

// The channel sets the frequency: 14 gives 2484, and any other channel gives 2407 + 5 × channel,
// so 6 gives 2437. The channel also becomes the BSSID's fifth byte.
AccessPointFacts Ap(std::string ssid, uint32_t channel, uint32_t flags, uint32_t wpa, uint32_t rsn,
                    bool adhoc = false) {
  AccessPointFacts ap;
  ap.bssid = MacAddress{0x02, 0x00, 0x00, 0x00, static_cast<uint8_t>(channel), 0x00};
  ap.ssid = std::move(ssid);
  ap.frequencyMhz = channel == 14 ? 2484 : 2407 + 5 * channel;
  // Fixed strength and a 54000 kbps top rate. The long-name test lowers the rate to 11000 to get a
  // DS record.
  ap.strength = 80;
  ap.adhoc = adhoc;
  ap.flags = flags;
  ap.wpaFlags = wpa;
  ap.rsnFlags = rsn;
  ap.maxBitrateKbps = 54000;
  return ap;
}

struct KindCase {
  const char* kind;
  AccessPointFacts ap;
  SurveyRow row;
};

TEST(NetworkManagerSurvey, everyNetworkKindShowsTheTextsOfItsBeacon) {
  // In the mixed case, where both WPA and RSN flags are set, the row is expected to show the WPA
  // texts. A CCMP WPA element reads AES-CCMP, while a CCMP RSN element reads AES.
  const KindCase cases[] = {
      {"open",
       Ap("zv-open", 1, 0, 0, 0),
       {"zv-open", "1", "Unknown", "Not Used", "Infrastructure"}},
      {"WEP",
       Ap("zv-wep40", 2, kPrivacy, 0, 0),
       {"zv-wep40", "2", "Unknown", "WEP", "Infrastructure"}},
      {"WPA-PSK TKIP",
       Ap("zv-tkip", 6, kPrivacy, kPairTkip | kGroupTkip | kPsk, 0),
       {"zv-tkip", "6", "WPA-PSK", "TKIP", "Infrastructure"}},
      {"WPA-PSK CCMP",
       Ap("zv-aes", 7, kPrivacy, kPairCcmp | kGroupCcmp | kPsk, 0),
       {"zv-aes", "7", "WPA-PSK", "AES-CCMP", "Infrastructure"}},
      {"WPA2-PSK CCMP",
       Ap("zv-wpa2", 8, kPrivacy, 0, kPairCcmp | kGroupCcmp | kPsk),
       {"zv-wpa2", "8", "WPA2-PSK", "AES", "Infrastructure"}},
      {"WPA/WPA2 mixed",
       Ap("zv-mixed", 3, kPrivacy, kPairTkip | kGroupTkip | kPsk,
          kPairTkip | kPairCcmp | kGroupTkip | kPsk),
       {"zv-mixed", "3", "WPA-PSK", "TKIP", "Infrastructure"}},
      {"WPA2 802.1X",
       Ap("zv-eap", 10, kPrivacy, 0, kPairCcmp | kGroupCcmp | kEap),
       {"zv-eap", "10", "WPA2", "AES", "Infrastructure"}},
      {"WPA 802.1X",
       Ap("zv-wpa-eap", 4, kPrivacy, kPairTkip | kGroupTkip | kEap, 0),
       {"zv-wpa-eap", "4", "WPA", "TKIP", "Infrastructure"}},
      {"WPA3-SAE",
       Ap("zv-sae", 5, kPrivacy, 0, kPairCcmp | kGroupCcmp | kSae),
       {"zv-sae", "5", "WPA3-SAE", "AES", "Infrastructure"}},
      {"ad hoc open",
       Ap("zv-adhoc", 11, 0, 0, 0, true),
       {"zv-adhoc", "11", "Unknown", "Not Used", "Ad Hoc"}},
      // NetworkManager has no flag for WPA-None's key management: a WPA element that names
      // ciphers and no key management is WPA-None's.
      {"ad hoc WPA-None",
       Ap("zv-none", 11, kPrivacy, kPairTkip | kGroupTkip, 0, true),
       {"zv-none", "11", "WPA-NONE", "TKIP", "Ad Hoc"}},
      {"hidden WPA2",
       Ap("", 9, kPrivacy, 0, kPairCcmp | kGroupCcmp | kPsk),
       {"", "9", "WPA2-PSK", "AES", "Infrastructure"}},
      {"channel 14",
       Ap("zv-14", 14, 0, 0, 0),
       {"zv-14", "14", "Unknown", "Not Used", "Infrastructure"}},
  };
  // Every case is checked rather than stopping at the first mismatch, and the kind names the one
  // that failed.
  for (const KindCase& c : cases) {
    EXPECT_EQ(RowOf(c.ap), c.row) << c.kind;
  }
}

// Beacon elements as an access point sends them (rates, DS, ERP, extended rates, RSN, the
// WPA element and WMM), served through the wpa_supplicant backend's path.
Bytes HostapdBeacon(const std::string& ssid, uint8_t channel, const Bytes& security) {
  // The SSID element comes first, with the name's size as its length byte. An empty name gives a
  // zero-length element, as the hidden case needs.
  Bytes ies = {0x00, static_cast<uint8_t>(ssid.size())};
  ies.insert(ies.end(), ssid.begin(), ssid.end());
  const Bytes rest = {0x01, 0x08, 0x82,    0x84, 0x8B, 0x96, 0x0C, 0x12, 0x18, 0x24,  // rates
                      0x03, 0x01, channel,                                            // DS
                      0x05, 0x04, 0x00,    0x02, 0x00, 0x00,                          // TIM
                      0x2A, 0x01, 0x04,                                               // ERP
                      0x32, 0x04, 0x30,    0x48, 0x60, 0x6C};                         // ext rates
  ies.insert(ies.end(), rest.begin(), rest.end());
  // The security elements go after the fixed elements and before WMM.
  ies.insert(ies.end(), security.begin(), security.end());
  const Bytes wmm = {0xDD, 0x18, 0x00, 0x50, 0xF2, 0x02, 0x01, 0x01, 0x00, 0x00, 0x03, 0xA4, 0x00,
                     0x00, 0x27, 0xA4, 0x00, 0x00, 0x42, 0x43, 0x5E, 0x00, 0x62, 0x32, 0x2F, 0x00};
  ies.insert(ies.end(), wmm.begin(), wmm.end());
  return ies;
}

// The elements an access point sends for the three secured beacon kinds. They are compared byte
// for byte with what WpaElement and RsnElement synthesize in the test below.
const Bytes kWpaTkipPsk = {0xDD, 0x16, 0x00, 0x50, 0xF2, 0x01, 0x01, 0x00, 0x00, 0x50, 0xF2, 0x02,
                           0x01, 0x00, 0x00, 0x50, 0xF2, 0x02, 0x01, 0x00, 0x00, 0x50, 0xF2, 0x02};
const Bytes kRsnCcmpPsk = {0x30, 0x14, 0x01, 0x00, 0x00, 0x0F, 0xAC, 0x04, 0x01, 0x00, 0x00,
                           0x0F, 0xAC, 0x04, 0x01, 0x00, 0x00, 0x0F, 0xAC, 0x02, 0x00, 0x00};
const Bytes kRsnCcmpEap = {0x30, 0x14, 0x01, 0x00, 0x00, 0x0F, 0xAC, 0x04, 0x01, 0x00, 0x00,
                           0x0F, 0xAC, 0x04, 0x01, 0x00, 0x00, 0x0F, 0xAC, 0x01, 0x00, 0x00};

// Both sides of each pair go through the same BuildRadioScanEntry. The synthesized side starts
// from NetworkManager's flags, and the real side from a full beacon.
TEST(NetworkManagerSurvey, rowsEqualThoseOfTheRealBeaconThroughWpaSupplicant) {
  struct Pair {
    const char* kind;
    AccessPointFacts ap;
    Bytes beaconSecurity;
    uint16_t capabilities;
  };
  const Pair pairs[] = {
      {"open", Ap("zv-open", 1, 0, 0, 0), {}, 0x0401},
      {"WEP", Ap("zv-wep104", 4, kPrivacy, 0, 0), {}, 0x0411},
      {"WPA-PSK TKIP", Ap("zv-tkip", 6, kPrivacy, kPairTkip | kGroupTkip | kPsk, 0), kWpaTkipPsk,
       0x0411},
      {"WPA2-PSK", Ap("zv-wpa2", 8, kPrivacy, 0, kPairCcmp | kGroupCcmp | kPsk), kRsnCcmpPsk,
       0x0411},
      {"WPA2 802.1X", Ap("zv-eap", 10, kPrivacy, 0, kPairCcmp | kGroupCcmp | kEap), kRsnCcmpEap,
       0x0411},
      {"hidden", Ap("", 9, kPrivacy, 0, kPairCcmp | kGroupCcmp | kPsk), kRsnCcmpPsk, 0x0411},
  };
  for (const Pair& pair : pairs) {
    service::supplicant::BssRecord real;
    real.bssid = pair.ap.bssid;
    real.frequencyMhz = pair.ap.frequencyMhz;
    // The capability field comes from the case, since the real record is filled by hand and not
    // through ToBssRecord.
    real.capabilities = pair.capabilities;
    // The real record's level is the dBm value that the facts' strength maps back to.
    real.levelDbm = StrengthToDbm(pair.ap.strength);
    // The DS channel comes from the frequency: 2437 MHz gives (2437 - 2407) / 5 = 6. None of these
    // pairs uses channel 14, which this formula would not give.
    real.ies = HostapdBeacon(pair.ap.ssid, static_cast<uint8_t>((pair.ap.frequencyMhz - 2407) / 5),
                             pair.beaconSecurity);
    EXPECT_EQ(RowOf(pair.ap), RowOf(service::supplicant::BuildRadioScanEntry(real))) << pair.kind;
  }
}

TEST(NetworkManagerSurvey, securityElementsAreThoseAnAccessPointSends) {
  using service::networkmanager::RsnElement;
  using service::networkmanager::WpaElement;
  EXPECT_EQ(WpaElement(kPairTkip | kGroupTkip | kPsk), kWpaTkipPsk);
  EXPECT_EQ(RsnElement(kPairCcmp | kGroupCcmp | kPsk), kRsnCcmpPsk);
  EXPECT_EQ(RsnElement(kPairCcmp | kGroupCcmp | kEap), kRsnCcmpEap);
  // No flags give no element at all, so open and WEP networks carry neither a WPA nor an RSN
  // element.
  EXPECT_TRUE(WpaElement(NM_802_11_AP_SEC_NONE).empty());
  EXPECT_TRUE(RsnElement(NM_802_11_AP_SEC_NONE).empty());
  // Two pairwise suites, TKIP group: what a WPA/WPA2 mixed network announces.
  const Bytes mixed = {0x30, 0x18, 0x01, 0x00, 0x00, 0x0F, 0xAC, 0x02, 0x02,
                       0x00, 0x00, 0x0F, 0xAC, 0x04, 0x00, 0x0F, 0xAC, 0x02,
                       0x01, 0x00, 0x00, 0x0F, 0xAC, 0x02, 0x00, 0x00};
  EXPECT_EQ(RsnElement(kPairTkip | kPairCcmp | kGroupTkip | kPsk), mixed);
}

TEST(NetworkManagerSurvey, onlyTheAdaptersChannelsAreServed) {
  struct Case {
    uint32_t mhz;
    bool served;
  };
  // By Ap's formula, 2412 and 2472 are channels 1 and 13, and 2484 is channel 14. The test expects
  // ToBssRecord to refuse 2407, which is below channel 1, and 2418, which is off the 5 MHz grid.
  // It also expects refusal of the 5 GHz, 6 GHz and zero frequencies.
  for (const Case c :
       {Case{2412, true}, Case{2472, true}, Case{2484, true}, Case{2407, false},
        Case{2417 + 1, false}, Case{5180, false}, Case{5955, false}, Case{0, false}}) {
    AccessPointFacts ap = Ap("x", 1, 0, 0, 0);
    ap.frequencyMhz = c.mhz;
    EXPECT_EQ(ToBssRecord(ap).has_value(), c.served) << c.mhz;
  }
}

TEST(NetworkManagerSurvey, strengthGoesBackToTheLevelItWasComputedFrom) {
  // NetworkManager: strength = 100 - trunc(100 * |clamp(dBm, -100, -40) + 40| / 60).
  for (int dbm = -100; dbm <= -40; ++dbm) {
    // For example, -70 dBm gives 100 - (100 × 30) / 60 = 50, and StrengthToDbm(50) must come
    // within 1 dB of -70, because the integer division loses part of a step.
    const auto strength = static_cast<uint8_t>(100 - (100 * (-40 - dbm)) / 60);
    const int32_t back = StrengthToDbm(strength);
    EXPECT_LE(std::abs(back - dbm), 1) << dbm;
  }
  // The ends map to -40 and -100, and a strength past 100, such as 255, still gives -40.
  EXPECT_EQ(StrengthToDbm(100), -40);
  EXPECT_EQ(StrengthToDbm(0), -100);
  EXPECT_EQ(StrengthToDbm(255), -40);
}

TEST(NetworkManagerSurvey, longNamesAreCutToThirtyTwoBytesAndBRatesGiveNoOfdm) {
  // A 40-byte name, of which the row shows only the first 32 bytes.
  AccessPointFacts ap = Ap(std::string(40, 'n'), 1, 0, 0, 0);
  // With 11000 kbps as the top rate, the entry's network type is expected to be DS.
  ap.maxBitrateKbps = 11000;
  const auto bss = ToBssRecord(ap);
  ASSERT_TRUE(bss);
  EXPECT_EQ(RowOf(ap).ssid, std::string(32, 'n'));
  const Bytes entry = service::supplicant::BuildRadioScanEntry(*bss);
  NDIS_WLAN_BSSID_EX record{};
  std::memcpy(&record, entry.data(), sizeof(record));
  EXPECT_EQ(record.NetworkTypeInUse, static_cast<uint32_t>(Ndis802_11DS));
}

}  // namespace
