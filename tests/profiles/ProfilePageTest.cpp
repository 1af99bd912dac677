// SPDX-License-Identifier: GPL-3.0-or-later
// The profile page against a running trelvaned: activation, re-application, deletion, and
// what reaches the adapter, read from the service's journal.
#include <cstring>

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "driver/DriverRecords.h"
#include "driver/OidCatalogue.h"
#include "driver/ZX7100Access.h"
#include "driver/state/GlobalState.h"
#include "engine/TaskEngine.h"
#include "engine/TaskQueue.h"
#include "engine/WpaKeyText.h"
#include "engine/crypto/PasswordHash.h"
#include "pages/AppContext.h"
#include "platform/UserDefaults.h"
#include "profiles/ProfileEditorController.h"
#include "profiles/ProfilePageController.h"
#include "profiles/ProfileRecordBuilder.h"
#include "profiles/ProfileStore.h"
#include "profiles/ProfileTableModel.h"
#include "support/RecordingAlertPanel.h"
#include "support/StoredProfile.h"
#include "support/TrelvanedFixture.h"
#include "survey/SiteSurveyPageController.h"

using namespace profiles;
using platform::PlistArray;
using platform::PlistValue;

namespace {

// Drives the profile page, its editor sheet and the site survey's task queue against a trelvaned
// service started from kScenario. It then checks what each activation sent to the adapter by
// reading set requests out of the service journal after a mark. Each test stores profiles through
// the defaults, clicks or calls page actions, drains ProfileDataQueue with DoTask, and inspects
// the payloads, the adapter's association state and the activation record written to disk. Global
// state and the queue are reset around every test because the controllers share them.
// kPassphrase63 is a 63-character passphrase, the longest a WPA passphrase may be, used both by
// the scenario network and by a profile.
const std::string kPassphrase63(63, 'k');
// Sixty-four hex digits in mixed case, which must be taken as a raw 32-byte key rather than as a
// passphrase; the WPA test reads back bytes 0, 10 and 31 of the result.
const std::string kHexKey64 = "00112233445566778899AABBCCDDEEFF00112233445566778899aabbccddeeff";

// The simulated networks the service offers: one ad hoc on channel 11, one WEP, one WPA-PSK keyed
// by kPassphrase63 and one WPA2-PSK; a profile associates only when its settings match one of
// them.
const std::string kScenario = R"({"networks": [
  {"ssid": "ZvAdhoc", "bssid": "02:00:00:00:00:0B", "channel": 11, "mode": "adhoc",
   "security": "open"},
  {"ssid": "ZvWep", "bssid": "00:0C:41:00:00:01", "channel": 3, "security": "wep",
   "wep_key": "6162636465", "wep_auth": "both"},
  {"ssid": "ZvWpa", "bssid": "00:0C:41:00:00:02", "channel": 6, "security": "wpa-psk",
   "passphrase": ")" + kPassphrase63 +
                              R"(", "cipher": "tkip"},
  {"ssid": "ZvWpa2", "bssid": "00:0C:41:00:00:03", "channel": 9, "security": "wpa2-psk",
   "passphrase": "wpa2-profile-key"}
]})";

// A stored profile as the editor writes it; `changes` override the defaults.
ProfileEntry Profile(std::initializer_list<std::pair<const char*, const char*>> changes) {
  return testsupport::StoredProfile(changes);
}

