// SPDX-License-Identifier: GPL-3.0-or-later
// The profile editor, driven through its controls offscreen.
#include <cstring>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QTest>

#include "driver/DriverRecords.h"
#include "driver/ZX7100Access.h"
#include "driver/state/GlobalState.h"
#include "engine/KeyCheck.h"
#include "pages/AppContext.h"
#include "platform/UserDefaults.h"
#include "profiles/ProfileEditorController.h"
#include "profiles/ProfileStore.h"
#include "support/PrivateEnvironment.h"
#include "support/RecordingAlertPanel.h"
#include "support/StoredProfile.h"

using namespace profiles;
using platform::PlistArray;
using platform::PlistValue;

namespace {

// One scan entry for SetScanList: the network name as a C string and its six address bytes.
struct ScannedAp {
  const char* ssid;
  uint8_t mac[6];
};

// A scan list in G_pBssidList with the given entries, each of the fixed size.
void SetScanList(std::initializer_list<ScannedAp> aps, uint32_t declaredCount = 0) {
  // Layout: a 4-byte count, then fixed-size NDIS_WLAN_BSSID_EX records back to back, each with
  // Length set to its size. The buffer is zeroed first, so a record past the ones written has
  // Length 0. Assigning a new buffer replaces any earlier list.
  G_pBssidList = std::make_unique<uint8_t[]>(kBssidListBufferSize);
  std::memset(G_pBssidList.get(), 0, kBssidListBufferSize);
  // A nonzero declaredCount overrides the real number. For example, two entries with declaredCount
  // 3 write a count of 3 over just two records.
  const uint32_t count = declaredCount ? declaredCount : static_cast<uint32_t>(aps.size());
  std::memcpy(G_pBssidList.get(), &count, 4);
  std::size_t offset = 4;
  for (const ScannedAp& ap : aps) {
    NDIS_WLAN_BSSID_EX entry{};
    entry.Length = sizeof entry;
    std::memcpy(entry.MacAddress, ap.mac, 6);
    entry.Ssid.SsidLength = static_cast<uint32_t>(std::strlen(ap.ssid));
    std::memcpy(entry.Ssid.Ssid, ap.ssid, entry.Ssid.SsidLength);
    std::memcpy(G_pBssidList.get() + offset, &entry, sizeof entry);
    offset += sizeof entry;
  }
}

// The item texts in combo order, to compare whole item lists at once.
QStringList Items(const QComboBox* combo) {
  QStringList items;
  for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
  return items;
}

class ProfileEditorTest : public ::testing::Test {
 protected:
  // Global state is cleared before awakeFromNib builds the controls, and cleared again in the
  // destructor, so one test's scan list never reaches the next.
  ProfileEditorTest() {
    ResetGlobalState();
    editor_.awakeFromNib();
  }
  ~ProfileEditorTest() override { ResetGlobalState(); }

  template <typename T>
  T* Control(const char* name) {
    // Finds a control by object name. A missing control records a failure and returns null.
    T* control = editor_.window()->findChild<T*>(name);
    EXPECT_TRUE(control) << name;
    return control;
  }
  // What a user's pick does: select the item and report it as activated.
  void Choose(const char* combo, int item) {
    QComboBox* box = Control<QComboBox>(combo);
    box->setCurrentIndex(item);
    // setCurrentIndex does not emit activated in Qt, so the signal is emitted by hand to reach the
    // editor's handlers as a user's pick would.
    emit box->activated(item);
  }
  void Click(const char* button) {
    QTest::mouseClick(Control<QAbstractButton>(button), Qt::LeftButton);
  }
  void Type(const char* field, const QString& text) {
    // Clearing first makes keyClicks replace the text instead of adding to it.
    Control<QLineEdit>(field)->clear();
    QTest::keyClicks(Control<QLineEdit>(field), text);
  }
  bool Enabled(const char* name) { return Control<QWidget>(name)->isEnabled(); }

  void StoreProfiles(const PlistArray& list) {
    // Synchronize writes the list out, so the editor's next load and Stored() both see it.
    prefs_.SetObject(kProfilesDefaultsKey, PlistValue(list));
    prefs_.Synchronize();
  }
  ProfileList Stored() {
    // A new UserDefaults and ProfileStore read the saved profiles back, not the editor's prefs_
    // object.
    platform::UserDefaults fresh;
    return ProfileStore(fresh).LoadProfiles();
  }

