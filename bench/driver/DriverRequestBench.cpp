// SPDX-License-Identifier: GPL-3.0-or-later
// What one driver request costs. Every link-status refresh makes six of them and a profile
// up to eighteen, all on the main thread, so this is the program's latency budget.
//
//   FullRequest      ZX7100Access::OidQueryInformation: registry search, connect, open,
//                    structure call, method-1 call, close.
//   SequentialC      the same full request made by a plain sequential C client
//                    (SequentialClient.c): each step waits for its answer. The yardstick.
//   BareRequestReply the same structure call and its answer on a connection opened once
//                    beforehand: the floor set by the socket round trip and the service.
//
// All run against one trelvaned (started here, without a journal); the three figures are
// printed side by side at the end. Goal: FullRequest no slower than SequentialC.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <poll.h>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/un.h>

#include "SequentialClient.h"
#include "driver/OidCatalogue.h"
#include "driver/ZX7100Access.h"
#include "platform/ServiceWire.h"
#include "support/RecordingAlertPanel.h"
#include "support/TrelvanedFixture.h"

namespace {

zvtest::TrelvanedFixture* g_service = nullptr;

bool ReadExactly(int fd, void* buffer, size_t size) {
  auto* out = static_cast<uint8_t*>(buffer);
  while (size > 0) {
    ssize_t got = ::read(fd, out, size);
    if (got <= 0) return false;
    out += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

void FullRequest(benchmark::State& state) {
  zvtest::RecordingAlertPanel alerts;
  ZX7100Access adapter(alerts);
  for (auto _ : state) {
    uint32_t status = 0;
    uint32_t returned = 0;
    if (!adapter.OidQueryInformation(OID_GEN_MEDIA_CONNECT_STATUS, &status, sizeof(status),
                                     &returned)) {
      state.SkipWithError("request failed");
      break;
    }
    benchmark::DoNotOptimize(status);
  }
}

void SequentialC(benchmark::State& state) {
  const std::string registry = g_service->Environment().RegistryDir();
  for (auto _ : state) {
    uint32_t status = 0;
    uint32_t returned = 0;
    if (SequentialClientRequest(registry.c_str(), OID_GEN_MEDIA_CONNECT_STATUS, &status,
                                sizeof(status), &returned) != 0) {
      state.SkipWithError("C client request failed");
      break;
    }
    benchmark::DoNotOptimize(status);
  }
}

void BareRequestReply(benchmark::State& state) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, g_service->ServiceSocketPath().c_str(),
               sizeof(address.sun_path) - 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  wire::OpenRequest open{wire::kOpenMagic, wire::kProtocolVersion, wire::kConnectionType};
  wire::OpenReply opened{};
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::write(fd, &open, sizeof(open)) != sizeof(open) || !ReadExactly(fd, &opened, 4) ||
      opened.status != 0) {
    state.SkipWithError("cannot open a connection");
    ::close(fd);
    return;
  }
  struct {
    wire::StructureCall call{wire::kCallStructure, OID_GEN_MEDIA_CONNECT_STATUS, 4, 4};
    uint32_t payload = 0;
  } request;
  static_assert(sizeof(request) == 20);
  for (auto _ : state) {
    struct {
      wire::StructureReply reply;
      uint32_t value;
    } answer{};
    if (::write(fd, &request, sizeof(request)) != sizeof(request) ||
        !ReadExactly(fd, &answer, sizeof(answer)) || answer.reply.status != 0) {
      state.SkipWithError("bare call failed");
      break;
    }
    benchmark::DoNotOptimize(answer);
  }
  ::close(fd);
}

BENCHMARK(FullRequest)->UseRealTime();
BENCHMARK(SequentialC)->UseRealTime();
BENCHMARK(BareRequestReply)->UseRealTime();

// Prints as usual and keeps each benchmark's time per iteration: the median of its
// repetitions when there are several (--benchmark_repetitions), else its one run.
class SideBySideReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const std::string& name = run.run_name.function_name;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        medians[name] = run.GetAdjustedRealTime();
      } else if (run.run_type == Run::RT_Iteration) {
        single[name] = run.GetAdjustedRealTime();
      }
    }
  }
  double Nanoseconds(const std::string& name) const {
    if (auto it = medians.find(name); it != medians.end()) return it->second;
    if (auto it = single.find(name); it != single.end()) return it->second;
    return 0;
  }

 private:
  std::map<std::string, double> medians;
  std::map<std::string, double> single;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  zvtest::TrelvanedFixture service;
  if (!service.Start("", 0, /*withJournal=*/false)) {
    std::fprintf(stderr, "cannot start trelvaned: %s\n", service.LastError().c_str());
    return 1;
  }
  g_service = &service;
  SideBySideReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double full = reporter.Nanoseconds("FullRequest");
  const double sequential = reporter.Nanoseconds("SequentialC");
  const double bare = reporter.Nanoseconds("BareRequestReply");
  if (full > 0 && sequential > 0 && bare > 0) {
    std::printf(
        "full request %.1f us, sequential C client %.1f us, bare request/reply %.1f us; "
        "full/C %.2f (goal <= 1), full/bare %.2f\n",
        full / 1000, sequential / 1000, bare / 1000, full / sequential, full / bare);
  }
  g_service = nullptr;
  service.Stop();
  benchmark::Shutdown();
  return 0;
}
