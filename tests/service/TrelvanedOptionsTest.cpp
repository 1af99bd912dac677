// SPDX-License-Identifier: GPL-3.0-or-later
// trelvaned's command line for the real-interface backends: --via and the options only the
// wpa_supplicant way takes. Each case runs the program and reads its exit status and the
// first line it writes to standard error; none of them reaches a radio.
#include <array>
#include <cstdio>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "RadioVia.h"
#include "RunningService.h"

namespace {

struct Outcome {
  // Keeps -1 when popen fails or the program did not exit normally.
  int exitStatus = -1;
  std::string firstLine;
};

// The program path is single-quoted, but `arguments` reaches the shell unquoted and is split on
// spaces. 2>&1 merges stderr, so firstLine is the first line of either stream.
Outcome RunTrelvaned(const std::string& arguments) {
  const std::string command =
      "'" + simtest::RunningService::Program("trelvaned") + "' " + arguments + " 2>&1";
  Outcome outcome;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return outcome;
  std::array<char, 512> line{};
  // Lines longer than 511 characters are cut; firstLine keeps its trailing newline, which find
  // ignores.
  if (std::fgets(line.data(), line.size(), pipe) != nullptr) outcome.firstLine = line.data();
  // Reads the rest of the output so the program never blocks on a full pipe before pclose waits
  // for it.
  while (std::fgets(line.data(), line.size(), pipe) != nullptr) {
  }
  const int status = ::pclose(pipe);
  outcome.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

TEST(TrelvanedOptions, viaIsCheckedBeforeAnyRadioIsTouched) {
  struct Case {
    const char* arguments;
    const char* says;
  };
  const Case cases[] = {
      {"--radio wlan-none0 --via bogus", "--via takes networkmanager or wpa_supplicant"},
      {"--via networkmanager", "--via needs --radio"},
      {"--radio wlan-none0 --via networkmanager --spawn-supplicant",
       "the wpa_supplicant way's, not NetworkManager's"},
      {"--radio wlan-none0 --via networkmanager --supplicant-dir /nowhere",
       "the wpa_supplicant way's, not NetworkManager's"},
      {"--radio wlan-none0 --via", "--via needs a value"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = RunTrelvaned(c.arguments);
    // 2 is expected for every rejected command line listed here.
    EXPECT_EQ(outcome.exitStatus, 2) << c.arguments;
    EXPECT_NE(outcome.firstLine.find(c.says), std::string::npos)
        << c.arguments << ": " << outcome.firstLine;
  }
}

TEST(TrelvanedOptions, theBackendIsNetworkManagerWhereItManagesTheInterface) {
  using service::ChooseRadioVia;
  using service::RadioVia;
  struct Case {
    std::optional<RadioVia> asked;
    bool supplicantOptions;
    bool managed;
    RadioVia chosen;
  };
  // With no explicit choice, a managed interface gets NetworkManager unless wpa_supplicant-only
  // options are given. An explicit choice always wins over `managed`.
  const Case cases[] = {
      {std::nullopt, false, true, RadioVia::kNetworkManager},
      {std::nullopt, false, false, RadioVia::kWpaSupplicant},
      {std::nullopt, true, true, RadioVia::kWpaSupplicant},
      {RadioVia::kWpaSupplicant, false, true, RadioVia::kWpaSupplicant},
      {RadioVia::kNetworkManager, false, false, RadioVia::kNetworkManager},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseRadioVia(c.asked, c.supplicantOptions, c.managed), c.chosen);
  }
  EXPECT_EQ(service::ParseRadioVia("networkmanager"), RadioVia::kNetworkManager);
  EXPECT_EQ(service::ParseRadioVia("wpa_supplicant"), RadioVia::kWpaSupplicant);
  // Only the exact lowercase spellings parse.
  EXPECT_EQ(service::ParseRadioVia("NetworkManager"), std::nullopt);
}

}  // namespace
