// SPDX-License-Identifier: GPL-3.0-or-later
// How long a client of trelvaned --radio waits while its wpa_supplicant misbehaves. Runs
// trelvaned against the tests' stand-in wpa_supplicant; one client asks for scans over and
// over, another reads the link state every 100 ms; prints each client's longest wait and how
// many requests went unanswered (the test client gives up after 5 s).
//
//   supplicant_wait_probe silent|late SECONDS
//     silent  SCAN is never answered
//     late    SCAN's answer is held back and sent 1.5 s later
// The trelvaned that runs is $ZV_BUILD_DIR/bin/trelvaned, so that two builds can be compared.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "../../tests/service/RunningService.h"
#include "../../tests/service/supplicant/FakeSupplicant.h"
#include "driver/OidCatalogue.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Waits {
  double longestMs = 0;
  int requests = 0;
  int unanswered = 0;
};

template <typename Call>
void Timed(Waits& waits, Call call) {
  const auto start = Clock::now();
  const bool answered = call();
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  waits.longestMs = std::max(waits.longestMs, ms);
  ++waits.requests;
  if (!answered) ++waits.unanswered;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
  if ((mode != "silent" && mode != "late") || seconds <= 0) {
    std::fprintf(stderr, "usage: supplicant_wait_probe silent|late SECONDS\n");
    return 2;
  }
  simtest::RunningService service;
  radiotest::FakeSupplicant supplicant(service.Dir(), "lo");
  supplicant.Reply("BSS FIRST", "id=0\nbssid=02:00:00:00:01:00\nfreq=2412\nie=00036c6162\n");
  if (!supplicant.Start() ||
      !service.Start("", {"--radio", "lo", "--supplicant-dir", service.Dir()})) {
    std::fprintf(stderr, "trelvaned did not come up\n");
    return 1;
  }
  if (mode == "silent") supplicant.Drop("SCAN");
  if (mode == "late") supplicant.Hold("SCAN");

  std::atomic<bool> running{true};
  Waits scans;
  Waits states;
  std::thread scanner([&] {
    while (running) {
      Timed(scans,
            [&] { return service.Set(OID_802_11_BSSID_LIST_SCAN, simtest::U32Bytes(0)).answered; });
    }
  });
  std::thread releaser([&] {
    while (running) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      if (mode == "late") {
        supplicant.ReleaseHeld();
        supplicant.Hold("SCAN");
      }
    }
  });
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < end) {
    Timed(states, [&] { return service.Query(OID_GEN_MEDIA_CONNECT_STATUS, 4).answered; });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  running = false;
  scanner.join();
  releaser.join();
  std::printf("%s: scan requests %d, longest wait %.0f ms, unanswered %d\n", mode.c_str(),
              scans.requests, scans.longestMs, scans.unanswered);
  std::printf("%s: state queries %d, longest wait %.0f ms, unanswered %d\n", mode.c_str(),
              states.requests, states.longestMs, states.unanswered);
  service.Terminate();
  return 0;
}
