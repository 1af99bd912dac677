// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ZvConfig7100Controller.h"

#include <cstdint>
#include <cstdio>

#include <QTabWidget>

#include "driver/OidCatalogue.h"
#include "driver/ZX7100Access.h"
#include "driver/state/GlobalState.h"
#include "platform/qt/ConnectionEvents.h"
#include "platform/qt/RunLoopTimer.h"
#include "profiles/ProfilePageController.h"
#include "settings/AboutPageController.h"
#include "settings/AdvancePageController.h"
#include "survey/SiteSurveyPageController.h"

ZvConfig7100Controller::ZvConfig7100Controller(AppContext& context, QObject* parent)
    : QObject(parent),
      context_(context),
      answerProbe_(context.Adapter.ReplyTimeout()),
      // From the first request that runs out of time on, every request fails at once until
      // the probe sees the service answer and a tick opens the latch again.
      timeoutLatch_([this] { answerProbe_.Start(); }),
      deviceStatus_(context.Events) {
  context_.Adapter.SetTimeoutLatch(&timeoutLatch_);
  context_.Adapter.SetDistrustReport([this](const std::string& why) { ShowDistrust(why); });
}

ZvConfig7100Controller::~ZvConfig7100Controller() {
  // The driver access outlives the controller.
  context_.Adapter.SetTimeoutLatch(nullptr);
  context_.Adapter.SetDistrustReport({});
}

void ZvConfig7100Controller::ShowDistrust(const std::string& why) {
  distrusted_ = true;
  if (context_.Events != nullptr) {
    emit context_.Events->statusMessage(QString::fromStdString(why));
  } else {
    std::fprintf(stderr, "%s\n", why.c_str());
  }
}

void ZvConfig7100Controller::awakeFromNib() {
  if (__DEBUG__) std::fputs("#### ZvConfig7100Controller - awakeFromNib ####\n", stderr);
  if (outlets_.TabView != nullptr) outlets_.TabView->setCurrentIndex(kInitialTabIndex);
  if (timer_ == nullptr)
    timer_ = new platform::RunLoopTimer(
        kSupervisionIntervalSeconds, [this] { OnTimer(); }, this);
  timer_->Start();
}

bool ZvConfig7100Controller::DriverServiceAnswers() {
  if (!timeoutLatch_.Tripped()) return true;
  if (!answerProbe_.Answered()) return false;
  timeoutLatch_.Reset();
  return true;
}

void ZvConfig7100Controller::WaitForTheServiceToAnswer() {
  outlets_.SiteSurveyPage->ClearAPList();
  outlets_.SiteSurveyPage->StopSiteSurveyTimer();
  // The pages start again with the service's first answer.
  G_bDeviceExist = 0;
  deviceStatus_.Report(DeviceStatusReporter::State::NotAnswering);
}

void ZvConfig7100Controller::OnTimer() {
  if (G_bDialogRunning) return;
  if (!DriverServiceAnswers()) {
    WaitForTheServiceToAnswer();
    return;
  }
  ZX7100Access& adapter = context_.Adapter;

  // Only whether the request succeeds matters: it tells whether the adapter answers.
  uint32_t connectStatus = 0;
  uint32_t returned = 0;
  const bool reachable = adapter.OidQueryInformation(OID_GEN_MEDIA_CONNECT_STATUS, &connectStatus,
                                                     sizeof connectStatus, &returned);

  uint32_t reapplyRequest = 0;
  adapter.OidQueryInformation(ZX_OID_802_11_QUERY_REAPPLY_REQUEST, &reapplyRequest,
                              sizeof reapplyRequest, &returned);
  if ((reapplyRequest & 0xFF) == 1) HonourReapplyRequest();
  // A service that ran out of time now is not "no adapter": it is there and does not answer.
  if (timeoutLatch_.Tripped()) {
    WaitForTheServiceToAnswer();
    return;
  }

  using State = DeviceStatusReporter::State;
  if (reachable) {
    reinitialisationBackoff_.Reset();
    distrusted_ = false;
  }
  if (G_bDeviceExist && reachable) {
    if (!G_bRadio) outlets_.SiteSurveyPage->ClearAPList();
    deviceStatus_.Report(G_bRadio ? State::Ready : State::RadioOff);
    return;
  }

  if (!reachable) outlets_.SiteSurveyPage->ClearAPList();
  G_bDeviceExist = IsDeviceDriverExist() ? 1 : 0;
  if (!G_bDeviceExist) {
    outlets_.SiteSurveyPage->StopSiteSurveyTimer();
    deviceStatus_.Report(distrusted_ ? State::Untrusted : State::NoAdapter);
    return;
  }
  // A driver that opens but answers bent is not started again on every tick, only after
  // growing pauses. Until the pages have been started again it does not count as present,
  // so that its first sound answer starts them.
  if (!reinitialisationBackoff_.Due(ReinitialisationBackoff::Clock::now())) {
    G_bDeviceExist = 0;
    return;
  }
  deviceStatus_.Report(State::Ready);
  ReinitialisePages();
  if (!reachable) reinitialisationBackoff_.Ran(ReinitialisationBackoff::Clock::now());
}

void ZvConfig7100Controller::HonourReapplyRequest() {
  if (!WaitForReapplyReady(context_.Adapter, readyLimits_)) {
    if (__DEBUG__)
      std::fputs("!!!! ZvConfig7100Controller - reapply ready wait gave up !!!!\n", stderr);
    return;
  }
  outlets_.ProfilePage->CheckProfileSettingForConnect();
}

void ZvConfig7100Controller::ReinitialisePages() {
  context_.Adapter.InitCard();
  outlets_.SiteSurveyPage->RefreshAPList();
  outlets_.SiteSurveyPage->StartSiteSurveyTimer();
  outlets_.ProfilePage->RefreshProfileList();
  outlets_.ProfilePage->CheckProfileSettingForConnect();
  outlets_.AdvancePage->RadioStatus();
  outlets_.AdvancePage->OnApply();
  outlets_.AboutPage->GetAllInformation();
}

bool ZvConfig7100Controller::IsDeviceDriverExist() {
  ZX7100Access& adapter = context_.Adapter;
  if (adapter.SearchDevice() && adapter.OpenConnectToDevice()) {
    adapter.CloseConnectToDevice();
    return true;
  }
  adapter.CloseConnectToDevice();
  return false;
}
