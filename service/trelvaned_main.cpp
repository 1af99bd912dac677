// SPDX-License-Identifier: GPL-3.0-or-later
// trelvaned: the adapter's driver service. Publishes the service "Trelvane-<unit>" in the
// service registry and simulates the adapter and its radio neighbourhood, or, with
// --radio, answers from a real wireless interface: through NetworkManager where it manages
// the interface, through wpa_supplicant otherwise; --via chooses one.
//
//   trelvaned [--scenario FILE] [--unit N] [--journal FILE] [--control SOCKET]
//   trelvaned --radio IFACE [--via networkmanager|wpa_supplicant] [--supplicant-dir DIR]
//             [--spawn-supplicant] [--trace-supplicant] [...]
// --trace-supplicant writes every exchange with wpa_supplicant, timed, to stderr.
#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "AdapterModel.h"
#include "Journal.h"
#include "OidLayer.h"
#include "RadioVia.h"
#include "Scenario.h"
#include "ServiceLoop.h"
#ifdef ZV_HAVE_RADIO
#include "supplicant/RadioBackend.h"
#endif
#ifdef ZV_HAVE_NETWORKMANAGER
#include "networkmanager/NmAdapter.h"
#include "networkmanager/NmProbe.h"
#endif

namespace {

// Printed to stdout for --help and to stderr after any argument error.
constexpr const char* kUsage =
    "usage: trelvaned [--scenario FILE] [--unit N] [--journal FILE] [--control SOCKET]\n"
    "       trelvaned --radio IFACE [--via networkmanager|wpa_supplicant]\n"
    "                 [--supplicant-dir DIR] [--spawn-supplicant] [--trace-supplicant]\n"
    "                 [--unit N] [--journal FILE] [--control SOCKET]\n"
    "       trelvaned -h | --help\n"
    "--radio serves IFACE through NetworkManager when NetworkManager manages it, else\n"
    "through wpa_supplicant; --via chooses one. --supplicant-dir, --spawn-supplicant and\n"
    "--trace-supplicant are the wpa_supplicant way's.\n";

// Filled by ParseArguments in one pass, then checked as a whole for options that exclude each
// other.
struct Arguments {
  std::string scenarioPath;
  std::string journalPath;
  std::string radioInterface;  // empty: the simulated adapter
  std::string supplicantDir = "/run/wpa_supplicant";
  bool spawnSupplicant = false;
  bool traceSupplicant = false;
  // Records an explicit --supplicant-dir even when its value equals the default, so that
  // SupplicantOptions can see the choice.
  bool supplicantDirGiven = false;
  std::optional<service::RadioVia> via;
  bool help = false;
  service::ServiceOptions service;
};

// from_chars must consume the whole text, so "" and "12a" fail; "-1" fails as well because
// unsigned parsing takes no sign. Numbers too large for uint32_t fail with result_out_of_range,
// and those from 65536 up are refused here.
bool ParseUnit(const std::string& text, uint32_t& unit) {
  const char* end = text.data() + text.size();
  auto [last, fault] = std::from_chars(text.data(), end, unit);
  return !text.empty() && fault == std::errc() && last == end && unit <= 65535;
}

// Any of the wpa_supplicant-only options counts as choosing that way, both for the conflict check
// and for ChooseRadioVia.
bool SupplicantOptions(const Arguments& arguments) {
  return arguments.spawnSupplicant || arguments.traceSupplicant || arguments.supplicantDirGiven;
}

bool ParseArguments(int argc, char** argv, Arguments& arguments) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    // Help returns at once, before any later argument is looked at, so "--help --bogus" still
    // prints the usage and exits 0.
    if (option == "--help" || option == "-h") {
      arguments.help = true;
      return true;
    }
    if (option == "--spawn-supplicant") {
      arguments.spawnSupplicant = true;
      continue;
    }
    if (option == "--trace-supplicant") {
      arguments.traceSupplicant = true;
      continue;
    }
    // Every option other than the two flags takes the next word as its value; an unknown option in
    // last place is therefore reported as needing a value, and one elsewhere consumes its
    // neighbour before it is refused.
    if (i + 1 >= argc) {
      std::fprintf(stderr, "trelvaned: %s needs a value\n", option.c_str());
      return false;
    }
    // The pre-increment skips the value, so the loop resumes at the word after it.
    const std::string value = argv[++i];
    if (option == "--scenario") {
      arguments.scenarioPath = value;
    } else if (option == "--journal") {
      arguments.journalPath = value;
    } else if (option == "--control") {
      arguments.service.controlPath = value;
    } else if (option == "--radio") {
      arguments.radioInterface = value;
    } else if (option == "--supplicant-dir") {
      arguments.supplicantDir = value;
      arguments.supplicantDirGiven = true;
    } else if (option == "--via") {
      arguments.via = service::ParseRadioVia(value);
      if (!arguments.via) {
        std::fprintf(stderr, "trelvaned: --via takes networkmanager or wpa_supplicant\n");
        return false;
      }
    } else if (option == "--unit") {
      if (!ParseUnit(value, arguments.service.unit)) {
        std::fprintf(stderr, "trelvaned: --unit needs a number from 0 to 65535\n");
        return false;
      }
    } else {
      std::fprintf(stderr, "trelvaned: unknown option %s\n", option.c_str());
      return false;
    }
  }
  // These checks run after the loop so that the options may come in any order. --supplicant-dir is
  // not part of this check.
  if (arguments.radioInterface.empty() &&
      (arguments.spawnSupplicant || arguments.traceSupplicant)) {
    std::fprintf(stderr, "trelvaned: --spawn-supplicant and --trace-supplicant need --radio\n");
    return false;
  }
  if (arguments.radioInterface.empty() && arguments.via) {
    std::fprintf(stderr, "trelvaned: --via needs --radio\n");
    return false;
  }
  // Only an explicit "--via networkmanager" conflicts with these options; without --via they steer
  // the choice toward wpa_supplicant in MakeRadioAdapter.
  if (arguments.via == service::RadioVia::kNetworkManager && SupplicantOptions(arguments)) {
    std::fprintf(stderr,
                 "trelvaned: --supplicant-dir, --spawn-supplicant and --trace-supplicant are "
                 "the wpa_supplicant way's, not NetworkManager's\n");
    return false;
  }
  if (!arguments.radioInterface.empty() && !arguments.scenarioPath.empty()) {
    std::fprintf(stderr, "trelvaned: --scenario and --radio exclude each other\n");
    return false;
  }
  return true;
}

