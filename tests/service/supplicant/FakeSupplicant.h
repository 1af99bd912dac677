// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for wpa_supplicant's control socket: a real Unix datagram socket at
// <dir>/<iface> that speaks its text protocol from its own thread. Replies come from a
// table the test fills (a command, or a command's first word, to its reply); commands are
// recorded; ATTACH registers the sender for the events the test sends.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/un.h>

namespace radiotest {

class FakeSupplicant {
 public:
  FakeSupplicant(std::string dir, std::string iface);
  ~FakeSupplicant();
  FakeSupplicant(const FakeSupplicant&) = delete;
  FakeSupplicant& operator=(const FakeSupplicant&) = delete;

  bool Start();
  // Closes the socket and removes its file, as a wpa_supplicant that ends.
  void Stop();

  // The reply to `command` exactly, or else to every command starting with `command`
  // and a blank. Without one the reply is "OK\n".
  void Reply(const std::string& command, const std::string& reply);
  // After replying to `command` (exactly), sends `event` to the attached clients.
  void EventAfter(const std::string& command, const std::string& event);
  // Sends "<3>event" to every attached client.
  void Event(const std::string& event);
  std::vector<std::string> Commands() const;
  void ClearCommands();
  size_t AttachedCount() const;

 private:
  void Serve();
  std::string ReplyTo(const std::string& command);

  std::string dir_;
  std::string path_;
  int fd_ = -1;
  int stopPipe_[2] = {-1, -1};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> replies_;
  std::map<std::string, std::string> eventsAfter_;
  std::vector<std::string> commands_;
  std::vector<sockaddr_un> attached_;
  int nextNetworkId_ = 0;
};

}  // namespace radiotest
