// SPDX-License-Identifier: GPL-3.0-or-later
// The window against a sick driver service, as a window manager sees it: a separate X client
// pings the window every 250 ms (_NET_WM_PING) and times the answers. A silent service, one
// that sends each answer 2.8 s late, and one that cuts every answer short each cost the
// window at most one deadline, start-up included; after that the window answers every ping
// in time. With a healthy service the requests go out in the same series as ever.
//
// And the scan wait: a tray action and a D-Bus call that arrive while it runs wait until it
// is over, so no request comes between the scan request and the list fetch.
//
// Each case observes the window for 15 s; ZV_STALL_OBSERVE_SECONDS sets another length
// (60 s shows the window over many probe pauses).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QMainWindow>
#include <QMenu>
#include <QObject>
#include <QTest>

#include "../hostile/HostileDriverService.h"
#include "WindowManagerPinger.h"
#include "app/ConnectionNotifier.h"
#include "app/MainWindowObjects.h"
#include "app/StatusBarPresenter.h"
#include "app/TrayController.h"
#include "driver/OidCatalogue.h"
#include "driver/state/GlobalState.h"
#include "engine/TaskQueue.h"
#include "platform/qt/ConnectionEvents.h"
#include "platform/qt/DesktopNotifier.h"
#include "platform/qt/StatusTexts.h"
#include "support/EventLoop.h"
#include "support/RecordingAlertPanel.h"
#include "support/TrelvanedFixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using zvtest::Hostility;

constexpr milliseconds kPingInterval{250};
constexpr milliseconds kOneDeadline{3500};
constexpr milliseconds kLongestLaterGap{500};

uint32_t Set(uint32_t oid) {
  return oid | OID_SET_FLAG;
}

int ObserveSeconds() {
  const int seconds = qEnvironmentVariableIntValue("ZV_STALL_OBSERVE_SECONDS");
  return seconds > 0 ? seconds : 15;
}

std::string SelectorList(const std::vector<uint32_t>& selectors) {
  std::string text;
  for (uint32_t selector : selectors) {
    char item[16];
    std::snprintf(item, sizeof item, "0x%08X ", selector);
    text += item;
  }
  return text;
}

class WindowAgainstServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobalState();
    ProfileDataQueue.clear();
    ASSERT_TRUE(service.Start()) << service.LastError();
  }
  void TearDown() override {
    objects.reset();
    hostile.reset();
    ProfileDataQueue.clear();
    ResetGlobalState();
  }

  // Puts a service in front of trelvaned that treats every call as `hostility`, each
  // answer `late` after its request; the window finds it as the last unit.
  void Interpose(Hostility hostility, milliseconds late = milliseconds(0)) {
    hostile = std::make_unique<zvtest::HostileDriverService>(
        service.Environment().RegistryDir(), "Trelvane-1", service.ServiceSocketPath(),
        [hostility](uint32_t, int) { return hostility; });
    hostile->SetLatePerPart(late);
  }

  void OpenWindow() {
    MainWindowObjects::Options options;
    options.alerts = &alerts;
    objects = std::make_unique<MainWindowObjects>(options);
    objects->Show();
  }

  // Opens the window and pings it for `seconds`, from before the window objects exist.
  zvtest::AnswerGaps PingTheWindowFor(int seconds) {
    zvtest::WindowManagerPinger pinger;
    EXPECT_TRUE(pinger.Connected());
    const Clock::time_point start = Clock::now();
    OpenWindow();
    pinger.Start(static_cast<uint32_t>(objects->window()->winId()), kPingInterval);
    zvtest::RunEventLoopFor(seconds * 1000);
    const Clock::time_point end = Clock::now();
    return zvtest::MeasureGaps(start, pinger.Stop(), end);
  }

  zvtest::TrelvanedFixture service;
  zvtest::RecordingAlertPanel alerts;
  std::unique_ptr<zvtest::HostileDriverService> hostile;
  std::unique_ptr<MainWindowObjects> objects;
};

// The first supervision tick against trelvaned's built-in neighbourhood: it finds the
// adapter and starts every page, scan included.
std::vector<uint32_t> FirstTickSeries() {
  return {
      OID_GEN_MEDIA_CONNECT_STATUS,
      ZX_OID_802_11_QUERY_REAPPLY_REQUEST,
      ZX_OID_802_11_STA_CONFIG,
      OID_802_11_NETWORK_TYPES_SUPPORTED,
      Set(OID_802_11_BSSID_LIST_SCAN),
      OID_802_11_BSSID_LIST,
      ZX_OID_802_11_BSSID_LIST_NEXT,
      ZX_OID_802_11_PHY_MODE,
      ZX_OID_802_11_STA_CONFIG,
      Set(OID_802_11_DESIRED_RATES),
      ZX_OID_VERSION_INFO,
      OID_802_3_CURRENT_ADDRESS,
  };
}

