// SPDX-License-Identifier: GPL-3.0-or-later
#include "radio/RadioBed.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <thread>
#include <unistd.h>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <sys/socket.h>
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

// Waits up to `timeoutMs` on `fd` for the echo reply with sequence number `sequence`.
bool AwaitEchoReply(int fd, uint16_t sequence, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    pollfd ready{fd, POLLIN, 0};
    if (left <= 0 || ::poll(&ready, 1, static_cast<int>(left)) <= 0) return false;
    unsigned char reply[512];
    const ssize_t n = ::recv(fd, reply, sizeof reply, 0);
    if (n < static_cast<ssize_t>(sizeof(icmphdr))) continue;
    icmphdr header{};
    std::memcpy(&header, reply, sizeof header);
    if (header.type == ICMP_ECHOREPLY && ntohs(header.un.echo.sequence) == sequence) return true;
  }
}

// Pings `address` `count` times from an ICMP datagram socket, which needs no privilege
// where net.ipv4.ping_group_range admits the user's group (the VM's NetworkManager phase
// runs its cases as a desktop user). A request without a reply is sent once more.
bool EchoReplies(const std::string& address, int count) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  if (::inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1) return false;
  const int fd = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
  if (fd < 0) return false;
  int replies = 0;
  for (int sequence = 1; sequence <= count; ++sequence) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      icmphdr request{};
      request.type = ICMP_ECHO;
      request.un.echo.sequence = htons(static_cast<uint16_t>(sequence));
      // The kernel fills in the identifier and the checksum of a datagram socket's echo.
      if (::sendto(fd, &request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&to),
                   sizeof to) != static_cast<ssize_t>(sizeof request)) {
        break;
      }
      if (AwaitEchoReply(fd, static_cast<uint16_t>(sequence), 2000)) {
        ++replies;
        break;
      }
    }
  }
  ::close(fd);
  return replies == count;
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
    // NetworkManager takes an address from the access point's DHCP server, or on an ad hoc
    // cell a link-local one; the peer answers in both networks.
    const std::string net = network.kind == "ibss" ? "169.254." : "10.0.";
    const std::string subnet = " " + net + (network.kind == "ibss" ? "" : radio + ".");
    const bool addressed = WaitUntil(
        [&] {
          return Shell(std::string("ip -4 -o addr show dev ") + kStation).output.find(subnet) !=
                 std::string::npos;
        },
        30000);
    return addressed && EchoReplies(net + radio + ".1", count);
  }
  Shell(std::string("ip addr flush dev ") + kStation);
  Shell("ip addr add 10.0." + radio + ".2/24 dev " + kStation);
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
