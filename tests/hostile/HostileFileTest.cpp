// SPDX-License-Identifier: GPL-3.0-or-later
// Hostile preference files. Damaged property lists found by fuzzing the profile store and
// advanced settings loaders used to abort the program inside libplist (a zero byte in a
// string or key) or to convert a date out of range; now such a file reads as "not a property
// list", and a date outside the file format's range is saved as its nearest end.
//
// Files that crashed, hung or blew up the program, or were lost at the next save: lists
// nested far too deep, lists whose shared objects stand for a huge tree, a FIFO, a file over
// 8 MiB, one the user cannot read. Each is refused before any parse, and when one of the
// three preference files is saved over it, it is first kept aside and the user is told once.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

#include "HostileFiles.h"
#include "platform/PropertyList.h"
#include "platform/PropertyListBounds.h"
#include "platform/UserDefaults.h"
#include "profiles/ProfileStore.h"
#include "settings/AdvancedSettingsFile.h"
#include "support/PrivateEnvironment.h"

namespace {

using platform::PlistArray;
using platform::PlistDict;
using platform::PlistValue;
using Status = platform::PropertyListFileRead::Status;

std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

const std::string kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";

TEST(HostileFileTest, ZeroBytesInStringsOrKeysAreNotAPropertyList) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"XML string", kXmlHead + std::string("<array><string>Ho\0me</string></array></plist>", 45)},
      {"XML key",
       kXmlHead + std::string("<dict><key>Tx\0Rate</key><string>1</string></dict></plist>", 57)},
      // {"k": "é\0x"} and {"é\0x": "v"}: UTF-16 text holding U+0000.
      {"binary string",
       FromHex("62706c6973743030d10102516b6300e900000078080b0d0000000000000101000000000000000300"
               "000000000000000000000000000014")},
      {"binary key",
       FromHex("62706c6973743030d101026300e9000000785176080b12000000000000010100000000000000030"
               "0000000000000000000000000000014")},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(platform::ParsePropertyList(c.bytes).has_value()) << c.what;
  }
  // The same shapes without the zero byte still read.
  EXPECT_TRUE(
      platform::ParsePropertyList(kXmlHead + "<array><string>Home</string></array></plist>"));
}

TEST(HostileFileTest, DatesOutsideTheFormatAreSavedAsTheNearestEnd) {
  struct Case {
    double seconds;
    double kept;
  };
  const Case cases[] = {
      {double{INT32_MIN} - 2147.5, double{INT32_MIN}},
      {double{INT32_MAX} + 10.0, double{INT32_MAX}},
      {12345.0, 12345.0},
  };
  for (const Case& c : cases) {
    const auto again = platform::ParsePropertyList(
        platform::SerializePropertyList(platform::PlistArray{platform::PlistDate{c.seconds}}));
    ASSERT_TRUE(again.has_value()) << c.seconds;
    ASSERT_TRUE(again->isArray());
    const auto* date = std::get_if<platform::PlistDate>(&again->asArray()->front().storage());
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->secondsSince2001, c.kept) << c.seconds;
  }
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(std::filesystem::file_size(path), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// A valid XML list padded with blanks to one byte over 8 MiB.
std::string OversizedXmlList() {
  std::string xml = hostile::DeepXmlList(1);
  xml.insert(xml.size() - 1, platform::kMaxPropertyListFileSize + 1 - xml.size(), ' ');
  return xml;
}

void MakeListeningSocket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  path.copy(address.sun_path, path.size());
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);  // the socket file stays
}

// Something hostile put where a preference file belongs.
struct HostileCase {
  const char* what;
  std::function<void(const std::string& path)> make;
  const char* reason;  // part of the reason given for refusing it
};

const std::vector<HostileCase>& HostileCases() {
  static const std::vector<HostileCase> cases = {
      {"binary list nested 30,000 levels",
       [](const std::string& path) { WriteBytes(path, hostile::DeepBinaryList(30000)); },
       "nested deeper than 64 levels"},
      {"163-byte binary list whose levels each hold the one below twice",
       [](const std::string& path) { WriteBytes(path, hostile::DoublingBinaryList(30)); },
       "expands beyond its own size"},
      {"4 MB binary list with 4 M references to one profile",
       [](const std::string& path) {
         static const std::string bytes = hostile::FanOutBinaryList(4000000);
         WriteBytes(path, bytes);
       },
       "expands beyond its own size"},
      {"XML list with a value nested 65 deep",
       [](const std::string& path) { WriteBytes(path, hostile::DeepXmlList(65)); },
       "nested deeper than 64 levels"},
      {"FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
       "not a regular file"},
      {"file over 8 MiB",
       [](const std::string& path) {
         static const std::string bytes = OversizedXmlList();
         WriteBytes(path, bytes);
       },
       "larger than 8 MiB"},
      {"socket", [](const std::string& path) { MakeListeningSocket(path); }, "cannot be opened"},
  };
  return cases;
}

