// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's objects against a running trelvaned: the supervision tick's
// re-initialisation, the adapter unplugged and plugged again, and the re-apply exchange.
// Ticks are driven by calling OnTimer, so each test decides exactly when one happens.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QTabWidget>

#include "app/MainWindowObjects.h"
#include "app/ZvConfig7100Controller.h"
#include "driver/FakeDriverService.h"
#include "driver/OidCatalogue.h"
#include "driver/state/GlobalState.h"
#include "engine/TaskQueue.h"
#include "hostile/HostileDriverService.h"
#include "platform/UserDefaults.h"
#include "platform/qt/RunLoopTimer.h"
#include "profiles/LastConnectedStore.h"
#include "profiles/ProfilePageController.h"
#include "profiles/ProfileStore.h"
#include "support/EventLoop.h"
#include "support/Journal.h"
#include "support/RecordingAlertPanel.h"
#include "support/StoredProfile.h"
#include "support/TrelvanedFixture.h"
#include "survey/AccessPointTableModel.h"
#include "survey/SiteSurveyPageController.h"

namespace {

using profiles::ProfileEntry;
using zvtest::JournalLine;
namespace key = profiles::key;

// Adds OID_SET_FLAG so a set request can be told apart in the journal from a query of the same
// OID, e.g. Set(OID_802_11_BSSID_LIST_SCAN) is the scan being started.
constexpr uint32_t Set(uint32_t oid) {
  return oid | OID_SET_FLAG;
}

// An open infrastructure profile that was activated: the one to re-apply.
void StoreActiveProfile() {
  // The same entry goes under both the profile list key and the profile-setting key; a later test
  // edits only the list so that the two diverge.
  const ProfileEntry entry = testsupport::StoredProfile({{key::kProfileName, "Home"},
                                                         {key::kSsid, "ZvOpen"},
                                                         {key::kEncryptionType, "1"},
                                                         {key::kActiveProfileFlag, "YES"},
                                                         {key::kSelected, "0"}});
  platform::UserDefaults defaults;
  defaults.SetObject(profiles::kProfilesDefaultsKey, platform::PlistArray{entry});
  defaults.SetObject(profiles::kProfileSettingDefaultsKey, platform::PlistArray{entry});
  // The stored defaults must be written out before the window objects are created, because they
  // read the profiles when they start.
  ASSERT_TRUE(defaults.Synchronize());
}

class SupervisionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The G_ globals and ProfileDataQueue are shared with the controller and outlive a test, so
    // they are cleared before the service starts and again after the objects are gone.
    ResetGlobalState();
    ASSERT_TRUE(service.Start()) << service.LastError();
  }
  void TearDown() override {
    // The objects go first so that nothing is still writing to the queue or the globals while
    // those are cleared.
    objects.reset();
    ProfileDataQueue.clear();
    ResetGlobalState();
  }

  void CreateObjects() {
    MainWindowObjects::Options options;
    // The recording panel catches every alert, so tests can require that none was raised.
    options.alerts = &alerts;
    objects = std::make_unique<MainWindowObjects>(options);
  }

  ZvConfig7100Controller& controller() { return *objects->outlets().MainController; }
  SiteSurveyPageController& survey() { return *objects->outlets().SiteSurveyPage; }

  // The survey's refresh timer counts as running when any RunLoopTimer child of the survey
  // controller is still valid.
  bool SurveyTimerRunning() {
    for (auto* timer : survey().findChildren<platform::RunLoopTimer*>())
      if (timer->IsValid()) return true;
    return false;
  }

  // Runs one supervision tick and returns every journal line it caused.
  std::vector<JournalLine> Tick() {
    // A fresh mark per tick ("tick-1", "tick-2", …) lets AfterMark keep only the lines this tick
    // caused.
    const std::string mark = "tick-" + std::to_string(++ticks_);
    EXPECT_TRUE(service.Mark(mark));
    controller().OnTimer();
    // The wait ends once every session opened after the mark has closed again; a tick that opens
    // nothing, as while unplugged, satisfies it at once with zero opens and zero closes.
    const auto lines = service.WaitForJournal([&](const std::vector<JournalLine>& all) {
      const auto after = zvtest::AfterMark(all, mark);
      return zvtest::CallsOfKind(after, "open").size() ==
             zvtest::CallsOfKind(after, "close").size();
    });
    return zvtest::AfterMark(lines, mark);
  }

  // Only "struct" calls carry a selector; their order is the journal's order.
  static std::vector<uint32_t> Selectors(const std::vector<JournalLine>& lines) {
    std::vector<uint32_t> selectors;
    for (const auto& line : zvtest::CallsOfKind(lines, "struct"))
      selectors.push_back(zvtest::SelectorOf(line));
    return selectors;
  }

  // Position of the first request with `selector`, or -1.
  static int IndexOf(const std::vector<uint32_t>& selectors, uint32_t selector) {
    for (std::size_t i = 0; i < selectors.size(); ++i)
      if (selectors[i] == selector) return static_cast<int>(i);
    return -1;
  }

  zvtest::TrelvanedFixture service;
  zvtest::RecordingAlertPanel alerts;
  std::unique_ptr<MainWindowObjects> objects;
  // Counts the ticks so that each mark is unique.
  int ticks_ = 0;
};

