// SPDX-License-Identifier: GPL-3.0-or-later
// ZX7100Access and the main window's objects against a driver service that lies: every
// answer it bends must give NO without touching the caller's buffer (AddressSanitizer
// watches for reads and writes outside it), a lying scan list shows only the entries that
// really lie inside it, and the window keeps running: its timers go on and the pages show
// what the honest answers carry.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QMainWindow>
#include <QTabWidget>

#include "HostileDriverService.h"
#include "app/MainWindowObjects.h"
#include "app/ZvConfig7100Controller.h"
#include "driver/OidCatalogue.h"
#include "driver/RequestTimeoutLatch.h"
#include "driver/ScanList.h"
#include "driver/ZX7100Access.h"
#include "driver/state/GlobalState.h"
#include "engine/TaskQueue.h"
#include "platform/qt/ConnectionEvents.h"
#include "platform/qt/RunLoopTimer.h"
#include "platform/qt/StatusTexts.h"
#include "support/EventLoop.h"
#include "support/RecordingAlertPanel.h"
#include "support/TrelvanedFixture.h"
#include "survey/AccessPointTableModel.h"
#include "survey/SiteSurveyPageController.h"

namespace {

using zvtest::Hostility;

constexpr std::chrono::milliseconds kShortTimeout{300};

class HostileDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobalState();
    ASSERT_TRUE(service.Start()) << service.LastError();
  }
  void TearDown() override {
    hostile.reset();
    ProfileDataQueue.clear();
    ResetGlobalState();
  }

  // Puts the lying service in front of trelvaned; the utility finds it as the last unit.
  void Interpose(zvtest::HostileDriverService::Plan plan) {
    hostile = std::make_unique<zvtest::HostileDriverService>(
        service.Environment().RegistryDir(), "Trelvane-1", service.ServiceSocketPath(),
        std::move(plan));
  }

  static zvtest::HostileDriverService::Plan Always(Hostility hostility) {
    return [hostility](uint32_t, int) { return hostility; };
  }

  zvtest::TrelvanedFixture service;
  zvtest::RecordingAlertPanel alerts;
  std::unique_ptr<zvtest::HostileDriverService> hostile;
};

TEST_F(HostileDriverTest, BentAnswersGiveNoAndLeaveTheBufferAlone) {
  // Sets fail too: an answer that is not whole leaves the status in doubt.
  const Hostility cases[] = {Hostility::kPass, Hostility::kTruncated, Hostility::kOversized,
                             Hostility::kSilent, Hostility::kDropMidReply};
  ZX7100Access adapter(alerts, kShortTimeout);
  for (Hostility hostility : cases) {
    SCOPED_TRACE(static_cast<int>(hostility));
    const bool honest = hostility == Hostility::kPass;
    Interpose(Always(hostility));

    // Exactly as large as the answer, on the heap, so that any byte written past it shows.
    std::vector<uint8_t> status(sizeof(ZX_802_11_LINK_STATUS), 0x5A);
    uint32_t returned = 777;
    EXPECT_EQ(adapter.OidQueryInformation(ZX_OID_802_11_QUERY_LINK_STATUS, status.data(),
                                          static_cast<uint32_t>(status.size()), &returned),
              honest);
    if (!honest) {
      EXPECT_EQ(returned, 777u);
      EXPECT_TRUE(std::all_of(status.begin(), status.end(), [](uint8_t b) { return b == 0x5A; }));
    }

    uint32_t power = 50;
    EXPECT_EQ(adapter.OidSetInformation(ZX_OID_802_11_TX_POWER_PERCENT, &power, sizeof(power),
                                        nullptr, 0),
              honest);
    hostile.reset();
  }
  EXPECT_TRUE(alerts.alerts.empty());
}