// Reads a T from the raw payload at offset. When the payload is too short, the field reads as a
// zero-initialised T, so a truncated payload fails the comparison instead of reading past the end.
template <typename T>
T FieldAt(const std::vector<uint8_t>& bytes, std::size_t offset) {
  T value{};
  if (offset + sizeof value <= bytes.size())
    std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// Owns the service, the alert recorder and the controllers. The optionals let SetUp build the
// adapter and the controllers only after the service has started, and in dependency order.
class ProfilePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The queue and the globals are shared between the controllers and the tests, so each test
    // starts from a cleared state before the service is up.
    ResetGlobalState();
    ProfileDataQueue.clear();
    // An ASSERT in SetUp stops the test here if the scenario could not be served.
    ASSERT_TRUE(service_.Start(kScenario)) << service_.LastError();
    prefs_.emplace();
    // Constructed only now, so that it talks to the running service.
    adapter_.emplace(alerts_);
    context_.emplace(AppContext{*adapter_, alerts_, *prefs_});
    survey_.emplace(*context_);
    page_.emplace(*context_);
    editor_.emplace(*context_);
    // The survey page stands in as task queue owner and as connect dialogs; both controllers
    // receive the outlets before awakeFromNib.
    Outlets outlets;
    outlets.SiteSurveyPage = &*survey_;
    outlets.ProfilePage = &*page_;
    outlets.TaskQueueOwner = &*survey_;
    outlets.ProfileList = &*page_;
    outlets.ConnectDialogs = &*survey_;
    outlets.ProfileEditor = &*editor_;
    page_->setOutlets(outlets);
    editor_->setOutlets(outlets);
    page_->awakeFromNib();
    editor_->awakeFromNib();
    // Shown at a real size so that visualRect gives on-screen cells for the simulated clicks.
    page_->widget()->resize(700, 300);
    page_->widget()->show();
  }
  void TearDown() override {
    ProfileDataQueue.clear();
    ResetGlobalState();
  }

  QTableView* Table() { return page_->widget()->findChild<QTableView*>("profileList"); }

  // Writes the list under the profiles key, flushes it to disk, then has the page reload it, so
  // the store and the table see the same rows.
  void StoreProfiles(const PlistArray& list) {
    prefs_->SetObject(kProfilesDefaultsKey, PlistValue(list));
    prefs_->Synchronize();
    page_->RefreshProfileList();
  }
  void Select(int row) { Table()->selectRow(row); }
  // A single click first selects the row the way a user's press would; the double click then
  // activates the profile shown in its Profile column.
  void DoubleClick(int row) {
    QTableView* table = Table();
    const QRect cell = table->visualRect(table->model()->index(row, ProfileTableModel::Profile));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
  }
  // Applies every queued task as the survey tick would and returns the requests they sent.
  std::vector<zvtest::JournalLine> ApplyQueuedTasks() {
    // The static counter gives each call a distinct mark, so only the requests sent after this
    // call's mark are returned. DoTask is called until the queue is empty, so each call is
    // expected to consume a task.
    static int marks = 0;
    const std::string mark = "apply-" + std::to_string(++marks);
    EXPECT_TRUE(service_.Mark(mark));
    int8_t runFlag = 0;
    while (!ProfileDataQueue.empty()) DoTask(*adapter_, runFlag);
    return zvtest::AfterMark(service_.Journal(), mark);
  }
  // Collects the input bytes of every set request for oid, in journal order. Queries of the same
  // oid are left out because only calls carrying OID_SET_FLAG are matched.
  static std::vector<std::vector<uint8_t>> SetPayloads(
      const std::vector<zvtest::JournalLine>& lines, uint32_t oid) {
    std::vector<std::vector<uint8_t>> payloads;
    for (const auto& line : zvtest::StructCalls(lines, oid | OID_SET_FLAG)) {
      payloads.push_back(zvtest::HexField(line, "in"));
    }
    return payloads;
  }
  uint32_t QueryU32(uint32_t oid) {
    // The all-ones start value shows up if the query wrote nothing; for
    // OID_GEN_MEDIA_CONNECT_STATUS, 0 is the NDIS connected state.
    uint32_t value = 0xFFFFFFFF, returned = 0;
    EXPECT_TRUE(adapter_->OidQueryInformation(oid, &value, sizeof value, &returned));
    return value;
  }
  std::string AssociatedSsid() {
    NDIS_802_11_SSID ssid{};
    uint32_t returned = 0;
    EXPECT_TRUE(adapter_->OidQueryInformation(OID_802_11_SSID, &ssid, sizeof ssid, &returned));
    // The length is capped at 32, the size of the SSID buffer, so a bad length cannot read past
    // the struct.
    return std::string(reinterpret_cast<const char*>(ssid.Ssid), std::min(ssid.SsidLength, 32u));
  }
  const ProfileEntry* StoredActivation() {
    const platform::UserDefaults written;  // the domain as written to disk
    // Returns the first element of the stored activation array, or null when the key is missing,
    // is not an array, or is empty.
    const PlistValue* stored = written.ObjectForKey(kProfileSettingDefaultsKey);
    if (!stored || !stored->asArray() || stored->asArray()->empty()) return nullptr;
    // Copied into activation_ so the returned pointer outlives the local defaults; each call
    // overwrites the earlier copy.
    activation_ = *stored->asArray()->front().asDict();
    return &activation_;
  }
  QString MarkAt(int row) {
    // The Mark column reports its state through Qt::UserRole, for example CHECKMRK once the
    // activated profile is connected.
    return Table()->model()->index(row, ProfileTableModel::Mark).data(Qt::UserRole).toString();
  }

  zvtest::TrelvanedFixture service_;
  zvtest::RecordingAlertPanel alerts_;
  std::optional<platform::UserDefaults> prefs_;
  std::optional<ZX7100Access> adapter_;
  std::optional<AppContext> context_;
  std::optional<SiteSurveyPageController> survey_;
  std::optional<ProfilePageController> page_;
  std::optional<ProfileEditorController> editor_;
  ProfileEntry activation_;
};

