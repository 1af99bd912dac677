// SPDX-License-Identifier: GPL-3.0-or-later
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"
#include "support/PrivateEnvironment.h"

namespace {

using platform::PlistArray;
using platform::PlistData;
using platform::PlistDate;
using platform::PlistDict;
using platform::PlistValue;

// Returns the permission bits with the setuid, setgid and sticky bits (07777) and no file-type
// bits. If stat fails, a failure is recorded and the zeroed record gives 0.
mode_t FileMode(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// One value of each kind, nested in both an array and a dict. The string has non-ASCII UTF-8 bytes
// and the XML characters <&>. The integers are positive and negative, and the data holds 0x00 and
// 0xFF. Each call builds an equal value, so tests compare against a fresh copy.
PlistValue EveryKindOfValue() {
  PlistDict entry{{"SSID", "caf\xC3\xA9 <&> net"},
                  {"Channel", int64_t{11}},
                  {"Offset", int64_t{-42}},
                  {"Ratio", 2.5},
                  {"Hidden", true},
                  {"Seen", PlistDate{700000000}},
                  {"Key", PlistData{0x00, 0xFF, 0x10}},
                  {"Empty", PlistDict{}}};
  return PlistValue(PlistDict{{"Profiles", PlistArray{entry, PlistValue("second")}},
                              {"Profile Setting", PlistDict{{"Active", "home"}}}});
}

// Paths under a private environment. Nothing exists at path until a test writes there, and the
// folder may not exist yet either.
class PropertyListFileTest : public ::testing::Test {
 protected:
  zvtest::PrivateEnvironment environment;
  std::string folder = environment.PreferencesDir();
  std::string path = folder + "/Profile.plist";
};

// Serialization must produce a plist DOCTYPE, and parsing must give back a value equal to the
// original, field by field.
TEST(PropertyList, EveryValueKindSurvivesSerializeAndParse) {
  PlistValue original = EveryKindOfValue();
  std::string xml = platform::SerializePropertyList(original);
  EXPECT_NE(xml.find("<!DOCTYPE plist"), std::string::npos);
  auto parsed = platform::ParsePropertyList(xml);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(*parsed, original);
}

// Plain text, a truncated XML dict, a binary-plist header followed by junk and JSON each parse to
// nullopt rather than to a partial value.
TEST(PropertyList, BytesThatAreNotAPropertyListGiveNothing) {
  for (const char* bytes : {"", "hello", "<plist><dict><key>a</key>", "\x00\x01\x02",
                            "bplist00\xFF\xFF\xFF", "{\"json\": true}"}) {
    EXPECT_FALSE(platform::ParsePropertyList(bytes).has_value()) << bytes;
  }
}

// The write creates the missing folders itself. The file gets mode 0600, and both the preferences
// folder and the Library folder above it get 0700.
TEST_F(PropertyListFileTest, WriteCreatesPrivateFoldersAndFileThenReadsBack) {
  ASSERT_TRUE(platform::WritePropertyListFileAtomically(path, EveryKindOfValue()));
  EXPECT_EQ(FileMode(path), 0600u);
  EXPECT_EQ(FileMode(folder), 0700u);
  EXPECT_EQ(FileMode(environment.HomeDir() + "/Library"), 0700u);
  auto back = platform::ReadPropertyListFile(path);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, EveryKindOfValue());
}

TEST_F(PropertyListFileTest, ReplaceIsAtomicAndLeavesNoTemporaryFiles) {
  ASSERT_TRUE(platform::WritePropertyListFileAtomically(path, PlistValue(PlistArray{"old"})));
  // A reader holding the old file keeps seeing the old contents: the new one is renamed in.
  std::ifstream reader(path);
  ASSERT_TRUE(platform::WritePropertyListFileAtomically(path, PlistValue(PlistArray{"new"})));
  std::string held{std::istreambuf_iterator<char>(reader), std::istreambuf_iterator<char>()};
  EXPECT_NE(held.find("old"), std::string::npos);
  EXPECT_EQ(*platform::ReadPropertyListFile(path), PlistValue(PlistArray{"new"}));
  // Only Profile.plist may remain in the folder: no temporary from either write is left.
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    ++files;
    EXPECT_EQ(entry.path().filename(), "Profile.plist");
  }
  EXPECT_EQ(files, 1u);
}