TEST_F(WindowAgainstServiceTest, SickServicesCostAtMostOneDeadlineThenEveryPingIsAnswered) {
  struct Case {
    const char* name;
    Hostility hostility;
    milliseconds late;
  };
  const Case cases[] = {
      {"healthy", Hostility::kPass, milliseconds(0)},
      {"silent", Hostility::kSilent, milliseconds(0)},
      {"late", Hostility::kPass, milliseconds(2800)},
      {"bent", Hostility::kTruncated, milliseconds(0)},
  };
  const int seconds = ObserveSeconds();
  milliseconds healthyFirstAnswer{0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetGlobalState();
    Interpose(c.hostility, c.late);
    const zvtest::AnswerGaps gaps = PingTheWindowFor(seconds);
    std::printf("%-7s %d s: first answer after %5.2f s, then longest gap %5.2f s (%zu answers)\n",
                c.name, seconds, gaps.first.count() / 1000.0,
                gaps.longestAfterFirst.count() / 1000.0, gaps.answers);
    ASSERT_GT(gaps.answers, 0u);
    if (c.hostility == Hostility::kPass && c.late == milliseconds(0)) {
      // The scan wait holds the window for 2 s on purpose; what matters here is the series.
      healthyFirstAnswer = gaps.first;
      const std::vector<uint32_t> served = hostile->Selectors();
      const auto tick = std::find(served.begin(), served.end(), OID_GEN_MEDIA_CONNECT_STATUS);
      const std::vector<uint32_t> expected = FirstTickSeries();
      ASSERT_GE(served.end() - tick, static_cast<long>(expected.size())) << SelectorList(served);
      EXPECT_TRUE(std::equal(expected.begin(), expected.end(), tick))
          << "served: " << SelectorList(served);
    } else {
      // What the sick service adds to the start-up is at most one deadline.
      EXPECT_LE(gaps.first - healthyFirstAnswer, kOneDeadline);
      EXPECT_LE(gaps.longestAfterFirst, kLongestLaterGap);
      if (c.hostility != Hostility::kTruncated) {
        EXPECT_EQ(objects->statusBar().Text(), platform::status::ServiceNotAnswering());
      }
    }
    objects.reset();
    hostile.reset();
  }
}

// What the test offers on the session bus: a call that rescans through the tray menu.
class BusActions : public QObject {
  Q_OBJECT
 public:
  explicit BusActions(QAction* rescan) : rescan_(rescan) {}
  int calls = 0;

 public slots:
  void Rescan() {
    ++calls;
    rescan_->trigger();
  }

 private:
  QAction* rescan_;
};

TEST_F(WindowAgainstServiceTest, TrayActionAndBusCallDuringTheScanWaitWaitForTheListFetch) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) GTEST_SKIP() << "no session bus (run under dbus-run-session)";
  Interpose(Hostility::kPass);
  OpenWindow();
  platform::DesktopNotifier notifier;
  ConnectionNotifier notifications(objects->events(), notifier);
  TrayController tray(objects->outlets(), notifications, {[] { return false; }, [] {}}, nullptr);
  QAction* radio = tray.menu().findChild<QAction*>("TrayRadio");
  QAction* rescan = tray.menu().findChild<QAction*>("TrayRescan");
  ASSERT_TRUE(radio && rescan);
  BusActions actions(rescan);
  ASSERT_TRUE(bus.registerObject("/zvtest", &actions, QDBusConnection::ExportAllSlots));
  QDBusConnection caller = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "caller");
  ASSERT_TRUE(caller.isConnected());

  // At the first scan wait: the tray's Radio arrives as a posted call, as QtDBus delivers
  // tray-menu clicks, and a D-Bus call comes from another connection through the bus.
  bool waiting = false;
  size_t servedAtWaitStart = 0;
  Clock::time_point callSent{};
  Clock::time_point waitEnded{};
  std::thread callerThread;
  QObject::connect(
      &objects->events(), &platform::ConnectionEvents::statusMessage, [&](const QString& text) {
        if (text == platform::status::Scanning() && !callerThread.joinable()) {
          waiting = true;
          servedAtWaitStart = hostile->Selectors().size();
          QMetaObject::invokeMethod(radio, &QAction::trigger, Qt::QueuedConnection);
          callerThread = std::thread([&] {
            callSent = Clock::now();
            caller.call(QDBusMessage::createMethodCall(bus.baseService(), "/zvtest", "", "Rescan"),
                        QDBus::Block, 10000);
          });
        } else if (text.isEmpty() && waiting) {
          waiting = false;
          waitEnded = Clock::now();
        }
      });

  const bool ran = zvtest::RunEventLoopUntil([&] { return actions.calls == 1; }, 15000);
  if (callerThread.joinable()) callerThread.join();
  ASSERT_TRUE(ran) << "the D-Bus call was delivered after the wait";
  zvtest::RunEventLoopFor(500);
  bus.unregisterObject("/zvtest");
  QDBusConnection::disconnectFromBus("caller");

  // The call went out early in the wait, so it was waiting in the queue when the wait ended.
  EXPECT_LT(callSent + milliseconds(1000), waitEnded);
  const std::vector<uint32_t> served = hostile->Selectors();
  ASSERT_GT(servedAtWaitStart, 0u);
  ASSERT_GT(served.size(), servedAtWaitStart);
  EXPECT_EQ(served[servedAtWaitStart - 1], Set(OID_802_11_BSSID_LIST_SCAN));
  EXPECT_EQ(served[servedAtWaitStart], OID_802_11_BSSID_LIST)
      << "the list fetch comes first after the wait: " << SelectorList(served);
  // Both actions ran afterwards: the radio was set and the D-Bus rescan asked for a scan.
  const auto afterWait = served.begin() + static_cast<long>(servedAtWaitStart);
  EXPECT_NE(std::find(afterWait, served.end(), Set(ZX_OID_802_11_RADIO)), served.end());
  EXPECT_NE(std::find(afterWait, served.end(), Set(OID_802_11_BSSID_LIST_SCAN)), served.end());
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    std::fputs("window test: no X display (run it under xvfb-run); skipped\n", stderr);
    return 77;
  }
  qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

#include "WindowStallTest.moc"