// Network type 0 is ad hoc (compare the ProfileItem row texts), so the channel goes out in the
// configuration and the power save setting is not sent.
TEST_F(ProfilePageTest, AdHocProfileOnChannel11JoinsItsNetwork) {
  StoreProfiles({PlistValue(Profile({{key::kSsid, "ZvAdhoc"},
                                     {key::kNetworkType, "0"},
                                     {key::kChannel, "11"},
                                     {key::kPowerSaveMode, "1"}}))});
  DoubleClick(0);
  // One task is queued for the activation, and the page remembers row 0 as its current item.
  ASSERT_EQ(ProfileDataQueue.size(), 1u);
  EXPECT_EQ(G_configFromProfile, 1);
  EXPECT_EQ(page_->CurrentSelectedItem(), 0);

  const auto lines = ApplyQueuedTasks();
  const auto configuration = SetPayloads(lines, OID_802_11_CONFIGURATION);
  ASSERT_EQ(configuration.size(), 1u);
  // DSConfig is in kHz: channel 11 is centred at 2462 MHz, which gives 2462000.
  EXPECT_EQ(FieldAt<uint32_t>(configuration[0], offsetof(NDIS_802_11_CONFIGURATION, DSConfig)),
            2462000u);
  EXPECT_TRUE(SetPayloads(lines, OID_802_11_POWER_MODE).empty()) << "ad hoc sends no power mode";
  EXPECT_EQ(QueryU32(OID_GEN_MEDIA_CONNECT_STATUS), 0u);
  EXPECT_EQ(AssociatedSsid(), "ZvAdhoc");

  // The activation record keeps the flag, the selected row and the profile's own values, such as
  // its channel.
  const ProfileEntry* activation = StoredActivation();
  ASSERT_TRUE(activation);
  EXPECT_EQ(EntryText(*activation, key::kActiveProfileFlag), "YES");
  EXPECT_EQ(EntryText(*activation, key::kSelected), "0");
  EXPECT_EQ(EntryText(*activation, key::kChannel), "11");
}

// Encryption type 1 is WEP. Key 1 is hex, key 3 is ASCII (key type 1), and WepKeyUse 2 picks the
// third key, counting from 0, as the transmit key.
TEST_F(ProfilePageTest, WepKeys1And3WithTheThirdAsTransmitKeyJoinTheWepNetwork) {
  StoreProfiles({PlistValue(Profile({{key::kEncryptionType, "1"},
                                     {key::kWepKey[0], "0102030405"},
                                     {key::kWepKey[2], "abcde"},
                                     {key::kWepKeyType[2], "1"},
                                     {key::kWepKeyUse, "2"}}))});
  DoubleClick(0);
  const auto lines = ApplyQueuedTasks();

  // Only the two filled slots are added, in slot order.
  const auto added = SetPayloads(lines, OID_802_11_ADD_KEY);
  ASSERT_EQ(added.size(), 2u);
  EXPECT_EQ(FieldAt<uint32_t>(added[0], offsetof(NDIS_802_11_KEY, KeyIndex)), 0u);
  EXPECT_EQ(FieldAt<uint32_t>(added[0], offsetof(NDIS_802_11_KEY, Length)), 5u + 39u);
  // Bit 31 of KeyIndex marks the transmit key in NDIS, so slot 2 becomes 0x80000002 while slot 0
  // stays 0.
  EXPECT_EQ(FieldAt<uint32_t>(added[1], offsetof(NDIS_802_11_KEY, KeyIndex)), 0x80000002u);
  // The key material starts at byte 28 of the key payload; the five ASCII characters appear there
  // unchanged.
  EXPECT_EQ(std::string(added[1].begin() + 28, added[1].begin() + 33), "abcde");
  // The empty slots 1 and 3 are removed; each removal payload carries its index as the second
  // 32-bit field.
  const auto removed = SetPayloads(lines, OID_802_11_REMOVE_KEY);
  ASSERT_EQ(removed.size(), 2u);
  EXPECT_EQ(FieldAt<uint32_t>(removed[0], 4), 1u);
  EXPECT_EQ(FieldAt<uint32_t>(removed[1], 4), 3u);
  // WEP status 0 is the NDIS WEP-enabled value, sent as a 32-bit word with its low byte first.
  EXPECT_EQ(SetPayloads(lines, OID_802_11_WEP_STATUS),
            (std::vector<std::vector<uint8_t>>{{0, 0, 0, 0}}));

  EXPECT_EQ(QueryU32(OID_GEN_MEDIA_CONNECT_STATUS), 0u);
  EXPECT_EQ(AssociatedSsid(), "ZvWep");
}

