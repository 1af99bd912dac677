// SPDX-License-Identifier: GPL-3.0-or-later
// Time to read (or refuse) a preference file through the bounded reader, hostile lists side
// by side with honest files of the same kind, and the process's peak resident memory after
// each benchmark (counter "peak_rss_MB": it only grows, so a blow-up shows where it starts).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "HostileFiles.h"
#include "platform/PropertyList.h"

namespace {

double PeakRssMb() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Writes `bytes` to a file of its own and reads it once per iteration.
void ReadFile(benchmark::State& state, const std::string& bytes, bool expectRead) {
  char folder[] = "/tmp/zv-bench-XXXXXX";
  if (::mkdtemp(folder) == nullptr) {
    state.SkipWithError("no scratch folder");
    return;
  }
  const std::string path = std::string(folder) + "/file.plist";
  std::ofstream(path, std::ios::binary) << bytes;
  for (auto _ : state) {
    const auto read = platform::ReadPropertyListFileChecked(path);
    if ((read.status == platform::PropertyListFileRead::Status::kRead) != expectRead) {
      state.SkipWithError(("unexpected outcome: " + read.reason).c_str());
      break;
    }
    benchmark::DoNotOptimize(read);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  state.counters["file_KB"] = static_cast<double>(bytes.size()) / 1024.0;
  state.counters["peak_rss_MB"] = PeakRssMb();
  std::remove(path.c_str());
  ::rmdir(folder);
}

// Honest files: 200 profiles in XML and in binary with shared texts.
std::string HonestXml() {
  platform::PlistArray list;
  for (int p = 0; p < 200; ++p) {
    platform::PlistDict entry;
    for (const char* key : {"Profile Name", "SSID", "Channel", "Network Type", "WPAPSK",
                            "RTS Threshold", "Fragmentation Threshold", "Tx Power"}) {
      entry[key] = std::string(key) + std::to_string(p);
    }
    list.emplace_back(std::move(entry));
  }
  return platform::SerializePropertyList(list);
}

}  // namespace

BENCHMARK_CAPTURE(ReadFile, honest_xml_200_profiles, HonestXml(), true);
BENCHMARK_CAPTURE(ReadFile, honest_binary_200_profiles_shared_texts,
                  hostile::SharedTextsBinaryList(200), true);
BENCHMARK_CAPTURE(ReadFile, xml_nested_65, hostile::DeepXmlList(65), false);
BENCHMARK_CAPTURE(ReadFile, binary_nested_30000_210KB, hostile::DeepBinaryList(30000), false);
BENCHMARK_CAPTURE(ReadFile, binary_doubling_163B, hostile::DoublingBinaryList(30), false);
BENCHMARK_CAPTURE(ReadFile, binary_fan_out_4M_refs_4MB, hostile::FanOutBinaryList(4000000), false);

BENCHMARK_MAIN();