// One of the three preference files, with the code that loads and saves it.
struct PreferenceFile {
  const char* name;
  // True when loading it gives what a missing file gives.
  std::function<bool(const std::string& path)> loadsAsMissing;
  // Saves it the way the program does.
  std::function<bool(const std::string& path, const platform::KeptAsideReport& report)> save;
};

const std::vector<PreferenceFile>& PreferenceFiles() {
  static const std::vector<PreferenceFile> files = {
      {"Profile.plist",
       [](const std::string& path) {
         platform::UserDefaults empty(path + ".no-domain");
         return profiles::ProfileStore(empty, path).LoadProfiles().RowCount() == 0;
       },
       [](const std::string& path, const platform::KeptAsideReport& report) {
         platform::UserDefaults empty(path + ".no-domain");
         empty.SetKeptAsideReport(report);
         profiles::ProfileList list;
         list.Append({{profiles::key::kProfileName, "Home"}});
         return profiles::ProfileStore(empty, path).WriteProfilesFile(list);
       }},
      {"com.zvconfig.ZvConfig7100.plist",
       [](const std::string& path) {
         return platform::UserDefaults(path).ObjectForKey(profiles::kProfilesDefaultsKey) ==
                nullptr;
       },
       [](const std::string& path, const platform::KeptAsideReport& report) {
         platform::UserDefaults domain(path);
         domain.SetKeptAsideReport(report);
         domain.SetObject(profiles::kProfilesDefaultsKey, PlistArray{});
         return domain.Synchronize();
       }},
      {"AdvancedProfileSetting.plist",
       [](const std::string& path) { return ReadAdvancedSettingsRecords(path).empty(); },
       [](const std::string& path, const platform::KeptAsideReport& report) {
         PlistArray records;
         StoreAdvancedSettings(records, AdvancedSettings{});
         return platform::WritePropertyListFileAtomically(path, PlistValue(records), 0600, report);
       }},
  };
  return files;
}

// The entries of `folder` whose names start with `prefix`.
std::vector<std::string> EntriesStartingWith(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename();
    if (name.starts_with(prefix)) found.push_back(entry.path());
  }
  return found;
}

class HostilePreferenceFileTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(folder); }
  void TearDown() override {
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      std::filesystem::remove(entry.path());
  }

  // Puts `hostileCase` in place of `file`, loads and saves it, and checks that it was
  // refused, kept aside unchanged and reported once.
  void Check(const HostileCase& hostileCase, const PreferenceFile& file) {
    SCOPED_TRACE(std::string(hostileCase.what) + " as " + file.name);
    const std::string path = folder + "/" + file.name;
    hostileCase.make(path);
    struct stat original {};
    ASSERT_EQ(::lstat(path.c_str(), &original), 0);
    const std::string originalBytes = S_ISREG(original.st_mode) ? ReadBytes(path) : "";

    const auto read = platform::ReadPropertyListFileChecked(path);
    EXPECT_EQ(read.status, Status::kRefused);
    EXPECT_NE(read.reason.find(hostileCase.reason), std::string::npos) << read.reason;
    EXPECT_TRUE(file.loadsAsMissing(path));

    std::vector<platform::KeptAsideFile> reports;
    const auto report = [&](const platform::KeptAsideFile& kept) { reports.push_back(kept); };
    EXPECT_TRUE(file.save(path, report));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].path, path);
    EXPECT_NE(reports[0].reason.find(hostileCase.reason), std::string::npos);
    const auto kept = EntriesStartingWith(folder, std::string(file.name) + ".unreadable-");
    ASSERT_EQ(kept, std::vector<std::string>{reports[0].keptAs});

    // What was there is still there, under the new name; the new file is ours.
    struct stat aside {};
    ASSERT_EQ(::lstat(reports[0].keptAs.c_str(), &aside), 0);
    EXPECT_EQ(aside.st_ino, original.st_ino);
    if (S_ISREG(original.st_mode)) {
      EXPECT_EQ(ReadBytes(reports[0].keptAs), originalBytes);
    }
    EXPECT_EQ(platform::ReadPropertyListFileChecked(path).status, Status::kRead);
    struct stat written {};
    ASSERT_EQ(::stat(path.c_str(), &written), 0);
    EXPECT_EQ(written.st_mode & 07777, 0600u);

    // Told once: the next save finds its own file.
    EXPECT_TRUE(file.save(path, report));
    EXPECT_EQ(reports.size(), 1u);
  }

  zvtest::PrivateEnvironment environment;
  const std::string folder = environment.PreferencesDir();
};

TEST_F(HostilePreferenceFileTest, RefusedBeforeParsingKeptAsideAndReportedOnce) {
  for (const HostileCase& hostileCase : HostileCases()) {
    for (const PreferenceFile& file : PreferenceFiles()) {
      Check(hostileCase, file);
      TearDown();
    }
  }
}