// Authentication type 1 is shared key. With encryption left at its default, the WEP status sent is
// 1 (WEP disabled), yet the key chosen by WepKeyUse 1 is still added as the transmit key.
TEST_F(ProfilePageTest, SharedKeyWithoutEncryptionStillSendsTheWepKeys) {
  StoreProfiles({PlistValue(Profile({{key::kAuthenticationType, "1"},
                                     {key::kWepKey[1], "6162636465"},
                                     {key::kWepKeyUse, "1"}}))});
  // Here activation goes through the Activate button on a selected row rather than a double click.
  Select(0);
  QTest::mouseClick(page_->widget()->findChild<QPushButton*>("ActivateButton"), Qt::LeftButton);
  const auto lines = ApplyQueuedTasks();
  EXPECT_EQ(SetPayloads(lines, OID_802_11_AUTHENTICATION_MODE),
            (std::vector<std::vector<uint8_t>>{{1, 0, 0, 0}}));
  EXPECT_EQ(SetPayloads(lines, OID_802_11_WEP_STATUS),
            (std::vector<std::vector<uint8_t>>{{1, 0, 0, 0}}));
  const auto added = SetPayloads(lines, OID_802_11_ADD_KEY);
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(FieldAt<uint32_t>(added[0], offsetof(NDIS_802_11_KEY, KeyIndex)), 0x80000001u);
}

// The two profiles for the same network differ only in the form of their key; both use
// authentication type 2, which is WPA-PSK in infrastructure.
TEST_F(ProfilePageTest, WpaKeyOf64HexDigitsIsTakenAsIsAndA63CharacterOneIsAPassphrase) {
  StoreProfiles({PlistValue(Profile({{key::kSsid, "ZvWpa"},
                                     {key::kAuthenticationType, "2"},
                                     {key::kWpaPsk, kHexKey64.c_str()}})),
                 PlistValue(Profile({{key::kSsid, "ZvWpa"},
                                     {key::kAuthenticationType, "2"},
                                     {key::kWpaPsk, kPassphrase63.c_str()}}))});
  DoubleClick(0);
  auto lines = ApplyQueuedTasks();
  auto wpa = SetPayloads(lines, ZX_OID_802_11_ADD_WPA);
  ASSERT_EQ(wpa.size(), 1u);
  // The ADD_WPA record is 71 bytes, with its 32 key bytes at offsets 28 to 59; the hex digits
  // become those bytes in pairs, in either case.
  ASSERT_EQ(wpa[0].size(), 71u);
  const std::vector<uint8_t> fromHex(wpa[0].begin() + 28, wpa[0].begin() + 60);
  EXPECT_EQ(fromHex[0], 0x00);
  EXPECT_EQ(fromHex[10], 0xAA);
  EXPECT_EQ(fromHex[31], 0xFF);
  // The scenario network is keyed by kPassphrase63, so the raw hex key must not associate.
  EXPECT_NE(AssociatedSsid(), "ZvWpa") << "the network's key is the passphrase's";

  DoubleClick(1);
  lines = ApplyQueuedTasks();
  wpa = SetPayloads(lines, ZX_OID_802_11_ADD_WPA);
  ASSERT_EQ(wpa.size(), 1u);
  // The expected key is derived here from the passphrase and the five bytes of the SSID; only the
  // first 32 bytes of the buffer are compared.
  uint8_t expected[40] = {};
  PasswordHash(kPassphrase63.c_str(), reinterpret_cast<const uint8_t*>("ZvWpa"), 5, expected);
  EXPECT_EQ(std::vector<uint8_t>(wpa[0].begin() + 28, wpa[0].begin() + 60),
            std::vector<uint8_t>(expected, expected + 32));
  // Authentication mode 4 is the NDIS WPA-PSK value.
  EXPECT_EQ(SetPayloads(lines, OID_802_11_AUTHENTICATION_MODE),
            (std::vector<std::vector<uint8_t>>{{4, 0, 0, 0}}));
  EXPECT_EQ(QueryU32(OID_GEN_MEDIA_CONNECT_STATUS), 0u);
  EXPECT_EQ(AssociatedSsid(), "ZvWpa");
}