// Six tabs in a fixed order, with the third one, Site Survey at index 2, shown first and holding
// the survey page's widget.
TEST_F(SupervisionTest, windowOpensOnTheSurveyPageWithSixPagesInOrder) {
  CreateObjects();
  QTabWidget* tabs = objects->window()->findChild<QTabWidget*>("TabView");
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->accessibleName(), "TabView");
  ASSERT_EQ(tabs->count(), 6);
  const char* titles[] = {"Profile",    "Link Status", "Site Survey",
                          "Statistics", "Advance",     "About"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(tabs->tabText(i), titles[i]);
  EXPECT_EQ(tabs->currentIndex(), 2);
  EXPECT_TRUE(tabs->widget(2)->isAncestorOf(survey().widget()));
  EXPECT_FALSE(objects->window()->windowIcon().isNull());
}

TEST_F(SupervisionTest, firstTickInitialisesTheAdapterThenThePagesInOrder) {
  CreateObjects();
  const auto lines = Tick();
  const auto selectors = Selectors(lines);
  // G_bDeviceExist is set once the tick has found the adapter and initialised it.
  EXPECT_EQ(G_bDeviceExist, 1);
  EXPECT_TRUE(alerts.alerts.empty());

  // The tick's two queries, then InitCard: its checks, the scan and the list fetch.
  ASSERT_GE(selectors.size(), 6u);
  // Positions 0 and 1 are the tick's own two queries, and positions 2 to 5 are the initialisation
  // that follows.
  EXPECT_EQ(selectors[0], OID_GEN_MEDIA_CONNECT_STATUS);
  EXPECT_EQ(selectors[1], ZX_OID_802_11_QUERY_REAPPLY_REQUEST);
  EXPECT_EQ(selectors[2], ZX_OID_802_11_STA_CONFIG);
  EXPECT_EQ(selectors[3], OID_802_11_NETWORK_TYPES_SUPPORTED);
  EXPECT_EQ(selectors[4], Set(OID_802_11_BSSID_LIST_SCAN));
  EXPECT_EQ(selectors[5], OID_802_11_BSSID_LIST);

  // Then the pages: the advanced settings applied before the about page reads the
  // versions, each once.
  const int scan = IndexOf(selectors, Set(OID_802_11_BSSID_LIST_SCAN));
  const int rates = IndexOf(selectors, Set(OID_802_11_DESIRED_RATES));
  const int version = IndexOf(selectors, ZX_OID_VERSION_INFO);
  EXPECT_LT(scan, rates);
  EXPECT_LT(rates, version);
  // The pages reuse the scan made during initialisation instead of starting their own, so exactly
  // one scan is requested.
  EXPECT_EQ(std::count(selectors.begin(), selectors.end(), Set(OID_802_11_BSSID_LIST_SCAN)), 1);
  EXPECT_GT(survey().tableData().rowCount(), 0);
  EXPECT_TRUE(SurveyTimerRunning());

  // Steady state: the next tick only asks the two questions.
  EXPECT_EQ(Selectors(Tick()), (std::vector<uint32_t>{OID_GEN_MEDIA_CONNECT_STATUS,
                                                      ZX_OID_802_11_QUERY_REAPPLY_REQUEST}));
}

