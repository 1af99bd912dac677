// SPDX-License-Identifier: GPL-3.0-or-later
// zvconfig's start against a running trelvaned with hostile preference files in place: an
// advanced settings file and a user-defaults domain the program refuses (a value nested 65
// deep), and temporary files that killed saves left behind. The start used to rewrite the
// settings file at the adapter's first initialisation and activation used to drop the
// domain's profiles; now each refused file is kept aside byte for byte and the user is told
// once, and the temporary files are gone.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTableView>
#include <QTimer>

#include "HostileFiles.h"
#include "app/MainWindowObjects.h"
#include "driver/OidCatalogue.h"
#include "driver/state/GlobalState.h"
#include "engine/TaskQueue.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "profiles/ProfilePageController.h"
#include "profiles/ProfileStore.h"
#include "support/EventLoop.h"
#include "support/Journal.h"
#include "support/RecordingAlertPanel.h"
#include "support/StoredProfile.h"
#include "support/TrelvanedFixture.h"

namespace {

using platform::PlistArray;
using platform::PlistDict;
using platform::PlistValue;
namespace key = profiles::key;
using zvtest::JournalLine;

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The XML of `root` with one more entry, a value nested 65 deep, at the end of its root
// array or dictionary.
std::string WithDeepValue(const PlistValue& root) {
  std::string xml = platform::SerializePropertyList(root);
  std::string deep = hostile::DeepXmlList(64);  // its root array adds the 65th level
  deep = deep.substr(deep.find("<array>"));
  deep = deep.substr(0, deep.rfind("</plist>"));
  const bool dict = root.isDict();
  xml.insert(xml.rfind(dict ? "</dict>" : "</array>"), (dict ? "<key>Deep</key>" : "") + deep);
  return xml;
}

TEST(HostileStartupTest, RefusedFilesAreKeptAsideAndReportedOnceAndKilledSavesCleanedUp) {
  ResetGlobalState();
  zvtest::TrelvanedFixture service;
  ASSERT_TRUE(service.Start()) << service.LastError();
  const std::string folder = service.Environment().PreferencesDir();
  std::filesystem::create_directories(folder);

  const std::string settingsPath = folder + "/AdvancedProfileSetting.plist";
  const std::string settings = WithDeepValue(PlistArray{PlistDict{{"Tx Rate", "3"}}});
  WriteBytes(settingsPath, settings);
  PlistArray three;
  for (const char* name : {"Home", "Office", "Cafe"}) {
    three.emplace_back(testsupport::StoredProfile({{key::kProfileName, name}}));
  }
  const std::string domainPath = platform::UserDefaults::StandardDomainPath();
  const std::string domain =
      WithDeepValue(PlistDict{{profiles::kProfilesDefaultsKey, three}, {"Other", "kept"}});
  WriteBytes(domainPath, domain);
  // The list the page falls back to while the domain is refused.
  ASSERT_TRUE(platform::WritePropertyListFileAtomically(folder + "/Profile.plist",
                                                        PlistValue(PlistArray{three[0]})));
  const std::string killedSave = folder + "/Profile.plist.zvtmp-k1LLed";
  WriteBytes(killedSave, "<?xml version=\"1.0\"?><plist><array><string>secret");

  zvtest::RecordingAlertPanel alerts;
  MainWindowObjects::Options options;
  options.alerts = &alerts;
  MainWindowObjects objects(options);
  EXPECT_FALSE(std::filesystem::exists(killedSave));

  // The first initialisation applies the advanced settings, which saves them.
  ASSERT_TRUE(zvtest::RunEventLoopUntil([&] { return !alerts.alerts.empty(); }, 15000));
  ASSERT_EQ(alerts.alerts.size(), 1u);
  EXPECT_EQ(alerts.alerts[0].title, "A preference file could not be read.");
  const std::string& message = alerts.alerts[0].message;
  EXPECT_NE(message.find("AdvancedProfileSetting.plist could not be read: it is nested deeper "
                         "than 64 levels."),
            std::string::npos)
      << message;
  const std::string keptSettings = settingsPath + ".unreadable-";
  const size_t at = message.find(keptSettings);
  ASSERT_NE(at, std::string::npos) << message;
  EXPECT_EQ(ReadBytes(message.substr(at, message.find(',', at) - at)), settings);

  // Activating a profile saves the activation into the refused domain.
  ProfilePageController& page = *objects.outlets().ProfilePage;
  auto* table = page.widget()->findChild<QTableView*>("profileList");
  ASSERT_NE(table, nullptr);
  page.RefreshProfileList();
  table->selectRow(0);
  page.OnActivate();
  ASSERT_EQ(alerts.alerts.size(), 2u);
  const std::string& second = alerts.alerts[1].message;
  const size_t domainAt = second.find(domainPath + ".unreadable-");
  ASSERT_NE(domainAt, std::string::npos) << second;
  EXPECT_EQ(ReadBytes(second.substr(domainAt, second.find(',', domainAt) - domainAt)), domain)
      << "the domain's other keys and its three profiles are kept";

  // Told once: further ticks save over the program's own files.
  zvtest::RunEventLoopFor(4500);
  EXPECT_EQ(alerts.alerts.size(), 2u);
  ProfileDataQueue.clear();
  ResetGlobalState();
}

// The visible notice about a kept-aside preference file, or nothing.
QMessageBox* VisibleKeptAsideNotice() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (box != nullptr && box->isVisible() && box->text() == "A preference file could not be read.")
      return box;
  }
  return nullptr;
}