// Builds the profile through the editor sheet instead of storing it directly, then checks its
// stored numbers and what both activation and re-application send.
TEST_F(ProfilePageTest, Wpa2ProfileRoundTripsThroughTheEditorAndJoinsWithAuthMode7) {
  // The editor stores WPA2-PSK by its list position, 3, with WPA's cipher rule.
  QTimer::singleShot(0, [this] {
    // Runs inside the event loop of the modal sheet opened by OnAdd below, so the lambda fills in
    // the sheet while OnAdd is blocked. The activated signals are emitted by hand because
    // setCurrentIndex alone does not emit them, and the controllers react to activated.
    QDialog* sheet = editor_->window();
    auto* networkType = sheet->findChild<QComboBox*>("NetworkType");
    networkType->setCurrentIndex(1);
    emit networkType->activated(1);
    auto* authentication = sheet->findChild<QComboBox*>("AuthenType");
    authentication->setCurrentIndex(3);
    emit authentication->activated(3);
    auto* encryption = sheet->findChild<QComboBox*>("EncryType");
    encryption->setCurrentIndex(1);
    emit encryption->activated(1);
    sheet->findChild<QComboBox*>("SSID")->setCurrentText("ZvWpa2");
    sheet->findChild<QLineEdit*>("WPAPreSharedKey")->setText("wpa2-profile-key");
    QTest::mouseClick(sheet->findChild<QPushButton*>("OKButton"), Qt::LeftButton);
  });
  // Without a device OnAdd refuses to open the sheet, as
  // MissingSelectionAndMissingAdapterAreReported shows.
  G_bDeviceExist = 1;
  page_->OnAdd();
  // Read back through a new store on the same defaults, so this is what OnAdd saved.
  const ProfileList stored = ProfileStore(*prefs_).LoadProfiles();
  ASSERT_EQ(stored.RowCount(), 1u);
  EXPECT_EQ(EntryText(stored.Row(0), key::kAuthenticationType), "3");
  EXPECT_EQ(EntryText(stored.Row(0), key::kEncryptionType), "1");
  EXPECT_EQ(Table()->model()->index(0, ProfileTableModel::Authentication).data().toString(),
            "WPA2-PSK");
  EXPECT_EQ(Table()->model()->index(0, ProfileTableModel::Encryption).data().toString(), "AES");

  // Activation sends the WPA2 series: AuthMode 7, AES, the WPA key record through ADD_WPA.
  DoubleClick(0);
  auto lines = ApplyQueuedTasks();
  // Mode 7 is WPA2-PSK and WEP status 6 is the NDIS AES value; no WEP key is added.
  EXPECT_EQ(SetPayloads(lines, OID_802_11_AUTHENTICATION_MODE),
            (std::vector<std::vector<uint8_t>>{{7, 0, 0, 0}}));
  EXPECT_EQ(SetPayloads(lines, OID_802_11_WEP_STATUS),
            (std::vector<std::vector<uint8_t>>{{6, 0, 0, 0}}));
  const auto wpa = SetPayloads(lines, ZX_OID_802_11_ADD_WPA);
  ASSERT_EQ(wpa.size(), 1u);
  EXPECT_EQ(wpa[0].size(), 71u);
  EXPECT_TRUE(SetPayloads(lines, OID_802_11_ADD_KEY).empty());
  EXPECT_EQ(QueryU32(OID_GEN_MEDIA_CONNECT_STATUS), 0u);
  EXPECT_EQ(AssociatedSsid(), "ZvWpa2");

  // Re-application from the activation record sends the same.
  page_->CheckProfileSettingForConnect();
  // CheckProfileSettingForConnect builds its tasks from the stored activation record, so the same
  // settings must reach the adapter a second time.
  lines = ApplyQueuedTasks();
  EXPECT_EQ(SetPayloads(lines, OID_802_11_AUTHENTICATION_MODE),
            (std::vector<std::vector<uint8_t>>{{7, 0, 0, 0}}));
  EXPECT_EQ(AssociatedSsid(), "ZvWpa2");
}

