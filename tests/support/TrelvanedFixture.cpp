// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TrelvanedFixture.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <thread>
#include <unistd.h>

#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

#include "platform/ServiceWire.h"

namespace zvtest {
namespace {

using Clock = std::chrono::steady_clock;

bool Exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// Connects to a Unix stream socket; -1 on failure.
int ConnectUnix(const std::string& path) {
  sockaddr_un address{};
  if (path.size() >= sizeof(address.sun_path)) return -1;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Waits up to `timeoutMs` for the child to exit; true when it did.
bool WaitForExit(pid_t pid, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  do {
    int status = 0;
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid || done < 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (Clock::now() < deadline);
  return false;
}

}  // namespace

// ownEnvironment_ is declared before environment_, so it is built first and get() already points
// at the new environment when environment_ is set from it.
TrelvanedFixture::TrelvanedFixture(PrivateEnvironment* environment)
    : ownEnvironment_(environment == nullptr ? std::make_unique<PrivateEnvironment>() : nullptr),
      environment_(environment == nullptr ? ownEnvironment_.get() : environment) {}

TrelvanedFixture::~TrelvanedFixture() {
  Stop();
}

std::string TrelvanedFixture::TrelvanedPath() {
  const char* buildDir = std::getenv("ZV_BUILD_DIR");
  // An empty ZV_BUILD_DIR counts as unset and falls back to the compiled-in build directory.
  std::string base = (buildDir != nullptr && *buildDir != '\0') ? buildDir : ZV_DEFAULT_BUILD_DIR;
  return base + "/bin/trelvaned";
}

std::string TrelvanedFixture::WorkDir() const {
  return environment_->RuntimeDir() + "/trelvaned-" + std::to_string(unit_);
}

std::string TrelvanedFixture::ServiceSocketPath() const {
  return environment_->RegistryDir() + "/" +
         wire::ServiceEntryName(wire::kDriverServiceClass, unit_);
}
std::string TrelvanedFixture::JournalPath() const {
  return WorkDir() + "/journal.jsonl";
}
std::string TrelvanedFixture::ControlPath() const {
  return WorkDir() + "/control.sock";
}
std::string TrelvanedFixture::ScenarioPath() const {
  return WorkDir() + "/scenario.json";
}

bool TrelvanedFixture::Start(const std::string& scenarioJson, uint32_t unit, bool withJournal) {
  Stop();
  unit_ = unit;
  lastError_.clear();
  std::string program = TrelvanedPath();
  if (::access(program.c_str(), X_OK) != 0) {
    lastError_ = program + " is missing (build the trelvaned target)";
    return false;
  }
  ::mkdir(WorkDir().c_str(), 0700);
  std::vector<std::string> args = {program, "--unit", std::to_string(unit), "--control",
                                   ControlPath()};
  if (withJournal) {
    args.push_back("--journal");
    args.push_back(JournalPath());
  }
  if (!scenarioJson.empty()) {
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before the child is forked.
    std::ofstream(ScenarioPath(), std::ios::trunc) << scenarioJson;
    args.push_back("--scenario");
    args.push_back(ScenarioPath());
  }
  args.insert(args.end(), extraArguments_.begin(), extraArguments_.end());
  std::vector<char*> argv;
  // argv points into the strings of args, which stay alive until execv; the forked child uses its
  // own copy of this memory.
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  pid_t pid = ::fork();
  if (pid < 0) {
    lastError_ = "fork failed";
    return false;
  }
  // The child only sets its death signal and execs; if execv fails it leaves with 127, which the
  // start-up loop reports as "status 127".
  if (pid == 0) {
    // A test that crashes must not leave its service running.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  pid_ = pid;

  auto deadline = Clock::now() + std::chrono::milliseconds(startTimeoutMs_);
  while (Clock::now() < deadline) {
    int status = 0;
    // A child reaped here is gone, so pid_ is reset and a later Stop does nothing for it.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      lastError_ = "trelvaned exited during start-up (status " +
                   std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
      return false;
    }
    // Both sockets are needed: clients use the service socket, and Control and Stop use the
    // control socket.
    if (Exists(ServiceSocketPath()) && Exists(ControlPath())) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  lastError_ = "trelvaned did not publish its sockets within " +
               std::to_string(startTimeoutMs_ / 1000) + " seconds";
  // Stop sends "quit", which may find no control socket, then kills the child after
  // stopTimeoutMs_.
  Stop();
  return false;
}

void TrelvanedFixture::Stop() {
  if (pid_ <= 0) return;
  // Control returns "" when the control socket cannot be reached; the wait below then decides
  // alone whether to kill.
  Control("quit");
  if (!WaitForExit(pid_, stopTimeoutMs_)) {
    ::kill(pid_, SIGKILL);
    // Waits again so the killed child is reaped and leaves no zombie.
    WaitForExit(pid_, 3000);
  }
  pid_ = -1;
}

std::string TrelvanedFixture::Control(const std::string& command) const {
  int fd = ConnectUnix(ControlPath());
  if (fd < 0) return "";
  std::string line = command + "\n";
  std::string answer;
  // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE; a short send counts as
  // failure and leaves the answer empty.
  if (::send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size())) {
    auto deadline = Clock::now() + std::chrono::seconds(3);
    char chunk[256];
    // Reads until a newline arrives or 3 seconds pass; each poll waits only for the time left, so
    // a silent service cannot stall the test longer.
    while (answer.find('\n') == std::string::npos && Clock::now() < deadline) {
      pollfd p{fd, POLLIN, 0};
      int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
      if (::poll(&p, 1, left > 0 ? left : 0) <= 0) break;
      ssize_t n = ::read(fd, chunk, sizeof(chunk));
      if (n <= 0) break;
      answer.append(chunk, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  auto end = answer.find('\n');
  // Text after the first newline is dropped; without a newline the partial text read so far is
  // returned.
  if (end != std::string::npos) answer.resize(end);
  return answer;
}

bool TrelvanedFixture::Mark(const std::string& text) const {
  // Only the exact answer "ok" counts; "" or "error: ..." gives false.
  return Control("journal-mark " + text) == "ok";
}

std::vector<JournalLine> TrelvanedFixture::Journal() const {
  return ReadJournal(JournalPath());
}

std::vector<JournalLine> TrelvanedFixture::WaitForJournal(
    const std::function<bool(const std::vector<JournalLine>&)>& done, int timeoutMs) const {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::vector<JournalLine> lines = Journal();
  // done is checked before the first sleep, so a journal that already satisfies it returns at
  // once; on timeout the last lines read are still returned.
  while (!done(lines) && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    lines = Journal();
  }
  return lines;
}

}  // namespace zvtest
