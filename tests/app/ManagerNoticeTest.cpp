// SPDX-License-Identifier: GPL-3.0-or-later
// The status bar's word on settings that NetworkManager keeps to itself: asked only after a
// radio setting's set failed, once per run, after the failing series, and shown only when
// the driver names NetworkManager.
#include <cstring>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "app/ManagerNotice.h"
#include "driver/FakeDriverService.h"
#include "driver/OidCatalogue.h"
#include "driver/ZX7100Access.h"
#include "platform/ServiceWire.h"
#include "platform/qt/StatusTexts.h"
#include "support/EventLoop.h"
#include "support/PrivateEnvironment.h"
#include "support/RecordingAlertPanel.h"

namespace {

// Stands in for both callbacks: counts each question to the manager, answers with the fixed value,
// and keeps every text shown. The lambdas capture this, so the recorder must outlive the notice.
struct Recorder {
  explicit Recorder(std::optional<uint32_t> managerAnswer) : answer(managerAnswer) {}

  std::optional<uint32_t> answer;
  int asked = 0;
  std::vector<QString> shown;

  ManagerNotice::AskManager Ask() {
    return [this] {
      ++asked;
      return answer;
    };
  }
  ManagerNotice::Show Show() {
    return [this](const QString& text) { shown.push_back(text); };
  }
};

TEST(ManagerNotice, asksOnceAfterTheFailedSeriesAndOnlyForRadioSettings) {
  Recorder recorder(kManagerNetworkManager);
  ManagerNotice notice(recorder.Ask(), recorder.Show());

  // Failures of requests that are not radio settings ask nothing.
  for (uint32_t oid : {OID_802_11_SSID, OID_802_11_AUTHENTICATION_MODE, ZX_OID_802_11_RADIO,
                       ZX_OID_802_11_PHY_MODE}) {
    // None of these four selectors counts as a radio setting, so even after the event loop runs
    // nothing is asked.
    notice.NoteSetFailed(oid);
  }
  zvtest::RunEventLoopFor(20);
  EXPECT_EQ(recorder.asked, 0);

  // A series in which several settings fail: nothing is asked inside it.
  notice.NoteSetFailed(ZX_OID_802_11_PREAMBLE);
  notice.NoteSetFailed(OID_802_11_RTS_THRESHOLD);
  notice.NoteSetFailed(ZX_OID_802_11_TX_POWER_PERCENT);
  // The question is deferred: failures reported one after another ask nothing until the event loop
  // runs.
  EXPECT_EQ(recorder.asked, 0);
  zvtest::RunEventLoopFor(20);
  // After the loop runs, the three failures in the series have produced exactly one question and
  // one text.
  EXPECT_EQ(recorder.asked, 1);
  ASSERT_EQ(recorder.shown.size(), 1u);
  EXPECT_EQ(recorder.shown[0], platform::status::SettingsNotAvailableUnderNetworkManager());

  // Once per run.
  notice.NoteSetFailed(OID_802_11_DESIRED_RATES);
  zvtest::RunEventLoopFor(20);
  EXPECT_EQ(recorder.asked, 1);
  EXPECT_EQ(recorder.shown.size(), 1u);
}

TEST(ManagerNotice, onlyNetworkManagerIsToldAndAnUnknownQuestionLeavesTheBarAlone) {
  struct Case {
    std::optional<uint32_t> answer;
    bool shown;
  };
  // The four answers are a failed question (nullopt), the driver, wpa_supplicant and
  // NetworkManager; only the last one shows text.
  for (const Case c : {Case{std::nullopt, false}, Case{kManagerDriver, false},
                       Case{kManagerWpaSupplicant, false}, Case{kManagerNetworkManager, true}}) {
    Recorder recorder(c.answer);
    ManagerNotice notice(recorder.Ask(), recorder.Show());
    notice.NoteSetFailed(ZX_OID_802_11_STA_CONFIG);
    zvtest::RunEventLoopFor(20);
    EXPECT_EQ(recorder.asked, 1);
    // The streamed value names the failing case, with 99 standing for the nullopt answer.
    EXPECT_EQ(!recorder.shown.empty(), c.shown) << c.answer.value_or(99);
    // Never asked again, whatever the answer was.
    notice.NoteSetFailed(OID_802_11_POWER_MODE);
    zvtest::RunEventLoopFor(20);
    EXPECT_EQ(recorder.asked, 1);
  }
}

// Through ZX7100Access, against a driver that refuses the transmit power and answers the
// manager question with `manager` (nullopt: "unsupported").
std::vector<QString> ShownAfterAFailedTransmitPower(std::optional<uint32_t> manager,
                                                    std::vector<uint32_t>* selectors) {
  // The fake driver fails every selector except the manager question, which it answers with four
  // bytes of the manager value in host order, or with the unsupported status when manager is
  // nullopt.
  zvtest::PrivateEnvironment environment;
  zvtest::FakeDriverService driver(
      environment.RegistryDir(), "Trelvane-0", zvtest::FakeDriverService::Behaviour::kServe,
      [manager](uint32_t selector, const std::vector<uint8_t>&, uint32_t) {
        if (selector == ZX_OID_802_11_MANAGER) {
          if (!manager) return zvtest::FakeDriverService::Answer{wire::kStatusUnsupported, {}};
          std::vector<uint8_t> bytes(4);
          std::memcpy(bytes.data(), &*manager, 4);
          return zvtest::FakeDriverService::Answer{0, bytes};
        }
        return zvtest::FakeDriverService::Answer{wire::kStatusGeneralError, {}};
      });
  zvtest::RecordingAlertPanel alerts;
  ZX7100Access adapter(alerts);
  std::vector<QString> shown;
  ManagerNotice notice(ManagerNotice::AskThrough(adapter),
                       [&shown](const QString& text) { shown.push_back(text); });
  // This is the wiring under test: the adapter reports each failed set to the notice.
  adapter.SetSetFailureReport([&notice](uint32_t oid) { notice.NoteSetFailed(oid); });

  uint32_t percent = 50;
  uint32_t returned = 0;
  // Both sets fail with the general error, and each failure is reported to the notice.
  EXPECT_FALSE(
      adapter.OidSetInformation(ZX_OID_802_11_TX_POWER_PERCENT, &percent, 4, &returned, 0));
  EXPECT_FALSE(adapter.OidSetInformation(ZX_OID_802_11_PREAMBLE, &percent, 4, &returned, 0));
  // The calls made so far are counted, then the test waits, with a 2000 limit, for the deferred
  // manager question to reach the driver.
  const size_t seriesCalls = driver.Calls().size();
  zvtest::RunEventLoopUntil([&] { return driver.Calls().size() > seriesCalls; }, 2000);
  for (const auto& call : driver.Calls()) {
    // Only calls of kind "struct" are collected, so the expected list is made up of these calls.
    if (call.kind == "struct") selectors->push_back(call.selector);
  }
  return shown;
}

TEST(ManagerNotice, theDriverIsAskedAfterTheFailedSetsThroughItsConnection) {
  std::vector<uint32_t> selectors;
  const auto shown = ShownAfterAFailedTransmitPower(kManagerNetworkManager, &selectors);
  // The two sets carry OID_SET_FLAG and come first; the single manager question follows them.
  const std::vector<uint32_t> expected = {ZX_OID_802_11_TX_POWER_PERCENT | OID_SET_FLAG,
                                          ZX_OID_802_11_PREAMBLE | OID_SET_FLAG,
                                          ZX_OID_802_11_MANAGER};
  EXPECT_EQ(selectors, expected);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], platform::status::SettingsNotAvailableUnderNetworkManager());

  selectors.clear();
  // An unsupported answer shows nothing, though the manager question is still the last call sent.
  EXPECT_TRUE(ShownAfterAFailedTransmitPower(std::nullopt, &selectors).empty());
  EXPECT_EQ(selectors.back(), ZX_OID_802_11_MANAGER);
}

}  // namespace