  zvtest::PrivateEnvironment environment_;
  zvtest::RecordingAlertPanel alerts_;
  platform::UserDefaults prefs_;
  ZX7100Access adapter_{alerts_};
  AppContext context_{adapter_, alerts_, prefs_};
  ProfileEditorController editor_{context_};
};

// The WEP key controls follow the authentication as well as the encryption. Open with NONE turns
// them off, while Shared with NONE keeps them on. A WPA item swaps the encryption list to TKIP/AES
// and enables only the pre-shared key.
TEST_F(ProfileEditorTest, AuthenticationAndEncryptionRules) {
  editor_.AddInit();
  Choose("AuthenType", 0);
  Choose("EncryType", 1);  // Open + WEP
  EXPECT_TRUE(Enabled("WEPKey1Text") && Enabled("WEPKey4Combo") && Enabled("WEPKey2Radio"));
  EXPECT_FALSE(Enabled("WPAPreSharedKey"));

  Choose("AuthenType", 1);  // Shared keeps the encryption choice
  EXPECT_EQ(Control<QComboBox>("EncryType")->currentIndex(), 1);
  EXPECT_EQ(Items(Control<QComboBox>("EncryType")), (QStringList{"NONE", "WEP"}));
  Choose("EncryType", 0);  // Shared + NONE still uses WEP keys
  EXPECT_TRUE(Enabled("WEPKey3Text"));
  EXPECT_FALSE(Enabled("WPAPreSharedKey"));

  Choose("AuthenType", 2);  // the WPA item
  EXPECT_EQ(Items(Control<QComboBox>("EncryType")), (QStringList{"TKIP", "AES"}));
  EXPECT_EQ(Control<QComboBox>("EncryType")->currentIndex(), 0);
  EXPECT_TRUE(Enabled("WPAPreSharedKey"));
  EXPECT_FALSE(Enabled("WEPKey1Text") || Enabled("WEPKey1Combo") || Enabled("WEPKey1Radio"));
  Choose("EncryType", 1);

  // Leaving WPA resets the encryption to item 0, NONE, and with Open that leaves every key control
  // off.
  Choose("AuthenType", 0);  // back from WPA: item 0 again, every key control off
  EXPECT_EQ(Items(Control<QComboBox>("EncryType")), (QStringList{"NONE", "WEP"}));
  EXPECT_EQ(Control<QComboBox>("EncryType")->currentIndex(), 0);
  EXPECT_FALSE(Enabled("WPAPreSharedKey") || Enabled("WEPKey2Text") || Enabled("WEPKey4Radio"));

  // The network type rebuilds the third item and resets the authentication to Open.
  Choose("AuthenType", 1);
  // Shared is chosen first, so switching the network type can be seen to reset the authentication
  // to Open. Ad hoc has three items, shows Channel and enables the preamble. Infrastructure has
  // four items and hides both channel controls.
  Choose("NetworkType", 0);
  EXPECT_EQ(Items(Control<QComboBox>("AuthenType")), (QStringList{"Open", "Shared", "WPA-NONE"}));
  EXPECT_EQ(Control<QComboBox>("AuthenType")->currentIndex(), 0);
  EXPECT_TRUE(Control<QWidget>("Channel")->isVisibleTo(editor_.window()));
  EXPECT_TRUE(Enabled("PreambleType"));
  Choose("NetworkType", 1);
  EXPECT_EQ(Items(Control<QComboBox>("AuthenType")),
            (QStringList{"Open", "Shared", "WPA-PSK", "WPA2-PSK"}));
  EXPECT_FALSE(Control<QWidget>("Channel")->isVisibleTo(editor_.window()));
  EXPECT_FALSE(Control<QWidget>("ChannelText")->isVisibleTo(editor_.window()));
  EXPECT_FALSE(Enabled("PreambleType"));

  // WPA2-PSK is of the WPA class: the same ciphers and key controls, and moving between the
  // two WPA items keeps the cipher.
  Choose("AuthenType", 2);
  Choose("EncryType", 1);
  Choose("AuthenType", 3);
  EXPECT_EQ(Items(Control<QComboBox>("EncryType")), (QStringList{"TKIP", "AES"}));
  EXPECT_EQ(Control<QComboBox>("EncryType")->currentIndex(), 1);
  EXPECT_TRUE(Enabled("WPAPreSharedKey"));
  EXPECT_FALSE(Enabled("WEPKey1Text") || Enabled("WEPKey1Combo") || Enabled("WEPKey1Radio"));
  Choose("AuthenType", 1);
  EXPECT_EQ(Items(Control<QComboBox>("EncryType")), (QStringList{"NONE", "WEP"}));
  EXPECT_EQ(Control<QComboBox>("EncryType")->currentIndex(), 0);
}

// The next name is PROF plus one more than the largest number found after the fourth character.
// PROF2 and PROF10 give PROF11. "prof7" counts whatever its case. "MYPROF9", "Home" and "Office"
// have no number there, so they give PROF1.
TEST_F(ProfileEditorTest, NextProfileNameCountsOnlyTheNumberAfterTheFourthCharacter) {
  const struct {
    std::vector<const char*> names;
    const char* next;
  } cases[] = {
      {{}, "PROF1"},          {{"PROF2", "PROF10"}, "PROF11"}, {{"PROF1", "prof7"}, "PROF8"},
      {{"MYPROF9"}, "PROF1"}, {{"Home", "Office"}, "PROF1"},
  };
  for (const auto& c : cases) {
    PlistArray list;
    for (const char* name : c.names) list.emplace_back(ProfileEntry{{key::kProfileName, name}});
    StoreProfiles(list);
    editor_.AddInit();
    EXPECT_EQ(Control<QLineEdit>("ProfileName")->text(), c.next) << c.names.size();
    // Cancel closes each round, so the next AddInit starts from the newly stored list.
    Click("CancelButton");
  }
}

TEST_F(ProfileEditorTest, NewProfileStoresAll24KeysWithTheScannedAddress) {
  // The list claims a third entry that is not there (Length 0): the walk stops before it.
  SetScanList({{"Alpha", {0x00, 0x11, 0x22, 0x33, 0x44, 0x55}},
               {"Beta", {0x00, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E}}},
              3);
  editor_.AddInit();
  EXPECT_EQ(Items(Control<QComboBox>("SSID")), (QStringList{"Alpha", "Beta"}));
  // The scan list fills the items, but the edit text starts empty.
  EXPECT_EQ(Control<QComboBox>("SSID")->currentText(), "");
  Control<QComboBox>("SSID")->setCurrentIndex(1);  // picked, name unchanged
  Click("OKButton");

  // A new profile stores all 24 keys, with defaults: infrastructure "1", channel "1", RTS 2347,
  // fragmentation 2346. The address is Beta's bytes as twelve uppercase hex digits with no
  // separators.
  ASSERT_EQ(Stored().RowCount(), 1u);
  const ProfileEntry entry = Stored().Row(0);
  EXPECT_EQ(entry.size(), 24u);
  EXPECT_EQ(EntryText(entry, key::kProfileName), "PROF1");
  EXPECT_EQ(EntryText(entry, key::kSsid), "Beta");
  EXPECT_EQ(EntryText(entry, key::kBssid), "000A0B0C0D0E");
  EXPECT_EQ(EntryText(entry, key::kHidden), "0");
  EXPECT_EQ(EntryText(entry, key::kWepKeyUse), "0");
  EXPECT_EQ(EntryText(entry, key::kNetworkType), "1");
  EXPECT_EQ(EntryText(entry, key::kChannel), "1");
  EXPECT_EQ(EntryText(entry, key::kRtsThreshold), "2347");
  EXPECT_EQ(EntryText(entry, key::kFragmentationThreshold), "2346");
  EXPECT_FALSE(editor_.window()->isVisible());
  // A result of 1 is QDialog::Accepted: OK closed the editor.
  EXPECT_EQ(editor_.window()->result(), 1);
}

TEST_F(ProfileEditorTest, TypedNameIsHiddenInInfrastructureAndHasNoAddressInAdHoc) {
  SetScanList({{"Alpha", {0x00, 0x11, 0x22, 0x33, 0x44, 0x55}}});
  const uint8_t surveyed[6] = {0x02, 0x22, 0x33, 0x44, 0x55, 0x66};
  // The profile is added from a surveyed address. The name is then changed to one not in the scan
  // list, which stores Hidden "1" and keeps the surveyed address.
  editor_.AddProfile("Alpha", surveyed, 1, 0, 1, 6);
  Control<QComboBox>("SSID")->setEditText("Alpha-renamed");
  Click("OKButton");

  editor_.AddInit();
  Choose("NetworkType", 0);
  Control<QComboBox>("SSID")->setEditText("MyAdHoc");
  // Channel item 10 is stored as "11". The ad hoc profile has no address, and it becomes PROF2
  // because PROF1 already exists.
  Choose("Channel", 10);
  Click("OKButton");

  const ProfileList stored = Stored();
  ASSERT_EQ(stored.RowCount(), 2u);
  EXPECT_EQ(EntryText(stored.Row(0), key::kBssid), "022233445566");
  EXPECT_EQ(EntryText(stored.Row(0), key::kHidden), "1");
  EXPECT_EQ(EntryText(stored.Row(1), key::kBssid), "");
  EXPECT_EQ(EntryText(stored.Row(1), key::kHidden), "0");
  EXPECT_EQ(EntryText(stored.Row(1), key::kChannel), "11");
  EXPECT_EQ(EntryText(stored.Row(1), key::kProfileName), "PROF2");

  // Editing keeps the stored address and "Hidden".
  editor_.EditInit(0);
  EXPECT_EQ(Control<QComboBox>("SSID")->currentText(), "Alpha-renamed");
  Type("ProfileName", "Renamed");
  Click("OKButton");
  const ProfileEntry edited = Stored().Row(0);
  EXPECT_EQ(EntryText(edited, key::kProfileName), "Renamed");
  EXPECT_EQ(EntryText(edited, key::kBssid), "022233445566");
  EXPECT_EQ(EntryText(edited, key::kHidden), "1");
}

// Each row gives the surveyed network's encryption status, authentication mode and network type,
// and the authentication and encryption items the editor must preselect. The channel argument 6
// shows as "6". Cancel between rows stores nothing.
TEST_F(ProfileEditorTest, SurveyedNetworksOpenWithTheirSecurity) {
  const uint8_t bssid[6] = {};
  const struct {
    int ecrypStatus, authenMode, networkType;
    const char* auth;
    const char* encryption;
  } cases[] = {
      {4, 5, 0, "WPA-NONE", "TKIP"},
      {6, 4, 1, "WPA-PSK", "AES"},
      {0, 0, 1, "Open", "WEP"},
      {1, 0, 1, "Open", "NONE"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(editor_.AddProfile("Net", bssid, c.ecrypStatus, c.authenMode, c.networkType, 6));
    EXPECT_EQ(Control<QComboBox>("AuthenType")->currentText(), c.auth);
    EXPECT_EQ(Control<QComboBox>("EncryType")->currentText(), c.encryption);
    EXPECT_EQ(Control<QComboBox>("NetworkType")->currentIndex(), c.networkType);
    EXPECT_EQ(Control<QComboBox>("Channel")->currentText(), "6");
    Click("CancelButton");
  }
}

// A seven-character WPA key brings the too-short alert with an empty message. The editor stays
// open with the typed key kept. Cancel then gives result 0, and the stored list is unchanged even
// though the name was edited.
TEST_F(ProfileEditorTest, KeyAlertKeepsTheEditorOpenAndCancelSavesNothing) {
  StoreProfiles({PlistValue(ProfileEntry{{key::kProfileName, "Keep"}, {key::kSsid, "Net"}})});
  const ProfileList before = Stored();

  editor_.EditInit(0);
  Choose("AuthenType", 2);
  Type("WPAPreSharedKey", "short12");
  Click("OKButton");
  ASSERT_EQ(alerts_.alerts.size(), 1u);
  EXPECT_EQ(alerts_.alerts[0].title, kWpaKeyTooShortAlert);
  EXPECT_EQ(alerts_.alerts[0].message, "");
  EXPECT_EQ(Control<QLineEdit>("WPAPreSharedKey")->text(), "short12");

  Type("ProfileName", "Changed");
  Click("CancelButton");
  EXPECT_EQ(editor_.window()->result(), 0);
  EXPECT_EQ(Stored().Elements(), before.Elements());
}

TEST_F(ProfileEditorTest, EveryControlIsNamedForScreenReaders) {
  // Each control's accessible name equals its object name.
  for (const char* name : {"ProfileName",
                           "SSID",
                           "NetworkType",
                           "ChannelText",
                           "Channel",
                           "AuthenType",
                           "EncryType",
                           "WEPKey1Radio",
                           "WEPKey4Radio",
                           "WEPKey1Combo",
                           "WEPKey3Combo",
                           "WEPKey2Text",
                           "WPAPreSharedKey",
                           "PreambleType",
                           "PSMode",
                           "CAM",
                           "CamWhenAcPower",
                           "TxPower",
                           "RtsThresholdCheck",
                           "RtsThresholdSlider",
                           "RtsThresholdText",
                           "FragThresholdCheck",
                           "FragThresholdSlider",
                           "FragThresholdText",
                           "TabView",
                           "OKButton",
                           "CancelButton"}) {
    EXPECT_EQ(Control<QWidget>(name)->accessibleName(), name);
  }
}

}  // namespace

namespace {

// Opening a stored profile and pressing OK must give back every one of its 24 values, the
// network name's bytes included.
TEST_F(ProfileEditorTest, EditThenOkKeepsEveryStoredValue) {
  // One stored profile to load and save unchanged. ssid holds raw name bytes, which may not be
  // valid UTF-8 or may hold control characters.
  struct Case {
    const char* label;
    std::string ssid;
    std::initializer_list<std::pair<const char*, const char*>> values;
    bool nameAsString = false;  // as every older file stores the name, whatever its bytes
  };
  // The cases cover shared WEP with two key slots, hidden infrastructure WPA-PSK, a name with a
  // tab and a line feed, and ad hoc WPA2-PSK, which choosing ad hoc in the editor would not list.
  const Case cases[] = {
      {"shared WEP, name not UTF-8",
       "Caf\xE9",
       {{key::kProfileName, "Office"},
        {key::kChannel, "11"},
        {key::kNetworkType, "1"},
        {key::kAuthenticationType, "1"},
        {key::kEncryptionType, "1"},
        {key::kPreambleType, "1"},
        {key::kPowerSaveMode, "1"},
        {key::kAcPowerCam, "1"},
        {key::kRtsThreshold, "500"},
        {key::kFragmentationThreshold, "1000"},
        {key::kTxPower, "3"},
        {key::kWepKey[0], "0102030405"},
        {key::kWepKeyType[0], "0"},
        {key::kWepKey[2], "abcdefghijklm"},
        {key::kWepKeyType[2], "1"},
        {key::kWepKeyUse, "2"},
        {key::kBssid, "00112233AABB"},
        {key::kHidden, "0"}}},
      {"hidden WPA-PSK AES",
       "ZvHidden",
       {{key::kProfileName, "PROF7"},
        {key::kChannel, "6"},
        {key::kNetworkType, "1"},
        {key::kAuthenticationType, "2"},
        {key::kEncryptionType, "1"},
        {key::kTxPower, "1"},
        {key::kWpaPsk, "a passphrase of words"},
        {key::kBssid, "0A0B0C0D0E0F"},
        {key::kHidden, "1"}}},
      {"name with a tab and a line feed, from an older file",
       "Zv\tLab\n",
       {{key::kProfileName, "PROF9"}, {key::kBssid, "0A0B0C0D0E01"}},
       true},
      {"ad hoc WPA2-PSK AES",
       "ZvAdhocRsn",
       {{key::kProfileName, "PROF8"},
        {key::kChannel, "11"},
        {key::kNetworkType, "0"},
        {key::kAuthenticationType, "3"},
        {key::kEncryptionType, "1"},
        {key::kPreambleType, "1"},
        {key::kWpaPsk, "ad hoc passphrase"}}},
  };
  // A scanned network whose name shows exactly like the first case's.
  SetScanList({{"Caf\xE8", {0x00, 0x11, 0x22, 0x33, 0x44, 0x55}}});
  for (const Case& c : cases) {
    ProfileEntry original = testsupport::StoredProfile(c.values);
    // The name is stored either as a plain string, the older form, or through SsidValue. Both
    // forms must come back with the same bytes.
    original[key::kSsid] = c.nameAsString ? PlistValue(c.ssid) : SsidValue(c.ssid);
    StoreProfiles({PlistValue(original)});

    editor_.EditInit(0);
    Click("OKButton");
    // OK saved: a refused key would leave the stored entry untouched and prove nothing.
    EXPECT_TRUE(alerts_.alerts.empty()) << c.label << ": " << alerts_.alerts.front().title;
    alerts_.alerts.clear();

    ASSERT_EQ(Stored().RowCount(), 1u) << c.label;
    const ProfileEntry saved = Stored().Row(0);
    EXPECT_EQ(saved.size(), 24u) << c.label;
    // Every original key must come back with an equal value. Only an ad hoc profile's address is
    // skipped.
    const bool adHoc = EntryText(original, key::kNetworkType) == "0";
    for (const auto& [name, value] : original) {
      // An ad hoc profile is saved with the address of the last opening that set one.
      if (adHoc && name == key::kBssid) continue;
      const auto it = saved.find(name);
      EXPECT_TRUE(it != saved.end() && it->second == value)
          << c.label << ": " << name << " is \"" << EntryText(saved, name) << "\"";
    }
    EXPECT_EQ(EntrySsid(saved), c.ssid) << c.label;
  }
}

// A profile added from a surveyed network keeps its authentication through Edit then OK:
// the editor shows the stored item, whatever the network type, and stores it again.
TEST_F(ProfileEditorTest, AddedWpaProfilesKeepTheirAuthenticationThroughEditAndOk) {
  // WPA-PSK and WPA-NONE are both stored as "2", and WPA2-PSK as "3". Encryption status 4 stores
  // TKIP "0" and status 6 stores AES "1". In ad hoc, "3" must still show WPA2-PSK, an item that
  // choosing ad hoc in the editor does not list.
  const uint8_t bssid[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
  const struct {
    const char* label;
    int ecrypStatus, authenMode, networkType;
    const char* shown;  // the authentication item the editor shows
    const char* authentication;
    const char* encryption;
  } cases[] = {
      {"ad hoc WPA2-PSK TKIP", 4, Ndis802_11AuthModeWPA2PSK, 0, "WPA2-PSK", "3", "0"},
      {"ad hoc WPA2-PSK AES", 6, Ndis802_11AuthModeWPA2PSK, 0, "WPA2-PSK", "3", "1"},
      {"infrastructure WPA2-PSK AES", 6, Ndis802_11AuthModeWPA2PSK, 1, "WPA2-PSK", "3", "1"},
      {"ad hoc WPA-None TKIP", 4, Ndis802_11AuthModeWPANone, 0, "WPA-NONE", "2", "0"},
      {"infrastructure WPA-PSK AES", 6, Ndis802_11AuthModeWPAPSK, 1, "WPA-PSK", "2", "1"},
  };
  SetScanList({{"ZvNet", {0x02, 0x11, 0x22, 0x33, 0x44, 0x55}}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Emptying the list each round makes Row(0) this round's profile.
    StoreProfiles({});
    ASSERT_TRUE(editor_.AddProfile("ZvNet", bssid, c.ecrypStatus, c.authenMode, c.networkType, 6));
    EXPECT_EQ(Control<QComboBox>("AuthenType")->currentText(), c.shown);
    // A 19-character key, which is accepted where the seven-character one was refused, so OK
    // saves.
    Type("WPAPreSharedKey", "passphrase-of-words");
    Click("OKButton");
    ASSERT_EQ(Stored().RowCount(), 1u);
    EXPECT_EQ(EntryText(Stored().Row(0), key::kAuthenticationType), c.authentication);

    // Edit then OK without touching any control must store the same authentication, encryption,
    // network type and key.
    editor_.EditInit(0);
    EXPECT_EQ(Control<QComboBox>("AuthenType")->currentText(), c.shown);
    Click("OKButton");
    ASSERT_EQ(Stored().RowCount(), 1u);
    const ProfileEntry saved = Stored().Row(0);
    EXPECT_EQ(EntryText(saved, key::kAuthenticationType), c.authentication);
    EXPECT_EQ(EntryText(saved, key::kEncryptionType), c.encryption);
    EXPECT_EQ(EntryText(saved, key::kNetworkType), std::to_string(c.networkType));
    EXPECT_EQ(EntryText(saved, key::kWpaPsk), "passphrase-of-words");
  }
}

}  // namespace