TEST_F(HostileDriverTest, LyingScanListShowsOnlyTheEntriesInsideIt) {
  ZX7100Access adapter(alerts, kShortTimeout);
  auto scanAndCount = [&] {
    uint32_t none = 0;
    EXPECT_TRUE(
        adapter.OidSetInformation(OID_802_11_BSSID_LIST_SCAN, &none, sizeof(none), nullptr, 0));
    adapter.QueryBssidList();
    size_t entries = 0;
    for (const ScanEntry& entry : ScanListView::OfGlobalList()) {
      EXPECT_LE(entry.Offset() + entry.Length(), kBssidListBufferSize);
      EXPECT_FALSE(entry.SsidText().empty() && entry.Fixed().Ssid.SsidLength > 0);
      ++entries;
    }
    return entries;
  };

  Interpose(Always(Hostility::kPass));
  const size_t honest = scanAndCount();
  ASSERT_GE(honest, 3u);

  // Every block claims a thousand entries and its second entry runs off the end: each
  // block still gives its first entry, and nothing from beyond the lie.
  hostile->SetPlan(Always(Hostility::kLyingScanList));
  const size_t lied = scanAndCount();
  EXPECT_GE(lied, 1u);
  EXPECT_LT(lied, honest);
  EXPECT_GT(hostile->Played(Hostility::kLyingScanList), 0);
}

TEST_F(HostileDriverTest, WindowKeepsRunningAndShowsWhatItCan) {
  // Every second scan block lies about its entries; of the other answers every fifth is
  // bent, in turn truncated, oversized or dropped mid-reply; one reply never comes (it
  // costs one reply timeout).
  const Hostility bent[] = {Hostility::kTruncated, Hostility::kOversized, Hostility::kDropMidReply};
  Interpose([&bent, silenced = false](uint32_t selector, int call) mutable {
    if (selector == OID_802_11_BSSID_LIST || selector == ZX_OID_802_11_BSSID_LIST_NEXT) {
      return call % 2 == 0 ? Hostility::kLyingScanList : Hostility::kPass;
    }
    if (call >= 7 && !silenced) {
      silenced = true;
      return Hostility::kSilent;
    }
    if (call % 5 != 4) return Hostility::kPass;
    return bent[(call / 5) % std::size(bent)];
  });

  MainWindowObjects::Options options;
  options.alerts = &alerts;
  MainWindowObjects objects(options);
  objects.Show();
  QTabWidget* tabs = objects.outlets().TabView;
  SiteSurveyPageController& survey = *objects.outlets().SiteSurveyPage;
  ASSERT_NE(tabs, nullptr);

  auto supervisionQueries = [&] {
    const auto selectors = hostile->Selectors();
    return std::count(selectors.begin(), selectors.end(), OID_GEN_MEDIA_CONNECT_STATUS);
  };

  // The survey shows networks from the honest answers.
  EXPECT_TRUE(zvtest::RunEventLoopUntil([&] { return survey.tableData().rowCount() > 0; }, 12000));

  // Every page in turn, one tick each, while the bending goes on.
  for (int page = 0; page < tabs->count(); ++page) {
    tabs->setCurrentIndex(page);
    zvtest::RunEventLoopFor(2050);
  }

  // The supervision timer still ticks.
  const auto before = supervisionQueries();
  zvtest::RunEventLoopFor(4500);
  EXPECT_GE(supervisionQueries() - before, 2);
  EXPECT_TRUE(objects.window()->isVisible());

  for (Hostility played : bent) EXPECT_GT(hostile->Played(played), 0) << static_cast<int>(played);
  EXPECT_GT(hostile->Played(Hostility::kLyingScanList), 0);
  EXPECT_EQ(hostile->Played(Hostility::kSilent), 1);
}

TEST_F(HostileDriverTest, LateDriverFailsAtTheRequestsOneDeadlineAndTheTickStopsWaiting) {
  // Every answer 2.8 s late: each read alone would fit a 3-second bound, the whole request
  // does not.
  Interpose(Always(Hostility::kPass));
  hostile->SetLatePerPart(std::chrono::milliseconds(2800));
  RequestTimeoutLatch latch;
  ZX7100Access adapter(alerts);
  adapter.SetTimeoutLatch(&latch);

  uint32_t status = 0;
  uint32_t returned = 0;
  EXPECT_FALSE(adapter.OidQueryInformation(OID_GEN_MEDIA_CONNECT_STATUS, &status, 4, &returned));
  EXPECT_TRUE(latch.Tripped());
  EXPECT_FALSE(
      adapter.OidQueryInformation(ZX_OID_802_11_QUERY_REAPPLY_REQUEST, &status, 4, &returned));
  // Only the first request ever reached the service.
  const auto selectors = hostile->Selectors();
  EXPECT_LE(selectors.size(), 1u);
  EXPECT_EQ(std::count(selectors.begin(), selectors.end(), ZX_OID_802_11_QUERY_REAPPLY_REQUEST), 0);
}