TEST_F(ProfilePageTest, StoredAuthenticationTypesOtherThan3ActivateAsBefore) {
  // Files written before WPA2 existed: 2 is WPA-PSK or WPA-None by network type, and a
  // hand-edited 7 takes the WPA path it always took.
  const struct {
    // Each case gives the stored authentication text, the network type and the NDIS mode expected.
    // Type 2 is WPA-PSK (4) in infrastructure and WPA-None (5) in ad hoc, 7 falls back to WPA-PSK,
    // and only 3 gives WPA2-PSK (7).
    const char* authentication;
    const char* networkType;
    uint8_t authMode;
  } cases[] = {{"2", "1", 4}, {"2", "0", 5}, {"7", "1", 4}, {"3", "1", 7}};
  PlistArray list;
  for (const auto& c : cases) {
    list.push_back(PlistValue(Profile({{key::kSsid, "ZvWpa2"},
                                       {key::kAuthenticationType, c.authentication},
                                       {key::kNetworkType, c.networkType},
                                       {key::kChannel, "9"},
                                       {key::kWpaPsk, "wpa2-profile-key"}})));
  }
  StoreProfiles(list);
  // WPA-None sends its key through ADD_KEY and every other case through ADD_WPA, one request each.
  for (int row = 0; row < static_cast<int>(std::size(cases)); ++row) {
    SCOPED_TRACE(row);
    DoubleClick(row);
    const auto lines = ApplyQueuedTasks();
    EXPECT_EQ(SetPayloads(lines, OID_802_11_AUTHENTICATION_MODE),
              (std::vector<std::vector<uint8_t>>{{cases[row].authMode, 0, 0, 0}}));
    EXPECT_EQ(
        SetPayloads(lines, cases[row].authMode == 5 ? OID_802_11_ADD_KEY : ZX_OID_802_11_ADD_WPA)
            .size(),
        1u);
  }
}

// Activates row 1 and then deletes it. The activation record must go with it, so that reconnecting
// the adapter applies nothing.
TEST_F(ProfilePageTest, DeletedActivatedProfileIsNotAppliedWhenTheAdapterReturns) {
  StoreProfiles({PlistValue(Profile({{key::kProfileName, "A"}})),
                 PlistValue(Profile({{key::kProfileName, "B"}}))});
  DoubleClick(1);
  ApplyQueuedTasks();
  Select(1);
  page_->OnDelete();
  EXPECT_EQ(StoredActivation(), nullptr);
  EXPECT_EQ(page_->CurrentSelectedItem(), -1);

  // These control commands make the service drop the adapter and then restore it, as removing and
  // reinserting the card would.
  ASSERT_EQ(service_.Control("unplug"), "ok");
  ASSERT_EQ(service_.Control("plug"), "ok");
  page_->RefreshProfileList();
  page_->CheckProfileSettingForConnect();
  // No task is queued, and draining the queue anyway sends no SSID.
  EXPECT_TRUE(ProfileDataQueue.empty());
  EXPECT_TRUE(SetPayloads(ApplyQueuedTasks(), OID_802_11_SSID).empty());
}

// The confirmation names the selected profile, and a declined answer leaves the list as it was.
TEST_F(ProfilePageTest, DeleteAsksAboutTheProfileByNameAndKeepsItWhenDeclined) {
  StoreProfiles({PlistValue(Profile({{key::kProfileName, "Home"}})),
                 PlistValue(Profile({{key::kProfileName, "Office"}}))});
  alerts_.confirmAnswer = false;
  Select(1);
  page_->OnDelete();
  EXPECT_EQ(alerts_.questions, (std::vector<zvtest::RecordingAlertPanel::Alert>{
                                   {"Delete the profile \"Office\"?", "Delete"}}));
  EXPECT_EQ(Table()->model()->rowCount(), 2) << "declined: nothing deleted";

  alerts_.confirmAnswer = true;
  Select(1);
  page_->OnDelete();
  ASSERT_EQ(Table()->model()->rowCount(), 1);
  EXPECT_EQ(Table()->model()->index(0, ProfileTableModel::Profile).data().toString(), "Home");
  // A confirmed deletion raises no further alert.
  EXPECT_TRUE(alerts_.alerts.empty());
}