// The removed names are the target's name, then ".zvtmp-", then six characters. Age makes no
// difference: both the hour-old and the new one go. A seven-character suffix, another suffix, a
// locked file and, on a write, another file's temporaries all stay.
TEST_F(PropertyListFileTest, TemporariesOfKilledWritesGoWhateverTheirAgeUnlessAWriterHoldsThem) {
  const auto makeTemporary = [&](const std::string& name, int ageSeconds) {
    const std::string temporary = folder + "/" + name;
    std::ofstream(temporary) << "<?xml";
    const auto when =
        std::filesystem::file_time_type::clock::now() - std::chrono::seconds(ageSeconds);
    std::filesystem::last_write_time(temporary, when);
    return temporary;
  };
  std::filesystem::create_directories(folder);
  const std::string old = makeTemporary("Profile.plist.zvtmp-a1B2c3", 3600);
  const std::string young = makeTemporary("Profile.plist.zvtmp-Zz9Yy8", 0);
  const std::string held = makeTemporary("Profile.plist.zvtmp-HeLd00", 0);
  const std::string otherFile = makeTemporary("Other.plist.zvtmp-a1B2c3", 3600);
  const std::string notOurs = makeTemporary("Profile.plist.backup", 3600);
  const std::string lookalike = makeTemporary("Profile.plist.zvtmp-toolong", 3600);
  // A writer in another process holds its temporary file locked while it writes.
  const int writer = ::open(held.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  // The exclusive flock stands for a live writer. Cleanup must skip a temporary that is still
  // locked.
  ASSERT_EQ(::flock(writer, LOCK_EX), 0);

  // A write removes the abandoned temporary files of its own file.
  ASSERT_TRUE(platform::WritePropertyListFileAtomically(path, PlistValue(PlistArray{"new"})));
  EXPECT_FALSE(std::filesystem::exists(old));
  EXPECT_FALSE(std::filesystem::exists(young));
  EXPECT_TRUE(std::filesystem::exists(held)) << "a live writer's file";
  EXPECT_TRUE(std::filesystem::exists(otherFile));
  EXPECT_TRUE(std::filesystem::exists(notOurs));
  EXPECT_TRUE(std::filesystem::exists(lookalike));

  // The clean-up at start removes those of every file, still not the one held.
  EXPECT_EQ(platform::RemoveAbandonedTemporaries(folder), 1);
  EXPECT_FALSE(std::filesystem::exists(otherFile));
  EXPECT_TRUE(std::filesystem::exists(held));
  ::close(writer);
  EXPECT_EQ(platform::RemoveAbandonedTemporaries(folder), 1);
  EXPECT_FALSE(std::filesystem::exists(held));
  EXPECT_TRUE(std::filesystem::exists(notOurs));
}

// The resulting mode is not a plain intersection. 0644 with 0600 wanted gives 0600, and 0400 stays
// 0400. But 0200 with 0600 wanted gives 0600, so the owner's read bit is added back.
TEST_F(PropertyListFileTest, ModeIsPrivateAndAStricterOneIsKept) {
  struct Case {
    const char* what;
    std::optional<mode_t> existing;  // the file before the write; nullopt: none
    mode_t wanted;
    mode_t expected;
  };
  const Case cases[] = {
      {"new file", std::nullopt, 0600, 0600},
      {"world-readable file is tightened", 0644, 0600, 0600},
      {"a looser wish does not loosen", 0600, 0644, 0600},
      {"read-only stays read-only", 0400, 0600, 0400},
      {"owner keeps read access", 0200, 0600, 0600},
  };
  std::filesystem::create_directories(folder);
  for (const Case& c : cases) {
    // Each case starts with no file. The write-then-chmod step then sets up the existing mode, if
    // the case has one.
    std::filesystem::remove(path);
    if (c.existing) {
      ASSERT_TRUE(platform::WritePropertyListFileAtomically(path, PlistValue(PlistArray{"old"})));
      ASSERT_EQ(::chmod(path.c_str(), *c.existing), 0);
    }
    ASSERT_TRUE(
        platform::WritePropertyListFileAtomically(path, PlistValue(PlistArray{"new"}), c.wanted))
        << c.what;
    EXPECT_EQ(FileMode(path), c.expected) << c.what;
  }
}

// Writing equal content again keeps the same inode and modification time. The mode is still
// tightened, from 0644 to 0600, in place. Changed content gets a new inode through the rename.
TEST_F(PropertyListFileTest, UnchangedContentIsNotWrittenAgain) {
  const PlistValue list(PlistArray{"same"});
  ASSERT_TRUE(platform::WritePropertyListFileAtomically(path, list));
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);

  ASSERT_TRUE(platform::WritePropertyListFileAtomically(path, list));
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_mode & 07777, 0600u) << "looser bits are still taken away";

  ASSERT_TRUE(platform::WritePropertyListFileAtomically(path, PlistValue(PlistArray{"changed"})));
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
}

TEST_F(PropertyListFileTest, FailedWriteReportsFailureAndLeavesNoTemporaryFile) {
  // The rename cannot replace a folder that holds something: the write fails after the
  // temporary file was made, which must not stay behind.
  std::filesystem::create_directories(path + "/occupied");
  EXPECT_FALSE(platform::WritePropertyListFileAtomically(path, PlistValue("lost")));
  EXPECT_TRUE(std::filesystem::is_directory(path + "/occupied"));
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    EXPECT_EQ(entry.path().filename(), "Profile.plist");
  }
  // A parent that is a file cannot become a folder.
  std::ofstream(folder + "/plain") << "x";
  // A regular file standing where a parent folder must be created makes the write fail.
  EXPECT_FALSE(
      platform::WritePropertyListFileAtomically(folder + "/plain/a.plist", PlistValue("x")));
}

// A missing file, a file that is not a property list and a directory all read as nullopt.
TEST_F(PropertyListFileTest, MissingOrForeignFileReadsAsNothing) {
  EXPECT_FALSE(platform::ReadPropertyListFile(path).has_value());
  std::filesystem::create_directories(folder);
  std::ofstream(path) << "this is not a property list";
  EXPECT_FALSE(platform::ReadPropertyListFile(path).has_value());
  EXPECT_FALSE(platform::ReadPropertyListFile(folder).has_value());
}

TEST_F(PropertyListFileTest, PreferencesDirectoryFollowsHome) {
  // The preferences directory is worked out from the private environment's home, so it matches the
  // fixture's folder.
  EXPECT_EQ(platform::PreferencesDirectory(), folder);
}

}  // namespace
