// SPDX-License-Identifier: GPL-3.0-or-later
// zvconfig as a process: its command line, the wait for a console user, and the first
// supervision tick's initialisation as trelvaned's journal records it.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <optional>
#include <signal.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "driver/OidCatalogue.h"
#include "support/Journal.h"
#include "support/TrelvanedFixture.h"

// The process's own environment, copied as the starting point for the child's.
extern char** environ;

namespace {

using zvtest::JournalLine;

// $ZV_BUILD_DIR/bin/zvconfig, or the one of this test's own build tree.
std::string ZvconfigPath() {
  const char* build = std::getenv("ZV_BUILD_DIR");
  // With no ZV_BUILD_DIR set, the build tree fixed at compile time is used.
  return std::string(build != nullptr ? build : ZV_DEFAULT_BUILD_DIR) + "/bin/zvconfig";
}

using Environment = std::map<std::string, std::optional<std::string>>;

// A running zvconfig with its standard output on a pipe; killed when it goes.
class ZvconfigProcess {
 public:
  // `changes` set (a value) or remove (nullopt) variables of this process's environment.
  explicit ZvconfigProcess(const Environment& changes) {
    // A map keeps one value per name, and entries without '=' are skipped.
    std::map<std::string, std::string> variables;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      const auto equals = entry.find('=');
      if (equals != std::string::npos)
        variables[entry.substr(0, equals)] = entry.substr(equals + 1);
    }
    for (const auto& [name, value] : changes) {
      if (value)
        variables[name] = *value;
      else
        variables.erase(name);
    }
    // envp points into the buffers of these strings, so they must stay alive until execve.
    std::vector<std::string> entries;
    for (const auto& [name, value] : variables) entries.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const std::string path = ZvconfigPath();
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};

    int pipeEnds[2];
    // If the pipe cannot be made, pid_ stays -1 and Started reports false.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    // In the child, the copy made by dup2 has no close-on-exec flag, so it survives exec as
    // standard output while the original pipe ends close; standard error goes to /dev/null, and a
    // failed exec ends with 127.
    if (pid_ == 0) {
      ::dup2(pipeEnds[1], STDOUT_FILENO);
      const int devNull = ::open("/dev/null", O_WRONLY);
      if (devNull >= 0) ::dup2(devNull, STDERR_FILENO);
      ::execve(path.c_str(), argv, envp.data());
      ::_exit(127);
    }
    ::close(pipeEnds[1]);
    // The parent closes its write end so that only the child holds it, and the read end is made
    // non-blocking so ReadOutput never waits.
    out_ = pipeEnds[0];
    ::fcntl(out_, F_SETFL, O_NONBLOCK);
  }
  ZvconfigProcess(const ZvconfigProcess&) = delete;
  ZvconfigProcess& operator=(const ZvconfigProcess&) = delete;
  // SIGKILL and then waitpid, so no child is left running or unreaped.
  ~ZvconfigProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
  }

  bool Started() const { return pid_ > 0; }
  // Reads until the pipe is empty, where a non-blocking read returns -1, and returns everything
  // collected so far, since output_ builds up across calls.
  std::string ReadOutput() {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(out_, buffer, sizeof buffer)) > 0) output_.append(buffer, n);
    return output_;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string output_;
};

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  // The search resumes one character after each hit, so overlapping occurrences count too.
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// What a zvconfig run with `arguments` and no display printed, and how it ended (-1 when it
// was still running after `waitMs` and had to be killed).
struct Finished {
  int status = -1;
  std::string out;
  std::string err;
};

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, n);
  return text;
}

