// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for wpa_supplicant's control socket: a real Unix datagram socket at
// <dir>/<iface> that speaks its text protocol from its own thread. Replies come from a
// table the test fills (a command, or a command's first word, to its reply); commands are
// recorded; ATTACH registers the sender for the events the test sends. It can also
// misbehave as a real one may: hold a reply back, never answer, die without a word, or
// flood its listeners with events.
#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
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
  // Closes the socket and leaves its file behind, without a TERMINATING event: a
  // wpa_supplicant killed with SIGKILL.
  void Crash();

  // The reply to `command` exactly, or else to every command starting with `command`
  // and a blank. Without one the reply is "OK\n".
  void Reply(const std::string& command, const std::string& reply);
  // The next commands, whatever they are, get these replies in turn; the table answers
  // again once they are used up.
  void Script(std::vector<std::string> replies);
  // After replying to `command` (matched as Reply matches), sends `event` to the attached
  // clients.
  void EventAfter(const std::string& command, const std::string& event);
  // The replies to `command` (matched as Reply matches) are kept back until ReleaseHeld().
  void Hold(const std::string& command);
  // Sends the replies kept back, to the sockets that asked; returns how many.
  size_t ReleaseHeld();
  size_t HeldCount() const;
  // `command` (matched as Reply matches) is never answered.
  void Drop(const std::string& command);
  // Sends "<3>event" to every attached client.
  void Event(const std::string& event);
  // Sends `event` to the attached clients as fast as their queues take it, from a thread
  // of its own, for `most` or until StopFlood(); a full queue drops the event, as
  // wpa_supplicant does.
  void StartFlood(const std::string& event, std::chrono::milliseconds most);
  void StopFlood();
  bool Flooding() const { return flooding_; }
  // Events the flood has sent so far.
  size_t Flooded() const { return flooded_; }
  std::vector<std::string> Commands() const;
  void ClearCommands();
  size_t AttachedCount() const;

 private:
  struct Held {
    sockaddr_un to;
    socklen_t toLength;
    std::string reply;
  };
  void Serve();
  void CloseSocket();
  std::string ReplyTo(const std::string& command);
  // The entry of `table` for `command` exactly, or for its first word.
  template <typename Table>
  static auto Find(Table& table, const std::string& command);

  std::string dir_;
  std::string path_;
  int fd_ = -1;
  int stopPipe_[2] = {-1, -1};
  std::thread thread_;
  std::thread flood_;
  std::atomic<bool> flooding_{false};
  std::atomic<size_t> flooded_{0};
  mutable std::mutex mutex_;
  std::map<std::string, std::string> replies_;
  std::map<std::string, std::string> eventsAfter_;
  std::set<std::string> held_;
  std::set<std::string> dropped_;
  std::vector<Held> heldReplies_;
  std::vector<std::string> script_;
  size_t scriptNext_ = 0;
  std::vector<std::string> commands_;
  std::vector<sockaddr_un> attached_;
  int nextNetworkId_ = 0;
};

}  // namespace radiotest
