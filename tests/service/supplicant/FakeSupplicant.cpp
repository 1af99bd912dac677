// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeSupplicant.h"

#include <cstring>
#include <poll.h>
#include <unistd.h>

#include <sys/socket.h>

namespace radiotest {

// path_ can be built from dir_ in the initializer list because dir_ is declared first and so is
// initialized first.
FakeSupplicant::FakeSupplicant(std::string dir, std::string iface)
    : dir_(std::move(dir)), path_(dir_ + "/" + iface) {}

FakeSupplicant::~FakeSupplicant() {
  // The flood thread sends on fd_, so it is stopped before Stop closes that descriptor.
  StopFlood();
  Stop();
}

bool FakeSupplicant::Start() {
  fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // address{} zeroes sun_path, and copying at most its size minus one keeps a terminating zero
  // even when the path is too long to fit. The file left by Crash or an earlier run is unlinked
  // next, because bind fails on an existing path.
  std::strncpy(address.sun_path, path_.c_str(), sizeof(address.sun_path) - 1);
  ::unlink(path_.c_str());
  // If the socket, bind or stop pipe fails, no thread starts and false is returned. Any descriptor
  // already opened is closed later by Stop or the destructor.
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::pipe(stopPipe_) != 0) {
    return false;
  }
  thread_ = std::thread([this] { Serve(); });
  return true;
}

// Shared by Stop and Crash. The stop byte wakes Serve's poll, and the join comes before the
// descriptors close, so Serve never uses a closed one.
void FakeSupplicant::CloseSocket() {
  StopFlood();
  if (thread_.joinable()) {
    const char byte = 1;
    (void)!::write(stopPipe_[1], &byte, 1);
    thread_.join();
  }
  // Each descriptor is set to -1 after closing, so a later call, such as the destructor after
  // Stop, closes nothing twice.
  for (int& fd : {std::ref(fd_), std::ref(stopPipe_[0]), std::ref(stopPipe_[1])}) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  // Listeners and kept-back replies belong to the closed socket and are forgotten, so a later
  // Start begins with none attached.
  std::lock_guard lock(mutex_);
  attached_.clear();
  heldReplies_.clear();
}

void FakeSupplicant::Stop() {
  CloseSocket();
  ::unlink(path_.c_str());
}

void FakeSupplicant::Crash() {
  CloseSocket();
}

void FakeSupplicant::Reply(const std::string& command, const std::string& reply) {
  std::lock_guard lock(mutex_);
  // A later call for the same command replaces the earlier reply.
  replies_[command] = reply;
}

void FakeSupplicant::Script(std::vector<std::string> replies) {
  std::lock_guard lock(mutex_);
  script_ = std::move(replies);
  // Restarts at the first reply, so a new script replaces whatever was left of the old one.
  scriptNext_ = 0;
}

void FakeSupplicant::EventAfter(const std::string& command, const std::string& event) {
  std::lock_guard lock(mutex_);
  eventsAfter_[command] = event;
}

void FakeSupplicant::Hold(const std::string& command) {
  std::lock_guard lock(mutex_);
  held_.insert(command);
}

// Clearing held_ first means matching commands that arrive afterwards are answered at once. The
// count includes replies whose sendto failed, since its result is not checked.
size_t FakeSupplicant::ReleaseHeld() {
  std::lock_guard lock(mutex_);
  held_.clear();
  for (const Held& held : heldReplies_) {
    ::sendto(fd_, held.reply.data(), held.reply.size(), MSG_DONTWAIT,
             reinterpret_cast<const sockaddr*>(&held.to), held.toLength);
  }
  const size_t count = heldReplies_.size();
  heldReplies_.clear();
  return count;
}

size_t FakeSupplicant::HeldCount() const {
  std::lock_guard lock(mutex_);
  return heldReplies_.size();
}

void FakeSupplicant::Drop(const std::string& command) {
  std::lock_guard lock(mutex_);
  dropped_.insert(command);
}

void FakeSupplicant::Event(const std::string& event) {
  const std::string message = "<3>" + event;
  std::lock_guard lock(mutex_);
  // Sent under the lock, so an ATTACH handled meanwhile waits and the list cannot change mid-loop.
  for (const sockaddr_un& client : attached_) {
    ::sendto(fd_, message.data(), message.size(), 0, reinterpret_cast<const sockaddr*>(&client),
             sizeof(client));
  }
}

