// SPDX-License-Identifier: GPL-3.0-or-later
// The profile store on real files in a private HOME.
#include <fstream>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "profiles/ProfileItem.h"
#include "profiles/ProfileStore.h"
#include "support/PrivateEnvironment.h"

using namespace profiles;
using platform::PlistArray;
using platform::PlistValue;

namespace {

// Tests the profile store, number parsing, activation records, row texts and network-name encoding
// on real property-list files under a private HOME. The store keeps two copies: Profile.plist in
// the preferences directory and an array in the defaults. The tests write one copy or both, load
// through ProfileStore, and check which copy wins and what each save writes back. Named builds a
// minimal entry with a profile name and an SSID derived from it, and StoredDefault rereads the
// defaults from disk through a fresh instance.
ProfileEntry Named(const std::string& name) {
  return ProfileEntry{{key::kProfileName, name}, {key::kSsid, name + "-net"}};
}

// Returns the profile names of the dictionary rows in order; elements that are not dictionaries
// never appear, because ProfileList skips them.
std::vector<std::string> Names(const ProfileList& list) {
  std::vector<std::string> names;
  for (std::size_t row = 0; row < list.RowCount(); ++row) {
    names.push_back(EntryText(list.Row(row), key::kProfileName));
  }
  return names;
}

class ProfileStoreTest : public ::testing::Test {
 protected:
  // The records file that ProfileStore::RecordsFile is expected to report.
  std::string FilePath() const { return environment_.PreferencesDir() + "/Profile.plist"; }
  void WriteFile(const PlistArray& list) {
    ASSERT_TRUE(platform::WritePropertyListFileAtomically(FilePath(), PlistValue(list)));
  }
  // The list as the file holds it now.
  std::optional<PlistValue> ReadFile() const { return platform::ReadPropertyListFile(FilePath()); }
  // The domain as written to disk, read by a fresh instance.
  const PlistValue* StoredDefault(const std::string& name) {
    // Each call builds a new UserDefaults, so it sees only what was written to disk; the returned
    // pointer lives until the next call.
    reread_.emplace();
    return reread_->ObjectForKey(name);
  }

