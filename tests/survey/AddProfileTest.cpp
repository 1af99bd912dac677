// SPDX-License-Identifier: GPL-3.0-or-later
// Add Profile on the survey page: the selected network's values reach the profile editor,
// which opens as a sheet on the Profile tab, and what the editor saves is listed there.
#include <string>

#include <gtest/gtest.h>

#include "driver/OidCatalogue.h"
#include "engine/TaskEngine.h"
#include "profiles/ProfileStore.h"
#include "support/Journal.h"
#include "survey/ConnectFixture.h"
#include "survey/ScanListBuilder.h"

namespace {

using surveytest::Control;
using surveytest::ModalScript;
using surveytest::Press;
using surveytest::Type;

struct AddCase {
  const char* label;
  const char* ssid;
  const char* bssid;
  int encryItem;  // the editor's EncryType item: 0 TKIP (status 4), 1 AES (status 6)
  const char* storedBssid;
  const char* authText = "WPA-PSK";  // the editor's AuthenType item as it opens
  int storedAuth = 2;                // its position, as stored
};

// Test listings show a case by its label.
void PrintTo(const AddCase& c, std::ostream* os) {
  *os << c.label;
}

class AddProfileTest : public surveytest::ConnectFixture,
                       public ::testing::WithParamInterface<AddCase> {
 protected:
  void SetUp() override { StartWith(surveytest::kNeighbourhood); }
};

TEST_P(AddProfileTest, pskNetworkOnChannel6BecomesAStoredProfile) {
  const AddCase& c = GetParam();
  ModalScript script;
  int tabWhileOpen = -1;
  script.Then("ProfileEditorWindow", [&](QDialog& d) {
    tabWhileOpen = tabs->currentIndex();
    EXPECT_EQ(Control<QComboBox>(d, "SSID")->currentText(), c.ssid);
    EXPECT_EQ(Control<QComboBox>(d, "NetworkType")->currentIndex(), 1);
    EXPECT_EQ(Control<QComboBox>(d, "Channel")->currentText(), "6");
    EXPECT_EQ(Control<QComboBox>(d, "AuthenType")->currentText(), c.authText);
    EXPECT_EQ(Control<QComboBox>(d, "EncryType")->currentIndex(), c.encryItem);
    Type(d, "WPAPreSharedKey", "a-passphrase");
    Press(d, "OKButton");
  });
  SelectRow(c.bssid);
  PressOnPage("AddProfile");

  EXPECT_EQ(script.shown, std::vector<QString>{"ProfileEditorWindow"});
  EXPECT_EQ(tabWhileOpen, 0);
  EXPECT_TRUE(alerts.alerts.empty());

  const profiles::ProfileList stored = profiles::ProfileStore(defaults).LoadProfiles();
  ASSERT_EQ(stored.RowCount(), 1u);
  const profiles::ProfileEntry& entry = stored.Row(0);
  using namespace profiles;
  EXPECT_EQ(EntryText(entry, key::kSsid), c.ssid);
  EXPECT_EQ(EntryText(entry, key::kBssid), c.storedBssid);
  EXPECT_EQ(EntryText(entry, key::kChannel), "6");
  EXPECT_EQ(EntryNumber(entry, key::kNetworkType), 1);
  EXPECT_EQ(EntryText(entry, key::kAuthenticationType), std::to_string(c.storedAuth));
  EXPECT_EQ(EntryNumber(entry, key::kEncryptionType), c.encryItem);
  EXPECT_EQ(EntryText(entry, key::kWpaPsk), "a-passphrase");
  // The profile page lists it.
  EXPECT_EQ(profiles.widget()->findChild<QTableView*>("profileList")->model()->rowCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    GroupCiphers, AddProfileTest,
    ::testing::Values(AddCase{"Tkip", "ZvHomeTKIP", "00-1A-2B-3C-00-04", 0, "001A2B3C0004"},
                      AddCase{"AesCcmp", "ZvHomeAES", "00-1A-2B-3C-00-05", 1, "001A2B3C0005"},
                      AddCase{"Wpa2PskAes", "ZvHomeWPA2", "00-1A-2B-3C-00-0C", 1, "001A2B3C000C",
                              "WPA2-PSK", 3}),
    [](const auto& info) { return std::string(info.param.label); });

// Rows that are not WPA-PSK: what the editor opens with, what it stores once the step has
// filled in what the security needs.
struct SecurityCase {
  const char* label;
  const char* bssid;
  int networkType;  // 0 ad hoc, 1 infrastructure
  const char* channel;
  const char* auth;        // the editor's AuthenType text
  const char* encryption;  // the editor's EncryType text
  const char* keyField;    // the field the step fills in, or null
  const char* keyText;
  int storedAuth;
  int storedEncryption;
  const char* storedBssid;
};

void PrintTo(const SecurityCase& c, std::ostream* os) {
  *os << c.label;
}

class AddProfileSecurityTest : public surveytest::ConnectFixture,
                               public ::testing::WithParamInterface<SecurityCase> {
 protected:
  void SetUp() override { StartWith(surveytest::kNeighbourhood); }
};

TEST_P(AddProfileSecurityTest, rowOpensTheEditorWithItsSecurityAndIsStored) {
  const SecurityCase& c = GetParam();
  ModalScript script;
  script.Then("ProfileEditorWindow", [&](QDialog& d) {
    EXPECT_EQ(Control<QComboBox>(d, "NetworkType")->currentIndex(), c.networkType);
    EXPECT_EQ(Control<QComboBox>(d, "Channel")->currentText(), c.channel);
    EXPECT_EQ(Control<QComboBox>(d, "AuthenType")->currentText(), c.auth);
    EXPECT_EQ(Control<QComboBox>(d, "EncryType")->currentText(), c.encryption);
    if (c.keyField) Type(d, c.keyField, c.keyText);
    Press(d, "OKButton");
  });
  SelectRow(c.bssid);
  PressOnPage("AddProfile");

  EXPECT_EQ(script.shown, std::vector<QString>{"ProfileEditorWindow"});
  EXPECT_TRUE(alerts.alerts.empty());
  const profiles::ProfileList stored = profiles::ProfileStore(defaults).LoadProfiles();
  ASSERT_EQ(stored.RowCount(), 1u);
  using namespace profiles;
  const ProfileEntry& entry = stored.Row(0);
  EXPECT_EQ(EntryNumber(entry, key::kNetworkType), c.networkType);
  EXPECT_EQ(EntryText(entry, key::kChannel), c.channel);
  EXPECT_EQ(EntryNumber(entry, key::kAuthenticationType), c.storedAuth);
  EXPECT_EQ(EntryNumber(entry, key::kEncryptionType), c.storedEncryption);
  EXPECT_EQ(EntryText(entry, key::kBssid), c.storedBssid);
  EXPECT_EQ(EntryText(entry, key::kHidden), "0");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AddProfileSecurityTest,
    ::testing::Values(SecurityCase{"Open", "00-1A-2B-3C-00-01", 1, "1", "Open", "NONE", nullptr,
                                   nullptr, 0, 0, "001A2B3C0001"},
                      SecurityCase{"Wep", "00-1A-2B-3C-00-03", 1, "4", "Open", "WEP", "WEPKey1Text",
                                   "0102030405060708090A0B0C0D", 0, 1, "001A2B3C0003"},
                      SecurityCase{"WpaNone", "02-1A-2B-3C-00-08", 0, "13", "WPA-NONE", "AES",
                                   "WPAPreSharedKey", "adhoc-aes-key", 2, 1, "021A2B3C0008"},
                      // Not refused as a connect request is: it comes as an open network with the
                      // encryption of its Privacy bit.
                      SecurityCase{"Wpa8021X", "00-1A-2B-3C-00-06", 1, "11", "Open", "WEP",
                                   "WEPKey1Text", "0102030405", 0, 1, "001A2B3C0006"}),
    [](const auto& info) { return std::string(info.param.label); });

// A network name that is not UTF-8 shows as U+FFFD, so two such names can look alike. The
// profile added from the survey keeps the chosen network's bytes, and activating it sends
// exactly those bytes.
TEST_F(AddProfileSecurityTest, nameThatIsNotUtf8KeepsItsBytesFromTheScanToTheSsidSent) {
  const std::string latin1 = "Caf\xE9";
  const std::string lookalike = "Caf\xE8";
  surveytest::Entry first = surveytest::Network(latin1);
  surveytest::Entry second = surveytest::Network(lookalike);
  second.mac[5] = 0x01;
  surveytest::InstallScanList({first, second});
  survey.RefreshAPList();
  ASSERT_EQ(Cell(0, AccessPointTableModel::SsidColumn), Cell(1, AccessPointTableModel::SsidColumn));

  ModalScript script;
  script.Then("ProfileEditorWindow", [&](QDialog& d) { Press(d, "OKButton"); });
  SelectRow("00-11-22-33-44-01");
  PressOnPage("AddProfile");

  using namespace profiles;
  platform::UserDefaults reread(service.Environment().HomeDir() + "/defaults.plist");
  const ProfileList stored = ProfileStore(reread).LoadProfiles();
  ASSERT_EQ(stored.RowCount(), 1u);
  EXPECT_EQ(EntrySsid(stored.Row(0)), lookalike);
  EXPECT_EQ(EntryText(stored.Row(0), key::kBssid), "001122334401");

  // Activation sends the bytes as the network name.
  QTableView* list = profiles.widget()->findChild<QTableView*>("profileList");
  list->selectRow(0);
  ASSERT_TRUE(service.Mark("activate"));
  profiles.OnActivate();
  int8_t runFlag = 0;
  while (TaskQueue::GetTaskObject() != nullptr) DoTask(adapter, runFlag);
  const auto sets = zvtest::StructCalls(zvtest::AfterMark(service.Journal(), "activate"),
                                        OID_802_11_SSID | OID_SET_FLAG);
  ASSERT_EQ(sets.size(), 1u);
  NDIS_802_11_SSID sent{};
  const std::vector<uint8_t> payload = zvtest::HexField(sets[0], "in");
  ASSERT_EQ(payload.size(), sizeof sent);
  std::memcpy(&sent, payload.data(), sizeof sent);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(sent.Ssid), sent.SsidLength), lookalike);
}

}  // namespace
