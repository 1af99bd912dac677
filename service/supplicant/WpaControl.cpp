// SPDX-License-Identifier: GPL-3.0-or-later
#include "supplicant/WpaControl.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <unistd.h>
#include <wpa_ctrl.h>

#include <sys/socket.h>
#include <sys/stat.h>

namespace service::supplicant {
namespace {

// Large enough for the longest reply the backend asks for (BSS with its elements).
constexpr size_t kReplyCapacity = 16384;
// Room for one event; wpa_supplicant's events are far shorter.
constexpr size_t kEventCapacity = 4096;

double MonotonicMs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

// Milliseconds left until `deadline`, at least 0.
int MillisecondsLeft(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

std::string TracedCommand(const std::string& command) {
  if (!command.starts_with("SET_NETWORK ")) return command;
  // "SET_NETWORK <id> <field> <value>": up to the end of the field.
  const size_t id = command.find(' ', 12);
  const size_t field = id == std::string::npos ? id : command.find(' ', id + 1);
  return field == std::string::npos ? command : command.substr(0, field);
}

std::string WithoutPriority(const std::string& message) {
  if (!message.empty() && message[0] == '<') {
    const size_t end = message.find('>');
    if (end != std::string::npos) return message.substr(end + 1);
  }
  return message;
}

std::string MakePrivateSocketDir(const std::string& base, std::string* error) {
  std::string pattern = base + "/trelvaned-wpa-XXXXXX";
  // mkdtemp creates the folder with mode 0700 under a name nobody could have taken before.
  if (::mkdtemp(pattern.data()) == nullptr) {
    *error = "cannot create a folder for wpa_supplicant's client sockets in " + base + ": " +
             std::strerror(errno);
    return "";
  }
  return pattern;
}

WpaControl::~WpaControl() {
  Close();
  if (!clientDir_.empty()) ::rmdir(clientDir_.c_str());
}

bool WpaControl::EnsureClientDir(std::string* error) {
  // The folder goes when the runtime folder it lives in goes (the user logged out).
  struct stat info {};
  if (!clientDir_.empty() && ::lstat(clientDir_.c_str(), &info) == 0) return true;
  clientDir_.clear();
  for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    const char* base = std::getenv(variable);
    if (base == nullptr || base[0] != '/') continue;
    std::string ignored;
    clientDir_ = MakePrivateSocketDir(base, &ignored);
    if (!clientDir_.empty()) return true;
  }
  clientDir_ = MakePrivateSocketDir("/tmp", error);
  return !clientDir_.empty();
}

wpa_ctrl* WpaControl::Connect() const {
  return wpa_ctrl_open2(path_.c_str(), clientDir_.c_str());
}

bool WpaControl::Open(const std::string& controlDir, const std::string& iface, std::string* error) {
  Close();
  if (!EnsureClientDir(error)) return false;
  path_ = controlDir + "/" + iface;
  lost_ = false;
  command_ = Connect();
  events_ = command_ != nullptr ? Connect() : nullptr;
  if (command_ == nullptr || events_ == nullptr) {
    *error = "cannot reach wpa_supplicant at " + path_ + ": " + std::strerror(errno);
    Abandon();
    return false;
  }
  // ATTACH goes through the bounded request, on the event connection: the library's own
  // attach would wait up to 10 s for a silent peer.
  std::swap(command_, events_);
  const auto attached = Request("ATTACH", std::chrono::milliseconds(1000));
  std::swap(command_, events_);
  if (!attached || !attached->starts_with("OK")) {
    *error = "wpa_supplicant at " + path_ + " refused to send its events";
    Abandon();
    return false;
  }
  return true;
}

void WpaControl::Close() {
  if (events_ != nullptr && !lost_) {
    std::swap(command_, events_);
    Request("DETACH", std::chrono::milliseconds(200));
    std::swap(command_, events_);
  }
  Abandon();
}

void WpaControl::Abandon() {
  if (events_ != nullptr) {
    wpa_ctrl_close(events_);
    events_ = nullptr;
  }
  if (command_ != nullptr) {
    wpa_ctrl_close(command_);
    command_ = nullptr;
  }
}

void WpaControl::ReopenCommand() {
  if (command_ != nullptr) wpa_ctrl_close(command_);
  command_ = Connect();
  // No socket to connect to: wpa_supplicant has gone. The event connection stays until the
  // owner abandons both.
  if (command_ == nullptr) lost_ = true;
}

void WpaControl::Trace(const std::string& command, const char* outcome) const {
  if (trace_) {
    std::fprintf(stderr, "trelvaned: %.1f > %s: %s\n", MonotonicMs(),
                 TracedCommand(command).c_str(), outcome);
  }
}

std::optional<std::string> WpaControl::Request(const std::string& command,
                                               std::chrono::milliseconds limit) {
  if (command_ == nullptr || lost_) return std::nullopt;
  const int fd = wpa_ctrl_get_fd(command_);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  if (::send(fd, command.data(), command.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0) {
    // A full queue is a peer that does not read: treated as no answer. Any other failure
    // (ECONNREFUSED once the socket's owner died) means it has gone.
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      Trace(command, "not taken");
      ReopenCommand();
    } else {
      Trace(command, "gone");
      lost_ = true;
    }
    return std::nullopt;
  }
  std::string reply(kReplyCapacity, '\0');
  while (true) {
    pollfd wait{fd, POLLIN, 0};
    const int ready = ::poll(&wait, 1, MillisecondsLeft(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    const ssize_t got = ::recv(fd, reply.data(), reply.size(), MSG_DONTWAIT);
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      Trace(command, "gone");
      lost_ = true;
      return std::nullopt;
    }
    // An unsolicited message ("<N>...") is no reply; the command connection is not
    // attached, but wpa_supplicant may still send one.
    if (got > 0 && reply[0] == '<') continue;
    reply.resize(static_cast<size_t>(got));
    if (trace_) Trace(command, FirstLine(reply).c_str());
    return reply;
  }
  Trace(command, "no answer");
  ReopenCommand();
  return std::nullopt;
}

int WpaControl::EventDescriptor() const {
  return events_ != nullptr ? wpa_ctrl_get_fd(events_) : -1;
}

std::vector<std::string> WpaControl::ReadEvents(size_t most, bool* lost) {
  std::vector<std::string> events;
  *lost = false;
  if (events_ == nullptr) {
    *lost = lost_;
    return events;
  }
  const int fd = wpa_ctrl_get_fd(events_);
  std::string buffer(kEventCapacity, '\0');
  while (events.size() < most) {
    const ssize_t got = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) *lost = true;
      break;
    }
    events.push_back(WithoutPriority(buffer.substr(0, static_cast<size_t>(got))));
    if (trace_)
      std::fprintf(stderr, "trelvaned: %.1f < %s\n", MonotonicMs(), events.back().c_str());
  }
  return events;
}

}  // namespace service::supplicant