  // Declared first, so the private HOME exists before prefs_ and store_ are built.
  zvtest::PrivateEnvironment environment_;
  platform::UserDefaults prefs_;
  ProfileStore store_{prefs_};
  std::optional<platform::UserDefaults> reread_;
};

// With neither copy present, the list is empty. The first save writes the file with mode 0600 and
// stores the same array under the profiles key.
TEST_F(ProfileStoreTest, FirstUseStartsEmptyAndFirstSaveCreatesFileAndDefaults) {
  EXPECT_EQ(store_.RecordsFile(), FilePath());
  ProfileList records = store_.LoadProfiles();
  EXPECT_EQ(records.RowCount(), 0u);

  records.Append(Named("PROF1"));
  store_.SaveProfiles(records);

  auto file = ReadFile();
  ASSERT_TRUE(file && file->isArray());
  EXPECT_EQ(*file->asArray(), records.Elements());
  struct stat info {};
  ASSERT_EQ(stat(FilePath().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "profiles hold keys";

  const PlistValue* stored = StoredDefault(kProfilesDefaultsKey);
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, PlistValue(records.Elements()));
}

// When both copies exist and differ, the defaults array is read, and the next save replaces the
// file with it.
TEST_F(ProfileStoreTest, DefaultsWinOverADifferentFileAndTheNextSaveOverwritesIt) {
  WriteFile({PlistValue(Named("FromFile"))});
  prefs_.SetObject(kProfilesDefaultsKey, PlistArray{PlistValue(Named("FromDefaults"))});

  ProfileList records = store_.LoadProfiles();
  EXPECT_EQ(Names(records), std::vector<std::string>{"FromDefaults"});

  store_.SaveProfiles(records);
  EXPECT_EQ(*ReadFile(), PlistValue(PlistArray{PlistValue(Named("FromDefaults"))}));
}

// With only the file present, its rows are read, and saving adds the defaults copy.
TEST_F(ProfileStoreTest, FileAloneIsReadAndTheNextSaveCreatesDefaults) {
  WriteFile({PlistValue(Named("A")), PlistValue(Named("B"))});
  ProfileList records = store_.LoadProfiles();
  EXPECT_EQ(Names(records), (std::vector<std::string>{"A", "B"}));

  store_.SaveProfiles(records);
  ASSERT_TRUE(StoredDefault(kProfilesDefaultsKey));
  EXPECT_EQ(*StoredDefault(kProfilesDefaultsKey), PlistValue(records.Elements()));
}

// An empty defaults array counts as present. After the last profile is deleted, a hand-written
// file is ignored both by this store and by a fresh one reading from disk.
TEST_F(ProfileStoreTest, DeletingTheLastProfileSavesAnEmptyArrayThatStillWins) {
  WriteFile({PlistValue(Named("A"))});
  ProfileList records = store_.LoadProfiles();
  ASSERT_TRUE(records.Remove(0));
  store_.SaveProfiles(records);
  WriteFile({PlistValue(Named("EditedByHand"))});

  EXPECT_EQ(store_.LoadProfiles().RowCount(), 0u);
  // reread_.emplace() gives a fresh defaults instance that reads from disk.
  ProfileStore fresh(reread_.emplace());
  EXPECT_EQ(fresh.LoadProfiles().RowCount(), 0u);
}

TEST_F(ProfileStoreTest, UnreadableOrWrongPlacesGiveAnEmptyListOrTheFallback) {
  // A file that is not a property list, and one whose root is not an array.
  ASSERT_TRUE(platform::WritePropertyListFileAtomically(FilePath(), PlistValue("x")));
  { std::ofstream(FilePath(), std::ios::trunc) << "this is not a property list <plist"; }
  // Garbage text has replaced the file just written, so the load sees an unparseable file and
  // returns no rows.
  EXPECT_EQ(store_.LoadProfiles().RowCount(), 0u);
  // A dictionary at the root is not a list either, so again there are no rows.
  ASSERT_TRUE(platform::WritePropertyListFileAtomically(FilePath(), PlistValue(Named("A"))));
  EXPECT_EQ(store_.LoadProfiles().RowCount(), 0u);

  // "Profiles" that is not an array counts as absent: the file is the fallback.
  WriteFile({PlistValue(Named("A"))});
  prefs_.SetObject(kProfilesDefaultsKey, PlistValue("not a list"));
  EXPECT_EQ(Names(store_.LoadProfiles()), std::vector<std::string>{"A"});
}

// Elements that are not dictionaries are hidden from the rows but kept in place. Row indices count
// dictionaries only, and saving writes the strays back where they were.
TEST_F(ProfileStoreTest, HandEditedElementThatIsNoDictionaryIsSkippedAndKept) {
  const PlistValue junk(PlistArray{PlistValue("stray")});
  WriteFile({PlistValue(Named("A")), PlistValue("typed by hand"), junk, PlistValue(Named("B")),
             PlistValue(Named("C"))});
  ProfileList records = store_.LoadProfiles();
  ASSERT_EQ(Names(records), (std::vector<std::string>{"A", "B", "C"}));

  ASSERT_TRUE(records.Remove(1));  // B, which sits behind the two strays
  ASSERT_TRUE(records.Replace(1, Named("C2")));
  records.Append(Named("D"));
  // Three rows remain (A, C2, D), so index 3 is out of range and Remove reports false without
  // changing anything.
  EXPECT_FALSE(records.Remove(3));
  store_.SaveProfiles(records);

  const PlistArray expected{PlistValue(Named("A")), PlistValue("typed by hand"), junk,
                            PlistValue(Named("C2")), PlistValue(Named("D"))};
  EXPECT_EQ(*ReadFile(), PlistValue(expected));
  EXPECT_EQ(Names(store_.LoadProfiles()), (std::vector<std::string>{"A", "C2", "D"}));
}

// ReadProfileNumber reads optional leading whitespace, a sign and digits, and stops at the first
// other character. It gives 0 when no digit follows the sign and clamps overflow to INT_MIN or
// INT_MAX.
TEST(ProfileNumberTest, ReadsTheLeadingInteger) {
  const struct {
    const char* text;
    int value;
  } cases[] = {
      {"0", 0},
      {"2347", 2347},
      {"-1", -1},
      {"  12a", 12},
      {"\t+7", 7},
      {"-3x", -3},
      {"a12", 0},
      {"", 0},
      {"-", 0},
      {" - 4", 0},
      {"007", 7},
      {"99999999999", INT_MAX},
      {"-99999999999", INT_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadProfileNumber(c.text), c.value) << '"' << c.text << '"';
  // ProfileNumberText and ReadProfileNumber round-trip every int value tried, the extremes
  // included.
  for (int value : {0, 5, -5, 2346, INT_MIN, INT_MAX}) {
    EXPECT_EQ(ReadProfileNumber(ProfileNumberText(value)), value);
  }
  EXPECT_EQ(ProfileNumberText(-5), "-5");

  // EntryNumber accepts a stored integer as well as text. EntryText gives empty text for a
  // boolean, and both give their empty value for a missing key.
  const ProfileEntry entry{{"Channel", PlistValue(int64_t{11})}, {"Odd", PlistValue(true)}};
  EXPECT_EQ(EntryNumber(entry, "Channel"), 11) << "an integer typed into the file by hand";
  EXPECT_EQ(EntryText(entry, "Odd"), "");
  EXPECT_EQ(EntryNumber(entry, "Missing"), 0);
  EXPECT_EQ(EntryText(entry, "Missing"), "");
}

// The activation list holds one record at index 0: a second save replaces the first, Load keeps
// what it holds when the key is missing, and Forget clears both the record and the stored key.
TEST_F(ProfileStoreTest, ActivationListSavesAtIndexZeroAndIsForgotten) {
  ActivationList activation;
  activation.Load(store_);
  EXPECT_EQ(activation.Record(), nullptr);

  const ProfileEntry first{{key::kActiveProfileFlag, "YES"}, {key::kSelected, "0"}};
  const ProfileEntry second{{key::kActiveProfileFlag, "YES"}, {key::kSelected, "2"}};
  activation.Save(store_, first);
  activation.Save(store_, second);
  const PlistValue* stored = StoredDefault(kProfileSettingDefaultsKey);
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, PlistValue(PlistArray{PlistValue(second)}));

  // Without "Profile Setting" the list held is kept; a stored list replaces it.
  prefs_.RemoveObject(kProfileSettingDefaultsKey);
  activation.Load(store_);
  ASSERT_TRUE(activation.Record());
  EXPECT_EQ(*activation.Record(), second);

  activation.Forget(store_);
  EXPECT_EQ(activation.Record(), nullptr);
  EXPECT_EQ(prefs_.ObjectForKey(kProfileSettingDefaultsKey), nullptr);
}

// MakeActivationRecord starts with the flag and the row number as text, then copies only those
// profile keys that are present and drops unrelated ones. With false as its last argument, Hidden
// is left out.
TEST(ActivationRecordTest, CopiesTheProfileValuesThatExist) {
  ProfileEntry entry{{key::kProfileName, "P"},
                     {key::kHidden, "1"},
                     {key::kWpaPsk, "secret12"},
                     {"Unrelated", "x"}};
  const ProfileEntry on = MakeActivationRecord(entry, "YES", 3, true);
  EXPECT_EQ(on, (ProfileEntry{{key::kActiveProfileFlag, "YES"},
                              {key::kSelected, "3"},
                              {key::kProfileName, "P"},
                              {key::kHidden, "1"},
                              {key::kWpaPsk, "secret12"}}));
  const ProfileEntry off = MakeActivationRecord(on, "NO", -1, false);
  EXPECT_EQ(off, (ProfileEntry{{key::kActiveProfileFlag, "NO"},
                               {key::kSelected, "-1"},
                               {key::kProfileName, "P"},
                               {key::kWpaPsk, "secret12"}}));
}

}  // namespace

namespace {

// The authentication, encryption and network texts follow the stored numbers. Authentication 2
// reads WPA-NONE in ad hoc, encryption 0 or 1 reads TKIP or AES only under WPA-PSK and WPA2-PSK,
// unknown numbers show as themselves, and the channel reads Auto in every case although 11 is
// stored.
TEST(ProfileItemTest, RowTextsFollowTheStoredNumbers) {
  const struct {
    const char *a, *e, *t, *auth, *encryption, *network;
  } cases[] = {
      {"0", "0", "1", "Open", "UnKnown", "Infrastructure"},
      {"1", "1", "0", "Shared", "WEP", "Ad Hoc"},
      {"2", "1", "0", "WPA-NONE", "UnKnown", "Ad Hoc"},
      {"2", "0", "1", "WPA-PSK", "TKIP", "Infrastructure"},
      {"2", "1", "1", "WPA-PSK", "AES", "Infrastructure"},
      {"3", "0", "1", "WPA2-PSK", "TKIP", "Infrastructure"},
      {"3", "1", "1", "WPA2-PSK", "AES", "Infrastructure"},
      {"3", "1", "0", "WPA2-PSK", "AES", "Ad Hoc"},
      {"7", "5", "1", "7", "5", "Infrastructure"},
      {"7", "1", "1", "7", "1", "Infrastructure"},
      {"6", "1", "1", "6", "1", "Infrastructure"},
      {"0", "3", "4", "Open", "3", "4"},
  };
  for (const auto& c : cases) {
    const ProfileItem item = ProfileItem::FromEntry({{key::kProfileName, "Home"},
                                                     {key::kSsid, "Net"},
                                                     {key::kChannel, "11"},
                                                     {key::kAuthenticationType, c.a},
                                                     {key::kEncryptionType, c.e},
                                                     {key::kNetworkType, c.t}});
    SCOPED_TRACE(std::string(c.a) + c.e + c.t);
    EXPECT_EQ(item.profile(), "Home");
    EXPECT_EQ(item.ssid(), "Net");
    EXPECT_EQ(item.channel(), "Auto");
    EXPECT_EQ(item.authentication(), c.auth);
    EXPECT_EQ(item.encryption(), c.encryption);
    EXPECT_EQ(item.network(), c.network);
  }
}

}  // namespace

// Network names are bytes: every name below must come back from both stored copies (file
// and defaults, each read from disk) exactly as it went in.
TEST_F(ProfileStoreTest, NetworkNameBytesRoundTripThroughBothStoredCopies) {
  // Each case gives the name bytes and whether SsidValue stores them as a text string. Valid UTF-8
  // that XML holds exactly stays text; invalid UTF-8, control characters other than tab and line
  // feed, carriage return and U+FFFE are stored in another form.
  struct Case {
    const char* label;
    std::string bytes;
    bool storedAsText;
  };
  const Case cases[] = {
      {"ascii", "ZvHome", true},
      {"utf8", "Caf\xC3\xA9 \xE2\x98\x95", true},
      {"xml specials", "a<b>&\"c'", true},
      {"latin1", "Caf\xE9", false},
      {"lone continuation", "\x80\xBF", false},
      {"overlong slash", "\xC0\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
      {"cut short", "ab\xE2\x98", false},
      {"control",
       std::string("a\x01"
                   "b"),
       false},
      {"carriage return", "a\rb", false},
      // XML keeps tabs and line feeds in text exactly, at either end too.
      {"tab", "Zv\tLab", true},
      {"line feed", "Zv\nLab", true},
      {"tab and line feed at the ends", "\tZv Lab\n", true},
      {"only a line feed", "\n", true},
      {"U+FFFE", "\xEF\xBF\xBE", false},
      {"U+FFFD kept as text", "\xEF\xBF\xBD", true},
      {"all 32 bytes high", std::string(32, '\xFF'), false},
  };
  ProfileList records;
  for (const Case& c : cases) {
    ProfileEntry entry = Named(c.label);
    entry[key::kSsid] = SsidValue(c.bytes);
    EXPECT_EQ(entry[key::kSsid].isString(), c.storedAsText) << c.label;
    records.Append(std::move(entry));
  }
  store_.SaveProfiles(records);

  // Defaults pointed at another file leave only Profile.plist to read; the second instance reads
  // the defaults as written to disk.
  platform::UserDefaults noDefaults(environment_.HomeDir() + "/elsewhere.plist");  // file only
  platform::UserDefaults defaultsFromDisk;
  const ProfileList copies[] = {ProfileStore(noDefaults).LoadProfiles(),
                                ProfileStore(defaultsFromDisk).LoadProfiles()};
  for (const ProfileList& loaded : copies) {
    ASSERT_EQ(loaded.RowCount(), std::size(cases));
    for (std::size_t row = 0; row < loaded.RowCount(); ++row) {
      // EntrySsid must return the exact bytes from either copy, in row order.
      EXPECT_EQ(EntrySsid(loaded.Row(row)), cases[row].bytes) << cases[row].label;
    }
  }
}

TEST(NetworkNameTest, OlderFilesReadAsBefore) {
  // Names were always stored as strings; they read as their bytes, and a name kept as text
  // is written in exactly that form again.
  ProfileEntry older{{key::kSsid, std::string("Caf\xC3\xA9")}};
  EXPECT_EQ(EntrySsid(older), "Caf\xC3\xA9");
  EXPECT_EQ(SsidValue(EntrySsid(older)), older[key::kSsid]);
  for (const char* name : {"Zv\tLab", "Zv\nLab", "\tZv\n"}) {
    const ProfileEntry withWhitespace{{key::kSsid, std::string(name)}};
    EXPECT_EQ(SsidValue(EntrySsid(withWhitespace)), withWhitespace.at(key::kSsid)) << name;
  }
  // A missing name, or a hand-edited number, reads as EntryText reads it.
  EXPECT_EQ(EntrySsid(ProfileEntry{}), "");
  // A hand-edited integer reads as its decimal text, the way EntryText reads it.
  EXPECT_EQ(EntrySsid(ProfileEntry{{key::kSsid, PlistValue(int64_t{42})}}), "42");
}