// A real-interface backend once started; nullptr, with the reason on standard error, when
// it cannot watch anything at all.
template <class Radio>
[[maybe_unused]] std::unique_ptr<service::Adapter> Started(std::unique_ptr<Radio> radio) {
  // Radio must provide Start(std::string*) and derive from service::Adapter; the return converts
  // the owning pointer to the base type.
  std::string error;
  if (!radio->Start(&error)) {
    std::fprintf(stderr, "trelvaned: %s\n", error.c_str());
    return nullptr;
  }
  return radio;
}

#ifdef ZV_HAVE_RADIO
std::unique_ptr<service::Adapter> MakeSupplicantAdapter(const Arguments& arguments) {
  service::supplicant::RadioOptions options;
  options.iface = arguments.radioInterface;
  options.controlDir = arguments.supplicantDir;
  options.spawnSupplicant = arguments.spawnSupplicant;
  options.traceSupplicant = arguments.traceSupplicant;
  return Started(std::make_unique<service::supplicant::RadioBackend>(options));
}
#endif

#ifdef ZV_HAVE_NETWORKMANAGER
std::unique_ptr<service::Adapter> MakeNetworkManagerAdapter(const Arguments& arguments) {
  // The adapter is built from nothing but the interface name; the wpa_supplicant options play no
  // part here.
  return Started(std::make_unique<service::networkmanager::NmAdapter>(arguments.radioInterface));
}
#endif

// The real interface, through the backend that serves it.
std::unique_ptr<service::Adapter> MakeRadioAdapter(const Arguments& arguments) {
#ifdef ZV_HAVE_NETWORKMANAGER
  // NetworkManager is asked only when the choice depends on it.
  const bool askNetworkManager = !arguments.via && !SupplicantOptions(arguments);
  // The probe of NetworkManager sits behind the && and is reached only when askNetworkManager
  // holds, so neither an explicit --via nor supplicant options ever query it.
  const service::RadioVia via = service::ChooseRadioVia(
      arguments.via, SupplicantOptions(arguments),
      askNetworkManager &&
          service::networkmanager::NetworkManagerManages(arguments.radioInterface));
  if (via == service::RadioVia::kNetworkManager) return MakeNetworkManagerAdapter(arguments);
#else
  // Without this backend only an explicit request fails; with no --via the call falls through to
  // the wpa_supplicant way.
  if (arguments.via == service::RadioVia::kNetworkManager) {
    std::fputs("trelvaned: built without the NetworkManager backend (libnm-dev was missing)\n",
               stderr);
    return nullptr;
  }
#endif
#ifdef ZV_HAVE_RADIO
  return MakeSupplicantAdapter(arguments);
#else
  std::fputs(
      "trelvaned: built without the real-adapter backend "
      "(libwpa-client-dev and libnl-genl-3-dev were missing)\n",
      stderr);
  return nullptr;
#endif
}

// The adapter the service answers for: the simulated one, or the real interface.
std::unique_ptr<service::Adapter> MakeAdapter(const Arguments& arguments) {
  // ParseArguments has already refused --scenario together with --radio, so the scenario below is
  // used only for the simulated adapter.
  if (!arguments.radioInterface.empty()) return MakeRadioAdapter(arguments);
  service::Scenario scenario = service::DefaultScenario();
  if (!arguments.scenarioPath.empty()) {
    try {
      // A given file replaces the default scenario entirely; only ScenarioError is caught, so any
      // other exception leaves main.
      scenario = service::LoadScenarioFile(arguments.scenarioPath);
    } catch (const service::ScenarioError& fault) {
      std::fprintf(stderr, "trelvaned: %s\n", fault.what());
      return nullptr;
    }
  }
  return std::make_unique<service::AdapterModel>(std::move(scenario));
}

}  // namespace

int main(int argc, char** argv) {
  Arguments arguments;
  // Status 2 marks a usage error, while status 1 below marks a failure to start.
  if (!ParseArguments(argc, argv, arguments)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (arguments.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }

  std::unique_ptr<service::Adapter> adapter = MakeAdapter(arguments);
  if (!adapter) return 1;
  // OidLayer is built on a reference to the adapter; both live in main, and the adapter is
  // declared first, so it outlives the layer.
  service::OidLayer backend(*adapter);

  service::Journal journal;
  // Keys sent to a real adapter are real keys: the journal never shows them.
  journal.MaskKeys(!arguments.radioInterface.empty());
  std::string error;
  // Without --journal nothing is opened, and the journal object is still handed to the loop.
  if (!arguments.journalPath.empty() && !journal.Open(arguments.journalPath, &error)) {
    std::fprintf(stderr, "trelvaned: %s\n", error.c_str());
    return 1;
  }

  service::ServiceLoop loop(backend, journal, arguments.service);
  if (!loop.Start(&error)) {
    std::fprintf(stderr, "trelvaned: %s\n", error.c_str());
    return 1;
  }
  // The loop's own result becomes the process's exit status.
  return loop.Run();
}
