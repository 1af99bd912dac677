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

#include "ServiceLoop.h"

extern char** environ;

namespace service::supplicant {
namespace {

// Spawn attributes for a child that starts as a fresh process would: no signal blocked
// (trelvaned blocks SIGTERM and SIGINT for its signalfd) and none ignored (SIGPIPE).
class CleanSignals {
 public:
  CleanSignals() {
    ::posix_spawnattr_init(&attributes_);
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigmask(&attributes_, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGTERM, SIGINT, SIGHUP}) sigaddset(&defaults, signal);
    ::posix_spawnattr_setsigdefault(&attributes_, &defaults);
    ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~CleanSignals() { ::posix_spawnattr_destroy(&attributes_); }
  CleanSignals(const CleanSignals&) = delete;
  CleanSignals& operator=(const CleanSignals&) = delete;
  const posix_spawnattr_t* Get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

}  // namespace

SupplicantProcess::~SupplicantProcess() {
  Stop();
}

bool SupplicantProcess::Start(const std::string& program, const std::string& iface,
                              const std::string& controlDir, std::string* error) {
  // The control socket takes commands from whoever can reach it: the folder is this user's
  // alone, and one of another owner is refused.
  if (!EnsurePrivateDirectory(controlDir, error)) return false;
  socketPath_ = controlDir + "/" + iface;
  // No -d and no -c: it logs nothing about keys and starts with no networks of its own.
  std::vector<std::string> arguments = {program, "-i", iface, "-D", "nl80211", "-C", controlDir};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const CleanSignals signals;
  const int fault =
      posix_spawnp(&pid_, program.c_str(), nullptr, signals.Get(), argv.data(), environ);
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

bool SupplicantProcess::Stop() {
  if (pid_ < 0) return true;
  ::kill(pid_, SIGTERM);
  // wpa_supplicant deinitialises the interface on SIGTERM and removes its control socket;
  // a successor started while it still runs could not create its own. Up to 5 s, then KILL.
  for (int i = 0; i < 250 && Running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const bool clean = pid_ < 0;
  if (!clean) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  // A killed one leaves its socket behind.
  if (!socketPath_.empty()) ::unlink(socketPath_.c_str());
  return clean;
}

}  // namespace service::supplicant