// Three profiles, with C activated. Deleting A above it must shift the activation record's row and
// the check mark from 2 to 1.
TEST_F(ProfilePageTest, ActivationFollowsItsProfileWhenARowAboveIsDeleted) {
  StoreProfiles({PlistValue(Profile({{key::kProfileName, "A"}, {key::kSsid, "ZvAdhoc"}})),
                 PlistValue(Profile({{key::kProfileName, "B"}})),
                 PlistValue(Profile({{key::kProfileName, "C"}, {key::kSsid, "ZvWep"}}))});
  DoubleClick(2);
  ApplyQueuedTasks();
  // The mark stays unchecked until OnTimer sees the connection reported through
  // G_bCheckedProfileConnect.
  EXPECT_EQ(MarkAt(2), "UNCHECKMRK");
  G_bCheckedProfileConnect = 1;
  page_->OnTimer();
  EXPECT_EQ(MarkAt(2), "CHECKMRK");

  Select(0);
  page_->OnDelete();
  ASSERT_TRUE(StoredActivation());
  // Selected was 2 and becomes 1 once row 0 is gone; the mark moves with it, and the row now at 0
  // has none.
  EXPECT_EQ(EntryText(*StoredActivation(), key::kSelected), "1");
  EXPECT_EQ(page_->CurrentSelectedItem(), 1);
  EXPECT_EQ(MarkAt(1), "CHECKMRK");
  EXPECT_EQ(MarkAt(0), "");

  // The adapter comes back: the activated profile (C) is applied again.
  page_->RefreshProfileList();
  page_->CheckProfileSettingForConnect();
  // Re-application still targets C: the SSID payload holds a 4-byte length followed by the name
  // bytes.
  const auto ssid = SetPayloads(ApplyQueuedTasks(), OID_802_11_SSID);
  ASSERT_EQ(ssid.size(), 1u);
  EXPECT_EQ(std::string(ssid[0].begin() + 4, ssid[0].begin() + 9), "ZvWep");
  EXPECT_EQ(page_->CurrentSelectedItem(), 1);
}

// Switching the activation off keeps the record but marks it inactive, so re-application skips it
// until the profile is activated again.
TEST_F(ProfilePageTest, SwitchedOffActivationIsNotReappliedUntilActivatedAgain) {
  StoreProfiles({PlistValue(Profile({}))});
  DoubleClick(0);
  ApplyQueuedTasks();
  page_->DisabledActivateProfile();
  ASSERT_TRUE(StoredActivation());
  EXPECT_EQ(EntryText(*StoredActivation(), key::kActiveProfileFlag), "NO");
  EXPECT_EQ(EntryText(*StoredActivation(), key::kSelected), "0");
  // The switched-off record carries no Hidden value, like MakeActivationRecord called with false
  // as its last argument in the store tests.
  EXPECT_EQ(StoredActivation()->count(key::kHidden), 0u);
  page_->RefreshProfileList();
  page_->CheckProfileSettingForConnect();
  EXPECT_TRUE(ProfileDataQueue.empty());

  DoubleClick(0);
  EXPECT_EQ(EntryText(*StoredActivation(), key::kActiveProfileFlag), "YES");
}

