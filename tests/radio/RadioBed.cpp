// SPDX-License-Identifier: GPL-3.0-or-later
#include "radio/RadioBed.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <sys/wait.h>

namespace radiotest {

std::string BedNetwork::BssidText() const {
  char text[18];
  std::snprintf(text, sizeof text, "02-00-00-00-%02X-00", radio);
  return text;
}

std::vector<BedNetwork> BedNetworks() {
  std::vector<BedNetwork> rows;
  const char* path = std::getenv("ZV_RADIO_NETWORKS");
  if (path == nullptr) return rows;
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    BedNetwork row;
    if (fields >> row.radio >> row.ssid >> row.channel >> row.kind >> row.key) rows.push_back(row);
  }
  return rows;
}

std::vector<BedNetwork> AdapterNetworks() {
  std::vector<BedNetwork> rows = BedNetworks();
  std::erase_if(rows, [](const BedNetwork& row) { return !row.InAdapterTable(); });
  return rows;
}

bool ViaNetworkManager() {
  const char* via = std::getenv("ZV_RADIO_VIA");
  return via != nullptr && std::string(via) == "networkmanager";
}

BedNetwork Network(const std::string& ssid) {
  for (const BedNetwork& row : BedNetworks()) {
    if (row.ssid == ssid) return row;
  }
  ADD_FAILURE() << "the bed has no network " << ssid;
  return {};
}

CommandResult Shell(const std::string& command) {
  CommandResult result;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char chunk[4096];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) result.output.append(chunk, n);
  const int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

namespace {

std::string FirstLineOf(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  return line;
}

}  // namespace

std::string StationAddress() {
  return FirstLineOf(std::string("/sys/class/net/") + kStation + "/address");
}

bool StationAuthorized(const BedNetwork& network) {
  const CommandResult stations =
      Shell("hostapd_cli -p /run/hostapd -i wlan" + std::to_string(network.radio) + " all_sta");
  // all_sta prints each station's address on a line of its own, then its fields.
  std::istringstream lines(stations.output);
  std::string line;
  bool inStation = false;
  while (std::getline(lines, line)) {
    if (line.size() == 17 && line[2] == ':') {
      inStation = line == StationAddress();
    } else if (inStation && line.rfind("flags=", 0) == 0) {
      return line.find("[AUTHORIZED]") != std::string::npos;
    }
  }
  return false;
}

bool PingAcross(const BedNetwork& network, int count) {
  const std::string radio = std::to_string(network.radio);
  if (ViaNetworkManager()) {
    const std::string subnet = " 10.0." + radio + ".";
    const bool addressed = WaitUntil(
        [&] {
          return Shell(std::string("ip -4 -o addr show dev ") + kStation).output.find(subnet) !=
                 std::string::npos;
        },
        30000);
    if (!addressed) return false;
  } else {
    Shell(std::string("ip addr flush dev ") + kStation);
    Shell("ip addr add 10.0." + radio + ".2/24 dev " + kStation);
  }
  // -A sends the next request as soon as the reply is there.
  return Shell("busybox ping -A -c " + std::to_string(count) + " -w " + std::to_string(count + 10) +
               " 10.0." + radio + ".1")
             .status == 0;
}

std::string StationOperState() {
  return FirstLineOf(std::string("/sys/class/net/") + kStation + "/operstate");
}

bool StationSoftBlocked() {
  // The radio's rfkill switch is phy0's child rfkillN; its "soft" file says 1 when blocked.
  const CommandResult soft =
      Shell(std::string("cat /sys/class/ieee80211/") + kStationPhy + "/rfkill*/soft");
  return soft.status == 0 && soft.output.rfind('1', 0) == 0;
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

}  // namespace radiotest