TEST_F(SupervisionTest, unplugStopsTheSurveyAndPlugInitialisesOnce) {
  CreateObjects();
  Tick();
  ASSERT_EQ(G_bDeviceExist, 1);
  ASSERT_GT(survey().tableData().rowCount(), 0);

  // After the unplug, two ticks in a row make no struct call at all and leave the list empty with
  // its timer stopped, so the unplugged state persists rather than lasting a single tick.
  ASSERT_EQ(service.Control("unplug"), "ok");
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(Selectors(Tick()).empty());
    EXPECT_EQ(G_bDeviceExist, 0);
    EXPECT_EQ(survey().tableData().rowCount(), 0);
    EXPECT_FALSE(SurveyTimerRunning());
  }

  ASSERT_EQ(service.Control("plug"), "ok");
  // One tick after the plug runs the whole initialisation again with a single scan, and the tick
  // after that is back to the two steady-state queries.
  const auto selectors = Selectors(Tick());
  EXPECT_EQ(G_bDeviceExist, 1);
  EXPECT_EQ(std::count(selectors.begin(), selectors.end(), Set(OID_802_11_BSSID_LIST_SCAN)), 1);
  EXPECT_EQ(std::count(selectors.begin(), selectors.end(), ZX_OID_VERSION_INFO) > 0, true);
  EXPECT_GT(survey().tableData().rowCount(), 0);
  EXPECT_TRUE(SurveyTimerRunning());
  EXPECT_EQ(Selectors(Tick()).size(), 2u);
}

TEST_F(SupervisionTest, radioOffClearsTheListOnEveryTick) {
  CreateObjects();
  Tick();
  ASSERT_GT(survey().tableData().rowCount(), 0);
  // The radio flag is cleared directly in the shared globals, with no help from the driver; the
  // tick empties the list but keeps the device present.
  G_bRadio = 0;
  Tick();
  EXPECT_EQ(survey().tableData().rowCount(), 0);
  EXPECT_EQ(G_bDeviceExist, 1);
}

TEST_F(SupervisionTest, reapplyWaitsForReadyThenQueuesTheActiveProfileOnce) {
  StoreActiveProfile();
  CreateObjects();
  Tick();
  // The first tick applies the stored active profile, so that task is cleared away before the
  // re-apply request is tested.
  ASSERT_EQ(ProfileDataQueue.size(), 1u) << "the first tick applies the active profile";
  ProfileDataQueue.clear();

  ASSERT_EQ(service.Control("reapply 3"), "ok");
  const auto selectors = Selectors(Tick());
  // With "reapply 3" the test expects four READY polls before one configure task is queued.
  EXPECT_EQ(std::count(selectors.begin(), selectors.end(), ZX_OID_802_11_QUERY_REAPPLY_READY), 4);
  ASSERT_EQ(ProfileDataQueue.size(), 1u);
  EXPECT_EQ(ProfileDataQueue.front()->getTaskType(), kTaskConfigure);
  EXPECT_TRUE(alerts.alerts.empty());

  // Without a new request nothing more is queued.
  Tick();
  EXPECT_EQ(ProfileDataQueue.size(), 1u);
}

TEST_F(SupervisionTest, reapplyIsDroppedWhenTheDriverNeverGetsReady) {
  StoreActiveProfile();
  CreateObjects();
  Tick();
  ProfileDataQueue.clear();
  // These short wait limits end the READY wait long before the 1000 not-ready answers run out, so
  // polling stops after more than one poll but fewer than 1000 and the request is dropped.
  controller().setReapplyReadyWaitLimits(
      {std::chrono::milliseconds(10), std::chrono::milliseconds(300)});

  ASSERT_EQ(service.Control("reapply 1000"), "ok");
  const auto selectors = Selectors(Tick());
  const auto polls =
      std::count(selectors.begin(), selectors.end(), ZX_OID_802_11_QUERY_REAPPLY_READY);
  EXPECT_GT(polls, 1);
  EXPECT_LT(polls, 1000);
  EXPECT_TRUE(ProfileDataQueue.empty());
}

// The name in the record that the queued task would apply.
std::string QueuedSsid() {
  if (ProfileDataQueue.empty()) return "<nothing queued>";
  const NDIS_802_11_SSID& ssid = ProfileDataQueue.front()->Profile()->data().Ssid;
  // The copy takes at most 32 bytes, the size of the Ssid array, even when SsidLength claims more.
  return std::string(reinterpret_cast<const char*>(ssid.Ssid), std::min(ssid.SsidLength, 32u));
}