TEST_F(HostileDriverTest, AfterATimeoutTheTicksWaitForTheProbeAndTheFirstAnswerStartsThePages) {
  // Every call goes unanswered until the service recovers.
  Interpose(Always(Hostility::kSilent));
  MainWindowObjects::Options options;
  options.alerts = &alerts;
  MainWindowObjects objects(options);
  ZvConfig7100Controller& controller = *objects.outlets().MainController;
  std::vector<QString> messages;
  QObject::connect(objects.context().Events, &platform::ConnectionEvents::statusMessage,
                   [&messages](const QString& text) { messages.push_back(text); });

  // A request runs out of time (at start-up or in the first tick); the ticks after it send
  // nothing and say why.
  controller.OnTimer();
  const size_t servedAfterTimeout = hostile->Selectors().size();
  for (int tick = 0; tick < 3; ++tick) controller.OnTimer();
  const auto selectors = hostile->Selectors();
  // Whatever reached the service since came from the probe, which asks one cheap query.
  EXPECT_TRUE(
      std::all_of(selectors.begin() + static_cast<long>(servedAfterTimeout), selectors.end(),
                  [](uint32_t selector) { return selector == OID_GEN_MEDIA_CONNECT_STATUS; }));
  EXPECT_FALSE(G_bDeviceExist);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), platform::status::ServiceNotAnswering());

  // The service answers again: once the probe has seen it, a tick starts the pages.
  hostile->SetPlan(Always(Hostility::kPass));
  EXPECT_TRUE(zvtest::RunEventLoopUntil([] { return G_bDeviceExist != 0; }, 30000));
  EXPECT_NE(std::find(messages.begin(), messages.end(), platform::status::AdapterFound()),
            messages.end());
}

TEST_F(HostileDriverTest, BentDriverIsStartedAgainOnlyAfterGrowingPauses) {
  // The supervision query is cut short; everything else is answered, so the service opens
  // and looks present.
  auto bentSupervision = [](uint32_t selector, int) {
    return selector == OID_GEN_MEDIA_CONNECT_STATUS ? Hostility::kTruncated : Hostility::kPass;
  };
  Interpose(bentSupervision);
  MainWindowObjects::Options options;
  options.alerts = &alerts;
  MainWindowObjects objects(options);
  ZvConfig7100Controller& controller = *objects.outlets().MainController;
  // Each start-up of the pages reads the station configuration the same number of times.
  auto configReads = [&] {
    const auto selectors = hostile->Selectors();
    return std::count(selectors.begin(), selectors.end(), ZX_OID_802_11_STA_CONFIG);
  };

  const auto before = configReads();
  for (int tick = 0; tick < 3; ++tick) controller.OnTimer();
  const auto perStartUp = configReads() - before;
  ASSERT_GT(perStartUp, 0) << "started once, then the pause holds";

  // A sound answer starts the pages at once and ends the pause ...
  hostile->SetPlan(Always(Hostility::kPass));
  controller.OnTimer();
  EXPECT_EQ(configReads() - before, 2 * perStartUp);
  EXPECT_TRUE(G_bDeviceExist);
  // ... so the next bent answer starts them once more at once, and then the pause holds.
  hostile->SetPlan(bentSupervision);
  controller.OnTimer();
  controller.OnTimer();
  EXPECT_EQ(configReads() - before, 3 * perStartUp);
}

TEST_F(HostileDriverTest, UntrustedRegistryIsToldOnceInTheStatusBar) {
  MainWindowObjects::Options options;
  options.alerts = &alerts;
  MainWindowObjects objects(options);
  std::vector<QString> messages;
  QObject::connect(objects.context().Events, &platform::ConnectionEvents::statusMessage,
                   [&messages](const QString& text) { messages.push_back(text); });

  const std::string registry = service.Environment().RegistryDir();
  ASSERT_EQ(::chmod(registry.c_str(), 0777), 0);
  objects.outlets().MainController->OnTimer();
  objects.outlets().MainController->OnTimer();
  ::chmod(registry.c_str(), 0700);

  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].contains("can be written by other users")) << messages[0].toStdString();
  EXPECT_FALSE(G_bDeviceExist);
}

}  // namespace
