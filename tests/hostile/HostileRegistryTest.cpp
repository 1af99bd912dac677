// SPDX-License-Identifier: GPL-3.0-or-later
// Registries and services that another user could control: none of them may receive a
// single byte of a request, each is reported once, and the request fails as "no device".
// The other user's listener is a child process that switches to uid/gid 65534 where the
// test runs as root; the cases that need such a user are skipped elsewhere.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <signal.h>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

#include "driver/OidCatalogue.h"
#include "driver/ZX7100Access.h"
#include "driver/state/GlobalState.h"
#include "support/PrivateEnvironment.h"
#include "support/RecordingAlertPanel.h"

namespace {

constexpr uid_t kOtherUser = 65534;

// A process that listens on a Unix socket and counts the bytes clients send it; it never
// answers. Runs as kOtherUser when `asOtherUser` (the socket file is made before the switch,
// so it can live in a folder only root may write to, but the listening process, which is
// what a client's peer check sees, is the other user's).
class CountingListener {
 public:
  CountingListener(const std::string& path, bool asOtherUser) {
    int ready[2];
    if (::pipe(ready) != 0 || ::pipe(counts_) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(counts_[0]);
      RunChild(path, asOtherUser, ready[1]);
    }
    ::close(ready[1]);
    ::close(counts_[1]);
    pollfd wait{ready[0], POLLIN, 0};
    char byte = 0;
    listening_ = ::poll(&wait, 1, 5000) == 1 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
  }

  ~CountingListener() { Stop(); }

  bool Listening() const { return listening_; }

  // Stops the listener; the bytes it received from all clients.
  size_t Stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
      uint32_t count = 0;
      while (::read(counts_[0], &count, sizeof count) == sizeof count) received_ += count;
      ::close(counts_[0]);
    }
    return received_;
  }

 private:
  [[noreturn]] void RunChild(const std::string& path, bool asOtherUser, int ready) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::chmod(path.c_str(), 0666) != 0) {
      ::_exit(1);
    }
    if (asOtherUser && (::setresgid(kOtherUser, kOtherUser, kOtherUser) != 0 ||
                        ::setresuid(kOtherUser, kOtherUser, kOtherUser) != 0)) {
      ::_exit(2);
    }
    if (::listen(fd, 8) != 0) ::_exit(3);
    (void)::write(ready, "r", 1);
    while (true) {
      int client = ::accept(fd, nullptr, nullptr);
      if (client < 0) continue;
      uint8_t bytes[4096];
      ssize_t got;
      while ((got = ::read(client, bytes, sizeof bytes)) > 0) {
        const uint32_t count = static_cast<uint32_t>(got);
        (void)::write(counts_[1], &count, sizeof count);
      }
      ::close(client);
    }
  }

  int counts_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool listening_ = false;
  size_t received_ = 0;
};

class HostileRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGlobalState(); }
  void TearDown() override { ResetGlobalState(); }

  static bool RunningAsRoot() { return ::geteuid() == 0; }

  zvtest::PrivateEnvironment environment;
};

TEST_F(HostileRegistryTest, NoByteReachesAServiceAnotherUserControls) {
  struct Case {
    const char* what;
    bool needsOtherUser;
    // Makes the registry (and what it points to); returns the socket path to listen on.
    std::string (*prepare)(const std::string& runtime, const std::string& registry);
    bool listenerIsOtherUser;
    const char* reason;  // empty: trusted
  };
  const Case cases[] = {
      {"own private registry, own service (the listener really counts)", false,
       [](const std::string&, const std::string& registry) {
         ::mkdir(registry.c_str(), 0700);
         return registry + "/Trelvane-0";
       },
       false, ""},
      {"registry made first by another user", true,
       [](const std::string&, const std::string& registry) {
         ::mkdir(registry.c_str(), 0700);
         ::chown(registry.c_str(), kOtherUser, kOtherUser);
         return registry + "/Trelvane-0";
       },
       true, "belongs to another user (uid 65534)"},
      {"registry is a symbolic link to a folder of another user", false,
       [](const std::string& runtime, const std::string& registry) {
         const std::string elsewhere = runtime + "/elsewhere";
         ::mkdir(elsewhere.c_str(), 0700);
         if (::geteuid() == 0) ::chown(elsewhere.c_str(), kOtherUser, kOtherUser);
         ::symlink(elsewhere.c_str(), registry.c_str());
         return elsewhere + "/Trelvane-0";
       },
       true, "is a symbolic link"},
      {"own registry left at 0777 with another user's Trelvane-7", false,
       [](const std::string&, const std::string& registry) {
         ::mkdir(registry.c_str(), 0700);
         ::chmod(registry.c_str(), 0777);
         return registry + "/Trelvane-7";
       },
       true, "can be written by other users (mode 0777)"},
      {"another user's live socket at Trelvane-0 in the own private registry", true,
       [](const std::string&, const std::string& registry) {
         ::mkdir(registry.c_str(), 0700);
         return registry + "/Trelvane-0";
       },
       true, "is held by a process of another user"},
  };

  const std::string runtime = environment.RuntimeDir();
  // The other user must be able to reach the folders below the runtime folder.
  ASSERT_EQ(::chmod(runtime.c_str(), 0711), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsOtherUser && !RunningAsRoot()) {
      std::printf("[ SKIPPED  ] %s: needs root to run a listener as another user\n", c.what);
      continue;
    }
    const std::string registry = environment.RegistryDir();
    // A fresh registry for the next case.
    auto clearRegistry = [&] {
      std::filesystem::remove_all(registry);
      std::filesystem::remove_all(runtime + "/elsewhere");
    };
    const std::string socketPath = c.prepare(runtime, registry);
    const bool asOtherUser = c.listenerIsOtherUser && RunningAsRoot();
    CountingListener listener(socketPath, asOtherUser);
    if (!listener.Listening() && asOtherUser) {
      std::printf("[ SKIPPED  ] %s: cannot switch to uid %u here\n", c.what,
                  static_cast<unsigned>(kOtherUser));
      clearRegistry();
      continue;
    }
    ASSERT_TRUE(listener.Listening());

    zvtest::RecordingAlertPanel alerts;
    ZX7100Access adapter(alerts, std::chrono::milliseconds(300));
    std::vector<std::string> reports;
    adapter.SetDistrustReport([&reports](const std::string& why) { reports.push_back(why); });
    // Twice, as two ticks would: the reason is told once.
    for (int request = 0; request < 2; ++request) {
      uint8_t address[6] = {};
      uint32_t returned = 0;
      EXPECT_FALSE(adapter.OidQueryInformation(OID_802_3_CURRENT_ADDRESS, address, 6, &returned));
    }
    const size_t received = listener.Stop();

    if (*c.reason == '\0') {
      EXPECT_GT(received, 0u);
      EXPECT_TRUE(reports.empty());
    } else {
      EXPECT_EQ(received, 0u);
      ASSERT_EQ(reports.size(), 1u);
      EXPECT_NE(reports[0].find(c.reason), std::string::npos) << reports[0];
    }
    clearRegistry();
  }
}

}  // namespace