// The notice that a refused settings file was kept aside is raised inside the supervision
// tick that applies the settings. It must not hold that tick, nor the ticks after it: the
// driver keeps being asked about the link while the notice waits for the user.
TEST(HostileStartupTest, KeptAsideNoticeLeavesTheSupervisionTickRunning) {
  ResetGlobalState();
  zvtest::TrelvanedFixture service;
  ASSERT_TRUE(service.Start()) << service.LastError();
  const std::string folder = service.Environment().PreferencesDir();
  std::filesystem::create_directories(folder);
  WriteBytes(folder + "/AdvancedProfileSetting.plist",
             WithDeepValue(PlistArray{PlistDict{{"Tx Rate", "3"}}}));

  MainWindowObjects objects;  // the desktop's own alert panel

  // The user reads the notice for 5 seconds (two and a half supervision intervals), then
  // presses OK. Checked from a timer, which also runs inside a nested event loop.
  constexpr int kReadingMs = 5000;
  QElapsedTimer shownFor;
  bool closed = false;
  QTimer user;
  user.setInterval(50);
  QObject::connect(&user, &QTimer::timeout, [&] {
    QMessageBox* notice = VisibleKeptAsideNotice();
    if (notice == nullptr || closed) return;
    if (!shownFor.isValid()) {
      EXPECT_TRUE(service.Mark("notice-shown"));
      shownFor.start();
    } else if (shownFor.elapsed() >= kReadingMs) {
      EXPECT_TRUE(service.Mark("notice-closing"));
      closed = true;
      notice->button(QMessageBox::Ok)->click();
    }
  });
  user.start();
  ASSERT_TRUE(zvtest::RunEventLoopUntil([&] { return closed; }, 30000));
  zvtest::RunEventLoopFor(100);  // a tick the notice held would now run on
  user.stop();

  // The link queries of the ticks made while the notice showed.
  std::vector<JournalLine> whileShown;
  for (const JournalLine& line : zvtest::AfterMark(service.Journal(), "notice-shown")) {
    if (zvtest::IsMark(line, "notice-closing")) break;
    whileShown.push_back(line);
  }
  EXPECT_GE(zvtest::StructCalls(whileShown, OID_GEN_MEDIA_CONNECT_STATUS).size(), 2u);
  EXPECT_EQ(VisibleKeptAsideNotice(), nullptr);
  ProfileDataQueue.clear();
  ResetGlobalState();
}

}  // namespace