TEST_F(HostilePreferenceFileTest, UnreadableFileIsKeptAsideAsAnotherUser) {
  // Root reads every file: the check then runs in a child that has become another user.
  const uid_t other = 65534;
  const bool asRoot = ::geteuid() == 0;
  const HostileCase unreadable{"file its owner cannot read",
                               [](const std::string& path) {
                                 WriteBytes(path, hostile::DeepXmlList(1));
                                 ASSERT_EQ(::chmod(path.c_str(), 0), 0);
                               },
                               "cannot be opened"};
  if (!asRoot) {
    for (const PreferenceFile& file : PreferenceFiles()) {
      Check(unreadable, file);
      TearDown();
    }
    return;
  }
  std::filesystem::path home = environment.HomeDir();
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
    ASSERT_EQ(::lchown(entry.path().c_str(), other, other), 0);
  // The private folder above the home folder must let the other user through too.
  for (const auto& folder : {home, home.parent_path()})
    ASSERT_EQ(::chown(folder.c_str(), other, other), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(other) != 0 || ::setuid(other) != 0) _exit(2);
    for (const PreferenceFile& file : PreferenceFiles()) {
      Check(unreadable, file);
      TearDown();
    }
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 2) << "could not become uid " << other;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the checks failed as uid " << other << " (output above)";
}

TEST(HostileFileBounds, ListsJustWithinTheBoundsStillRead) {
  struct Case {
    const char* what;
    std::string bytes;
    bool reads;
  };
  const Case cases[] = {
      {"XML value nested 64 deep", hostile::DeepXmlList(64), true},
      {"XML value nested 65 deep", hostile::DeepXmlList(65), false},
      {"binary value nested 64 deep", hostile::DeepBinaryList(64), true},
      {"binary value nested 65 deep", hostile::DeepBinaryList(65), false},
      // Shared key and value texts, as a careful binary writer stores them.
      {"binary profiles sharing their texts", hostile::SharedTextsBinaryList(200), true},
      {"binary list doubling 3 times", hostile::DoublingBinaryList(3), true},
      {"binary array holding itself", hostile::BinaryList({hostile::BinaryArray({0})}, 0, 1),
       false},
      {"binary reference past the last object",
       hostile::BinaryList({hostile::BinaryArray({7})}, 0, 1), false},
      {"binary count longer than the file",
       hostile::BinaryList({{"\xAF\x12\x7F\xFF\xFF\xFF", {}, {}}}, 0, 1), false},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(platform::ParsePropertyList(c.bytes, &why).has_value(), c.reads) << c.what << why;
  }
  const auto shared = platform::ParsePropertyList(hostile::SharedTextsBinaryList(200));
  ASSERT_TRUE(shared && shared->isArray());
  EXPECT_EQ(shared->asArray()->size(), 200u);
}

TEST(HostileFileBounds, XmlDepthIgnoresCommentsAndTextThatLookLikeTags) {
  const std::string head = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
  std::string opened;
  for (int i = 0; i < 70; ++i) opened += "<array>";
  EXPECT_FALSE(platform::XmlPropertyListRefusal(head + "<!--" + opened + "--><array/></plist>"));
  EXPECT_FALSE(platform::XmlPropertyListRefusal(head + "<array><string><![CDATA[" + opened +
                                                "]]></string></array></plist>"));
  EXPECT_TRUE(platform::XmlPropertyListRefusal(head + opened + "<true/>"));
}

TEST(HostileFileTest, ActivationWithARefusedDomainKeepsEverything) {
  zvtest::PrivateEnvironment environment;
  // A domain the program refuses (one value nested 65 deep) that also holds three profiles
  // and a key of someone else's.
  PlistArray three;
  for (const char* name : {"Home", "Office", "Cafe"})
    three.emplace_back(PlistDict{{profiles::key::kProfileName, name}});
  std::string domain = platform::SerializePropertyList(
      PlistDict{{profiles::kProfilesDefaultsKey, three}, {"Window Frame", "10 10 600 400"}});
  std::string deep = hostile::DeepXmlList(64);
  deep = deep.substr(deep.find("<array>"));
  deep = deep.substr(0, deep.rfind("</plist>"));
  domain.insert(domain.rfind("</dict>"), "<key>Deep</key>" + deep);
  const std::string path = platform::UserDefaults::StandardDomainPath();
  std::filesystem::create_directories(environment.PreferencesDir());
  WriteBytes(path, domain);

  platform::UserDefaults defaults;
  ASSERT_EQ(defaults.ObjectForKey(profiles::kProfilesDefaultsKey), nullptr) << "not refused";
  int reports = 0;
  std::string keptAs;
  defaults.SetKeptAsideReport([&](const platform::KeptAsideFile& kept) {
    ++reports;
    keptAs = kept.keptAs;
  });
  profiles::ProfileStore store(defaults);
  profiles::ActivationList activation;
  activation.Load(store);
  activation.Save(store, profiles::MakeActivationRecord(*three[0].asDict(), "YES", 0, true));

  EXPECT_EQ(reports, 1);
  EXPECT_EQ(ReadBytes(keptAs), domain) << "the refused domain is kept byte for byte";
  const platform::UserDefaults written;
  EXPECT_NE(written.ObjectForKey(profiles::kProfileSettingDefaultsKey), nullptr);
}

}  // namespace