// The environment is changed only in the forked child; the status is polled every 10 ms for
// waitMs/10 rounds, e.g. 80 rounds for 800 ms, and a child ended by a signal also gives -1.
Finished RunToEnd(const std::vector<std::string>& arguments, int waitMs) {
  const std::string path = ZvconfigPath();
  std::vector<char*> argv{const_cast<char*>(path.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    // No display: a program that went on to the console-user wait would never end.
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::execv(path.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  Finished finished;
  int status = 0;
  for (int waited = 0; waited < waitMs / 10; ++waited) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // A child that has not been reaped is still running and is killed; its output is read only after
  // it is gone.
  if (finished.status == -1 && ::waitpid(pid, &status, WNOHANG) == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  finished.out = ReadAll(out[0]);
  finished.err = ReadAll(err[0]);
  ::close(out[0]);
  ::close(err[0]);
  return finished;
}

TEST(ZvconfigCommandLine, HelpVersionAndWrongOptionsEndBeforeTheConsoleUserWait) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* out;  // a part of standard output ("" for none)
    const char* err;  // a part of standard error ("" for none)
    // Ten seconds unless a case sets its own wait.
    int waitMs = 10000;
  };
  const Case cases[] = {
      {{"--help"}, 0, "--version", ""},
      {{"-h"}, 0, "--help", ""},
      {{"--version"}, 0, "zvconfig 1.", ""},
      {{"--frobnicate"}, 2, "", "Unknown option 'frobnicate'"},
      {{"--frobnicate"}, 2, "", "--help"},
      {{"-x"}, 2, "", "Unknown option"},
      // The window system's options pass through: the program goes on to the wait.
      {{"-style", "fusion"}, -1, "Current User: \t", "", 800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    const Finished finished = RunToEnd(c.arguments, c.waitMs);
    EXPECT_EQ(finished.status, c.status) << finished.err;
    EXPECT_NE(finished.out.find(c.out), std::string::npos) << finished.out;
    EXPECT_NE(finished.err.find(c.err), std::string::npos) << finished.err;
    // Runs that ended must not have reached the console-user wait.
    if (c.status != -1) {
      EXPECT_EQ(finished.out.find("Current User"), std::string::npos) << "no console-user wait";
    }
  }
}

class ZvconfigProcessTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(service.Start()) << service.LastError(); }
  zvtest::TrelvanedFixture service;
};

TEST_F(ZvconfigProcessTest, waitsForAConsoleUserWithoutTouchingTheDriver) {
  // With the xcb platform but no DISPLAY or WAYLAND_DISPLAY there is no console user, so the
  // program keeps waiting.
  ZvconfigProcess zvconfig(
      {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}});
  ASSERT_TRUE(zvconfig.Started());
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  const std::string output = zvconfig.ReadOutput();
  // One line part every 50 ms, without a line end.
  EXPECT_GE(Occurrences(output, "Current User: \t"), 4u);
  EXPECT_EQ(output.find('\n'), std::string::npos);
  // No session was opened with trelvaned while the program was waiting.
  EXPECT_TRUE(zvtest::CallsOfKind(service.Journal(), "open").empty());
}

TEST_F(ZvconfigProcessTest, firstTickInitialisesTheAdapterThenThePages) {
  // The offscreen platform lets the window start without a display, so the program goes past the
  // wait to its first tick.
  ZvconfigProcess zvconfig(Environment{{"QT_QPA_PLATFORM", "offscreen"}});
  ASSERT_TRUE(zvconfig.Started());
  const uint32_t kRatesSet = OID_802_11_DESIRED_RATES | OID_SET_FLAG;
  // The wait ends once a query of the current address shows up in the journal, or after 15 s.
  const auto lines = service.WaitForJournal(
      [](const std::vector<JournalLine>& all) {
        return !zvtest::StructCalls(all, OID_802_3_CURRENT_ADDRESS).empty();
      },
      15000);
  // Past the wait, the prompt has been printed only once.
  EXPECT_EQ(zvconfig.ReadOutput(), "Current User: \t");

  std::vector<uint32_t> selectors;
  for (const auto& line : zvtest::CallsOfKind(lines, "struct"))
    selectors.push_back(zvtest::SelectorOf(line));
  // Gives the position of the first request with a selector, or the list's size when it is absent.
  auto first = [&](uint32_t selector) {
    return std::find(selectors.begin(), selectors.end(), selector) - selectors.begin();
  };
  const std::vector<uint32_t> order = {OID_GEN_MEDIA_CONNECT_STATUS,
                                       ZX_OID_802_11_QUERY_REAPPLY_REQUEST,
                                       ZX_OID_802_11_STA_CONFIG,
                                       OID_802_11_NETWORK_TYPES_SUPPORTED,
                                       OID_802_11_BSSID_LIST_SCAN | OID_SET_FLAG,
                                       OID_802_11_BSSID_LIST,
                                       kRatesSet,
                                       ZX_OID_VERSION_INFO};
  for (std::size_t i = 0; i < order.size(); ++i) {
    // The first position of each selector must exist and come after the one before it in the
    // expected order.
    ASSERT_LT(first(order[i]), static_cast<long>(selectors.size())) << std::hex << order[i];
    if (i > 0) {
      EXPECT_LT(first(order[i - 1]), first(order[i])) << std::hex << order[i];
    }
  }
}

}  // namespace