// Any running flood is stopped and joined before the counters reset, so two floods never run at
// once. The client list is copied under the lock: clients that attach later are not flooded, and
// the thread never holds the mutex.
void FakeSupplicant::StartFlood(const std::string& event, std::chrono::milliseconds most) {
  StopFlood();
  flooded_ = 0;
  flooding_ = true;
  std::vector<sockaddr_un> clients;
  {
    std::lock_guard lock(mutex_);
    clients = attached_;
  }
  const auto end = std::chrono::steady_clock::now() + most;
  flood_ = std::thread([this, clients, end, message = "<3>" + event] {
    while (flooding_ && std::chrono::steady_clock::now() < end) {
      for (const sockaddr_un& client : clients) {
        // MSG_DONTWAIT makes a full receive queue fail the send instead of blocking, and only
        // sends that went through count in flooded_.
        if (::sendto(fd_, message.data(), message.size(), MSG_DONTWAIT,
                     reinterpret_cast<const sockaddr*>(&client), sizeof(client)) > 0) {
          ++flooded_;
        }
      }
    }
    // The thread clears the flag itself when time runs out, so Flooding() turns false without a
    // call to StopFlood.
    flooding_ = false;
  });
}

void FakeSupplicant::StopFlood() {
  // The flag is cleared before the join, so the loop ends at its next check.
  flooding_ = false;
  if (flood_.joinable()) flood_.join();
}

std::vector<std::string> FakeSupplicant::Commands() const {
  std::lock_guard lock(mutex_);
  return commands_;
}

void FakeSupplicant::ClearCommands() {
  std::lock_guard lock(mutex_);
  commands_.clear();
}

size_t FakeSupplicant::AttachedCount() const {
  std::lock_guard lock(mutex_);
  return attached_.size();
}

template <typename Table>
auto FakeSupplicant::Find(Table& table, const std::string& command) {
  // An exact match wins. Otherwise the text before the first blank is tried, so "SET_NETWORK 0
  // ssid x" finds a "SET_NETWORK" entry. With no blank, find gives npos and the second lookup
  // repeats the first.
  if (auto it = table.find(command); it != table.end()) return it;
  return table.find(command.substr(0, command.find(' ')));
}

std::string FakeSupplicant::ReplyTo(const std::string& command) {
  std::lock_guard lock(mutex_);
  // Recorded before any reply is chosen, so scripted, held and dropped commands all show in
  // Commands().
  commands_.push_back(command);
  // The script is used first, then the table, then the built-in answers.
  if (scriptNext_ < script_.size()) return script_[scriptNext_++];
  if (auto it = Find(replies_, command); it != replies_.end()) return it->second;
  // Network ids count 0, 1, 2, … over the fake's whole life, and a table entry for ADD_NETWORK
  // overrides them.
  if (command == "ADD_NETWORK") return std::to_string(nextNetworkId_++) + "\n";
  if (command == "PING") return "PONG\n";
  if (command.starts_with("BSS ")) return "";  // no (more) scan results
  return "OK\n";
}

void FakeSupplicant::Serve() {
  while (true) {
    pollfd polls[2] = {{fd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    // A failed poll, such as one interrupted by a signal, is simply retried.
    if (::poll(polls, 2, -1) < 0) continue;
    // A byte on the stop pipe ends the thread even if a datagram is also waiting.
    if (polls[1].revents != 0) return;
    char buffer[8192];
    sockaddr_un from{};
    socklen_t fromLength = sizeof(from);
    const ssize_t got = ::recvfrom(fd_, buffer, sizeof(buffer), MSG_DONTWAIT,
                                   reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (got < 0) continue;
    const std::string command(buffer, static_cast<size_t>(got));
    // ATTACH and DETACH are recorded and answered OK here without reaching ReplyTo, so they use up
    // no scripted reply. Only ATTACH adds the sender to the listeners.
    if (command == "ATTACH" || command == "DETACH") {
      std::lock_guard lock(mutex_);
      if (command == "ATTACH") attached_.push_back(from);
      commands_.push_back(command);
    }
    const std::string reply =
        command == "ATTACH" || command == "DETACH" ? "OK\n" : ReplyTo(command);
    {
      std::lock_guard lock(mutex_);
      // Dropped is checked before held, so a command in both sets is never answered. The continue
      // leaves the block, which releases the lock.
      if (Find(dropped_, command) != dropped_.end()) continue;
      if (Find(held_, command) != held_.end()) {
        // The sender's address is kept so that ReleaseHeld replies to the socket that asked.
        heldReplies_.push_back(Held{from, fromLength, reply});
        continue;
      }
    }
    ::sendto(fd_, reply.data(), reply.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from),
             fromLength);
    // Events follow only a reply actually sent, so a held or dropped command triggers none.
    std::string event;
    {
      std::lock_guard lock(mutex_);
      // The event is copied out under the lock and sent after the lock is released, because Event
      // takes the same non-recursive mutex.
      if (auto it = Find(eventsAfter_, command); it != eventsAfter_.end()) event = it->second;
    }
    if (!event.empty()) Event(event);
  }
}

}  // namespace radiotest