TEST_F(SupervisionTest, reapplyUsesTheActivationSnapshotNotTheEditedList) {
  StoreActiveProfile();
  CreateObjects();
  Tick();
  ProfileDataQueue.clear();

  // The stored profile at "Selected" changes after the activation.
  {
    platform::UserDefaults defaults;
    // Only the profile list is rewritten, to a new SSID under the same name; the profile-setting
    // entry still holds ZvOpen.
    defaults.SetObject(profiles::kProfilesDefaultsKey,
                       platform::PlistArray{testsupport::StoredProfile(
                           {{key::kProfileName, "Home"}, {key::kSsid, "ZvEditedLater"}})});
    ASSERT_TRUE(defaults.Synchronize());
  }
  // The page now shows the edited list, yet the re-apply below must queue the profile as it was
  // when activated.
  objects->outlets().ProfilePage->RefreshProfileList();

  ASSERT_EQ(service.Control("reapply 0"), "ok");
  Tick();
  ASSERT_EQ(ProfileDataQueue.size(), 1u);
  EXPECT_EQ(QueuedSsid(), "ZvOpen");
}

TEST_F(SupervisionTest, nothingIsAskedWhileTheNetworkTypesAreProbed) {
  CreateObjects();
  Tick();
  // While G_bDialogRunning is set a tick makes no struct call, not even its own two queries.
  G_bDialogRunning = 1;
  ASSERT_EQ(service.Control("reapply 0"), "ok");
  EXPECT_TRUE(Selectors(Tick()).empty());
  G_bDialogRunning = 0;
  // The request is still there for the next tick.
  EXPECT_EQ(IndexOf(Selectors(Tick()), ZX_OID_802_11_QUERY_REAPPLY_READY), 2);
}

TEST_F(SupervisionTest, failedRequestWhileTheServiceStillOpensReinitialisesEverything) {
  std::atomic<bool> failStatusQuery{false};
  // The hostile service sits in front of trelvaned and, only while the flag is set, truncates the
  // answer to the connection-status query; every other request passes through.
  zvtest::HostileDriverService hostile(service.Environment().RegistryDir(), "Trelvane-1",
                                       service.ServiceSocketPath(), [&](uint32_t selector, int) {
                                         return failStatusQuery &&
                                                        selector == OID_GEN_MEDIA_CONNECT_STATUS
                                                    ? zvtest::Hostility::kTruncated
                                                    : zvtest::Hostility::kPass;
                                       });
  CreateObjects();
  Tick();
  ASSERT_EQ(Selectors(Tick()).size(), 2u) << "steady state";

  failStatusQuery = true;
  // A failed status query while sessions still open leads to a full re-initialisation: network
  // types, scan and desired rates once each, plus the version reads, with the survey filled and
  // its timer running again.
  const auto selectors = Selectors(Tick());
  EXPECT_EQ(G_bDeviceExist, 1);
  EXPECT_EQ(std::count(selectors.begin(), selectors.end(), OID_802_11_NETWORK_TYPES_SUPPORTED), 1);
  EXPECT_EQ(std::count(selectors.begin(), selectors.end(), Set(OID_802_11_BSSID_LIST_SCAN)), 1);
  EXPECT_EQ(std::count(selectors.begin(), selectors.end(), Set(OID_802_11_DESIRED_RATES)), 1);
  EXPECT_GT(std::count(selectors.begin(), selectors.end(), ZX_OID_VERSION_INFO), 0);
  EXPECT_GT(survey().tableData().rowCount(), 0);
  EXPECT_TRUE(SurveyTimerRunning());
}