// Each case must be refused before anything is queued or stored: ad hoc channels 15 and 0, a
// 65-character WPA key, and a 14-character ASCII WEP key in the fourth slot, which the alert
// reports by its 1-based number.
TEST_F(ProfilePageTest, UnusableProfilesAreRefusedWithAnAlertAndNothingIsQueued) {
  const struct {
    ProfileEntry entry;
    std::string alert;
  } cases[] = {
      {Profile({{key::kNetworkType, "0"}, {key::kChannel, "15"}}), kInvalidChannelAlert},
      {Profile({{key::kNetworkType, "0"}, {key::kChannel, "0"}}), kInvalidChannelAlert},
      {Profile({{key::kAuthenticationType, "2"}, {key::kWpaPsk, std::string(65, 'x').c_str()}}),
       kWpaKeyNotUsableAlert},
      {Profile({{key::kEncryptionType, "1"},
                {key::kWepKey[3], "abcdefghijklmn"},
                {key::kWepKeyType[3], "1"}}),
       "Invalid WEP key 4 length. WEP should be 5 or 13 ASCII characters."},
  };
  for (const auto& c : cases) {
    StoreProfiles({PlistValue(c.entry)});
    alerts_.alerts.clear();
    DoubleClick(0);
    // Exactly one alert is raised per refused activation; when the check fails, the case's alert
    // text is printed.
    ASSERT_EQ(alerts_.alerts.size(), 1u) << c.alert;
    EXPECT_EQ(alerts_.alerts[0].title, c.alert);
    EXPECT_TRUE(ProfileDataQueue.empty());
    EXPECT_EQ(StoredActivation(), nullptr);
    EXPECT_EQ(page_->CurrentSelectedItem(), -1);
  }
  // An ad hoc channel matters only in ad hoc: infrastructure ignores it.
  StoreProfiles({PlistValue(Profile({{key::kChannel, "99"}}))});
  DoubleClick(0);
  EXPECT_EQ(ProfileDataQueue.size(), 1u);
}

// A 40-byte name is sent as its first 32 bytes: a 4-byte length of 32 followed by 32 name bytes,
// 36 bytes in all.
TEST_F(ProfilePageTest, LongStoredNetworkNameIsCutTo32Bytes) {
  const std::string name(40, 'n');
  StoreProfiles({PlistValue(Profile({{key::kSsid, name.c_str()}}))});
  DoubleClick(0);
  const auto ssid = SetPayloads(ApplyQueuedTasks(), OID_802_11_SSID);
  ASSERT_EQ(ssid.size(), 1u);
  ASSERT_EQ(ssid[0].size(), 36u);
  EXPECT_EQ(FieldAt<uint32_t>(ssid[0], 0), 32u);
  EXPECT_EQ(std::string(ssid[0].begin() + 4, ssid[0].end()), name.substr(0, 32));
}

// With nothing selected, edit and delete each raise an alert and activate raises none. Add raises
// an alert when G_bDeviceExist is 0. The list and the queue stay untouched.
TEST_F(ProfilePageTest, MissingSelectionAndMissingAdapterAreReported) {
  StoreProfiles({PlistValue(Profile({}))});
  page_->OnEdit();
  page_->OnDelete();
  page_->OnActivate();
  G_bDeviceExist = 0;
  page_->OnAdd();
  using Alert = zvtest::RecordingAlertPanel::Alert;
  EXPECT_EQ(alerts_.alerts,
            (std::vector<Alert>{
                {"No selected item", "Please select an item to edit."},
                {"No selected item", "Please select an item to delete."},
                {"Device not exist.", "Please insert your Network Card and then set profile."}}));
  EXPECT_TRUE(ProfileDataQueue.empty());
  EXPECT_EQ(Table()->model()->rowCount(), 1);
}

// With PROF4 already stored, the sheet's default name is PROF5. Accepting the sheet unchanged adds
// an infrastructure row with an automatic channel and closes the sheet.
TEST_F(ProfilePageTest, EditorSheetAddsAProfileThatTheTableThenLists) {
  StoreProfiles({PlistValue(Profile({{key::kProfileName, "PROF4"}}))});
  G_bDeviceExist = 1;
  QTimer::singleShot(0, [this] {
    QDialog* sheet = editor_->window();
    ASSERT_TRUE(sheet->isVisible());
    sheet->findChild<QLineEdit*>("WPAPreSharedKey");  // still open, untouched
    QTest::mouseClick(sheet->findChild<QPushButton*>("OKButton"), Qt::LeftButton);
  });
  page_->OnAdd();
  ASSERT_EQ(Table()->model()->rowCount(), 2);
  EXPECT_EQ(Table()->model()->index(1, ProfileTableModel::Profile).data().toString(), "PROF5");
  EXPECT_EQ(Table()->model()->index(1, ProfileTableModel::Channel).data().toString(), "Auto");
  EXPECT_EQ(Table()->model()->index(1, ProfileTableModel::Network).data().toString(),
            "Infrastructure");
  EXPECT_FALSE(editor_->window()->isVisible());
}

}  // namespace
