// SPDX-License-Identifier: GPL-3.0-or-later
// How long the window stops responding while its driver misbehaves. Runs the main window's
// objects (offscreen) against trelvaned with a hostile service in front of it, and a
// heartbeat timer every 20 ms on the main thread; prints how long the start-up took, the
// longest gap between heartbeats after it, how many gaps passed 1 s and 3.5 s, and how
// often the adapter's station configuration was read (a fixed number of times per start-up
// of the pages).
//
// A timer sees only what the main thread does between timer events. The window test
// window_stall_test measures the same cases as a window manager does, with pings from an
// X client of its own (ZV_STALL_OBSERVE_SECONDS=60 for a minute per case).
//
//   window_stall_probe silent|late|bent SECONDS
//     silent  every call's answer never comes
//     late    every answer (the open's and each call's) comes 2.8 s late
//     bent    every answer is cut short
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "../../tests/hostile/HostileDriverService.h"
#include "app/MainWindowObjects.h"
#include "driver/OidCatalogue.h"
#include "support/RecordingAlertPanel.h"
#include "support/TrelvanedFixture.h"

namespace {

struct Gaps {
  qint64 longestMs = 0;
  qint64 longestEndedAtMs = 0;
  int overOneSecond = 0;
  int overThreeAndAHalf = 0;

  void Add(qint64 gapMs, qint64 nowMs) {
    if (gapMs > longestMs) {
      longestMs = gapMs;
      longestEndedAtMs = nowMs;
    }
    if (gapMs > 1000) ++overOneSecond;
    if (gapMs > 3500) ++overThreeAndAHalf;
  }
};

zvtest::HostileDriverService::Plan PlanFor(const std::string& mode) {
  using zvtest::Hostility;
  const Hostility hostility = mode == "silent" ? Hostility::kSilent
                              : mode == "bent" ? Hostility::kTruncated
                                               : Hostility::kPass;
  return [hostility](uint32_t, int) { return hostility; };
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "silent") != 0 && std::strcmp(argv[1], "late") != 0 &&
                    std::strcmp(argv[1], "bent") != 0)) {
    std::fputs("usage: window_stall_probe silent|late|bent SECONDS\n", stderr);
    return 2;
  }
  const std::string mode = argv[1];
  const int seconds = std::atoi(argv[2]);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);

  zvtest::TrelvanedFixture service;
  if (!service.Start("", 0, /*withJournal=*/false)) {
    std::fprintf(stderr, "trelvaned: %s\n", service.LastError().c_str());
    return 1;
  }
  zvtest::HostileDriverService hostile(service.Environment().RegistryDir(), "Trelvane-1",
                                       service.ServiceSocketPath(), PlanFor(mode));
  if (mode == "late") hostile.SetLatePerPart(std::chrono::milliseconds(2800));

  QElapsedTimer clock;
  clock.start();
  Gaps gaps;
  qint64 lastBeat = 0;
  QTimer heartbeat;
  heartbeat.setTimerType(Qt::PreciseTimer);
  QObject::connect(&heartbeat, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    gaps.Add(now - lastBeat, now);
    lastBeat = now;
  });

  zvtest::RecordingAlertPanel alerts;
  MainWindowObjects::Options options;
  options.alerts = &alerts;
  // The window's own start-up talks to the driver too; it is reported apart.
  MainWindowObjects objects(options);
  objects.Show();
  const qint64 startUpMs = clock.elapsed();
  lastBeat = startUpMs;
  heartbeat.start(20);
  QTimer::singleShot(seconds * 1000, &application, &QApplication::quit);
  application.exec();

  const auto selectors = hostile.Selectors();
  const auto configReads = std::count(selectors.begin(), selectors.end(), ZX_OID_802_11_STA_CONFIG);
  std::printf(
      "%-6s %4d s: window start-up %5.2f s; then longest gap %6.2f s (ended at %6.1f s), "
      "gaps > 1 s: %3d, gaps > 3.5 s: %3d; station-configuration reads: %ld\n",
      mode.c_str(), seconds, static_cast<double>(startUpMs) / 1000.0,
      static_cast<double>(gaps.longestMs) / 1000.0,
      static_cast<double>(gaps.longestEndedAtMs) / 1000.0, gaps.overOneSecond,
      gaps.overThreeAndAHalf, static_cast<long>(configReads));
  return 0;
}
