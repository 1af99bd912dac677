// SPDX-License-Identifier: GPL-3.0-or-later
// The main window controller: opens the window on the Site Survey page and runs the
// 2-second supervision tick that watches the adapter come and go.
//
// It also keeps the driver from freezing the window: it owns the timeout latch of the
// shared driver access. After one request runs out of time every later request fails at
// once, and a probe on a thread of its own asks the service until it answers again; the
// tick that first sees that answer opens the latch, and the window talks to the driver
// again from there. Meanwhile the status bar says that the driver service does not answer.
// It also backs off re-initialisation while the driver answers bent, and shows why a
// driver service was not trusted.
#pragma once

#include <string>

#include <QObject>

#include "app/DeviceStatusReporter.h"
#include "app/ReapplyReadyWait.h"
#include "app/ReinitialisationBackoff.h"
#include "driver/RequestTimeoutLatch.h"
#include "driver/ServiceAnswerProbe.h"
#include "pages/AppContext.h"

namespace platform {
class RunLoopTimer;
}

class ZvConfig7100Controller : public QObject {
  Q_OBJECT
 public:
  explicit ZvConfig7100Controller(AppContext& context, QObject* parent = nullptr);
  ~ZvConfig7100Controller() override;

  void setOutlets(const Outlets& outlets) { outlets_ = outlets; }
  // Selects the Site Survey page and starts the supervision timer.
  void awakeFromNib();

  // The supervision tick (every 2 seconds, for the life of the process).
  void OnTimer();
  // True when the driver's service can be found and opened.
  bool IsDeviceDriverExist();

  // Bounds of the wait for the driver after a re-apply request (tests shorten them).
  void setReapplyReadyWaitLimits(const ReapplyReadyWaitLimits& limits) { readyLimits_ = limits; }

  static constexpr int kInitialTabIndex = 2;
  static constexpr double kSupervisionIntervalSeconds = 2.0;

 private:
  // The driver asked for the active profile to be applied again: once it is ready, the
  // profile page queues the active profile.
  void HonourReapplyRequest();
  // Runs every page's start-up work after the adapter (re)appeared, in a fixed order.
  void ReinitialisePages();
  // True when requests may go to the driver: no request ran out of time, or the probe has
  // seen the service answer since (then the latch opens here).
  bool DriverServiceAnswers();
  // No request goes out while the service does not answer: the pages are emptied as for a
  // missing adapter, and the status bar says why.
  void WaitForTheServiceToAnswer();
  // The status bar when someone shows it, else standard error.
  void ShowDistrust(const std::string& why);

  AppContext& context_;
  Outlets outlets_;
  platform::RunLoopTimer* timer_ = nullptr;
  ReapplyReadyWaitLimits readyLimits_;
  ServiceAnswerProbe answerProbe_;
  RequestTimeoutLatch timeoutLatch_;
  ReinitialisationBackoff reinitialisationBackoff_;
  DeviceStatusReporter deviceStatus_;
  bool distrusted_ = false;  // a distrust reason stands in the status bar until a service answers
};
