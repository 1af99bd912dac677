// SPDX-License-Identifier: GPL-3.0-or-later
#include "supplicant/SupplicantProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>

extern char** environ;

namespace service::supplicant {

SupplicantProcess::~SupplicantProcess() {
  Stop();
}

bool SupplicantProcess::Start(const std::string& program, const std::string& iface,
                              const std::string& controlDir, std::string* error) {
  if (::mkdir(controlDir.c_str(), 0770) != 0 && errno != EEXIST) {
    *error = "cannot create " + controlDir + ": " + std::strerror(errno);
    return false;
  }
  // No -d and no -c: it logs nothing about keys and starts with no networks of its own.
  std::vector<std::string> arguments = {program, "-i", iface, "-D", "nl80211", "-C", controlDir};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int fault = posix_spawnp(&pid_, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (fault != 0) {
    pid_ = -1;
    *error = "cannot start " + program + ": " + std::strerror(fault);
    return false;
  }
  return true;
}

bool SupplicantProcess::Running() {
  if (pid_ < 0) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) pid_ = -1;
  return pid_ >= 0;
}

void SupplicantProcess::Stop() {
  if (pid_ < 0) return;
  ::kill(pid_, SIGTERM);
  // wpa_supplicant deinitialises the interface on SIGTERM and removes its control socket;
  // a successor started while it still runs could not create its own. Up to 5 s, then KILL.
  for (int i = 0; i < 250 && Running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (pid_ >= 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
}

}  // namespace service::supplicant