// The low byte of the re-apply request says whether there is one; READY must be exactly 1.
TEST_F(SupervisionTest, requestIsItsLowByteButReadyIsExactlyOne) {
  std::mutex mutex;
  uint32_t request = 0;
  std::vector<uint32_t> readyAnswers;
  int readyPolls = 0;
  // Packs a value into a four-byte answer in host byte order, with status 0.
  auto word = [](uint32_t value) {
    std::vector<uint8_t> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return zvtest::FakeDriverService::Answer{0, bytes};
  };
  // Answers everything itself (zeros) from in front of trelvaned.
  zvtest::FakeDriverService driver(
      service.Environment().RegistryDir(), "Trelvane-1",
      zvtest::FakeDriverService::Behaviour::kServe,
      [&](uint32_t selector, const std::vector<uint8_t>&, uint32_t capacity) {
        std::lock_guard lock(mutex);
        // std::exchange hands out the pending request once and then resets it to 0, so each case's
        // request is seen by exactly one tick.
        if (selector == ZX_OID_802_11_QUERY_REAPPLY_REQUEST) return word(std::exchange(request, 0));
        if (selector == ZX_OID_802_11_QUERY_REAPPLY_READY) {
          // The READY answers are given in turn; once the case's list is used up the answer is
          // exactly 1.
          const uint32_t answer =
              readyPolls < static_cast<int>(readyAnswers.size()) ? readyAnswers[readyPolls] : 1;
          ++readyPolls;
          return word(answer);
        }
        // Every other selector gets zeros of the requested capacity.
        return zvtest::FakeDriverService::Answer{0, std::vector<uint8_t>(capacity)};
      });
  StoreActiveProfile();
  CreateObjects();
  controller().setReapplyReadyWaitLimits(
      {std::chrono::milliseconds(5), std::chrono::milliseconds(3000)});
  // This first direct call initialises and applies the stored profile; its task is cleared before
  // the cases run.
  controller().OnTimer();
  ProfileDataQueue.clear();

  struct Case {
    uint32_t request;
    std::vector<uint32_t> ready;
    int polls;
    std::size_t queued;
  };
  // 0x0101 has low byte 1, so it is a request, and its READY answers 0x0101 are not exactly 1, so
  // polling goes on until the third answer; 0x0201 takes two polls the same way; 0x0100 (low byte
  // 0) and 0x0002 (low byte 2) are no request, with no poll and nothing queued.
  const Case cases[] = {
      {0x0101, {0x0101, 0x0101, 1}, 3, 1},  // request; READY only at exactly 1
      {0x0201, {0x0100, 1}, 2, 1},
      {0x0100, {}, 0, 0},  // low byte 0: no request
      {0x0002, {}, 0, 0},
  };
  for (const Case& c : cases) {
    {
      std::lock_guard lock(mutex);
      request = c.request;
      readyAnswers = c.ready;
      readyPolls = 0;
    }
    // OnTimer is called directly and returns once the tick is done, so the counters can be read
    // straight after under the lock.
    controller().OnTimer();
    std::lock_guard lock(mutex);
    EXPECT_EQ(readyPolls, c.polls) << std::hex << c.request;
    EXPECT_EQ(ProfileDataQueue.size(), c.queued) << std::hex << c.request;
    ProfileDataQueue.clear();
  }
}

// A restart with the activated profile "Cafe" stored: the window re-applies it at once and
// the check mark comes up, but Cafe's Last Connected time is noted only once the driver
// reports Cafe's network associated. Out of range, the join ends in "network not found"
// and the time noted at the last real connection stays.
TEST_F(SupervisionTest, lastConnectedIsNotedOnlyWhenTheDriverReportsTheProfilesNetwork) {
  // A record made a day ago counts as noted only if it is replaced by one newer than that time
  // plus 60 s, so only a fresh connection passes.
  const QDateTime earlier = QDateTime::currentDateTime().addDays(-1);
  const struct {
    const char* label;
    const char* ssid;
    bool inRange;
  } cases[] = {
      {"Cafe's network in range", "ZvOpenCafe", true},
      {"Cafe's network out of range", "ZvCafeOutOfRange", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const ProfileEntry cafe = testsupport::StoredProfile({{key::kProfileName, "Cafe"},
                                                          {key::kSsid, c.ssid},
                                                          {key::kActiveProfileFlag, "YES"},
                                                          {key::kSelected, "0"}});
    {
      platform::UserDefaults defaults;
      defaults.SetObject(profiles::kProfilesDefaultsKey, platform::PlistArray{cafe});
      defaults.SetObject(profiles::kProfileSettingDefaultsKey, platform::PlistArray{cafe});
      ASSERT_TRUE(defaults.Synchronize());
    }
    // The old time is recorded before the window starts, so any newer time must come from this
    // run.
    profiles::LastConnectedStore().Record("Cafe", earlier);
    CreateObjects();

    // The window runs on its own timers: supervision, survey, link status and profiles.
    const auto noted = [&] {
      const auto when = profiles::LastConnectedStore().When("Cafe");
      return when && *when > earlier.addSecs(60);
    };
    if (c.inRange) {
      EXPECT_TRUE(zvtest::RunEventLoopUntil(noted, 15000));
    } else {
      // The loop runs for a fixed 8 s, since nothing arrives to end it sooner.
      zvtest::RunEventLoopFor(8000);  // re-apply, the failed join and several ticks
      EXPECT_FALSE(noted());
      // Item 0 is Cafe, the only stored profile; it stays the activated one even though the join
      // failed.
      EXPECT_EQ(objects->outlets().ProfilePage->CurrentSelectedItem(), 0)
          << "Cafe stays the activated profile";
    }
    // Each case builds its own window, so the objects, queue and globals are cleared between cases
    // just as TearDown clears them.
    objects.reset();
    ProfileDataQueue.clear();
    ResetGlobalState();
  }
}

}  // namespace
