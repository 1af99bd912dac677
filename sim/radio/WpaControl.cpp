// SPDX-License-Identifier: GPL-3.0-or-later
#include "radio/WpaControl.h"

#include <cerrno>
#include <cstring>
#include <wpa_ctrl.h>

namespace sim::radio {
namespace {

// Large enough for the longest reply the backend asks for (BSS with its elements).
constexpr size_t kReplyCapacity = 16384;

}  // namespace

// "<3>CTRL-EVENT-CONNECTED x" becomes "CTRL-EVENT-CONNECTED x"; text that starts with '<' but has
// no '>' is returned unchanged.
std::string WithoutPriority(const std::string& message) {
  if (!message.empty() && message[0] == '<') {
    const size_t end = message.find('>');
    if (end != std::string::npos) return message.substr(end + 1);
  }
  return message;
}

WpaControl::~WpaControl() {
  Close();
}

bool WpaControl::Open(const std::string& controlDir, const std::string& iface, std::string* error) {
  // Closing first means that a second Open on the same object never leaves the earlier connections
  // behind.
  Close();
  const std::string path = controlDir + "/" + iface;
  command_ = wpa_ctrl_open(path.c_str());
  // The event connection is tried only after the command connection was made; on failure, errno
  // below describes whichever open failed.
  events_ = command_ != nullptr ? wpa_ctrl_open(path.c_str()) : nullptr;
  if (command_ == nullptr || events_ == nullptr) {
    *error = "cannot reach wpa_supplicant at " + path + ": " + std::strerror(errno);
    Close();
    return false;
  }
  if (wpa_ctrl_attach(events_) != 0) {
    *error = "wpa_supplicant at " + path + " refused to send its events";
    Close();
    return false;
  }
  return true;
}

void WpaControl::Close() {
  // Only Close detaches the event connection; Abandon skips this step and goes straight to closing
  // both connections.
  if (events_ != nullptr) wpa_ctrl_detach(events_);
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

std::optional<std::string> WpaControl::Request(const std::string& command) {
  if (command_ == nullptr) return std::nullopt;
  std::string reply(kReplyCapacity, '\0');
  // The length goes in as the capacity less one byte and comes back as the size of the reply, to
  // which the string is then cut.
  size_t length = reply.size() - 1;
  if (wpa_ctrl_request(command_, command.data(), command.size(), reply.data(), &length, nullptr) !=
      0) {
    return std::nullopt;
  }
  reply.resize(length);
  return reply;
}

bool WpaControl::RequestOk(const std::string& command) {
  auto reply = Request(command);
  // A missing reply counts as a failure, just like any text that does not begin with "OK".
  return reply && reply->starts_with("OK");
}

int WpaControl::EventDescriptor() const {
  return events_ != nullptr ? wpa_ctrl_get_fd(events_) : -1;
}

// Drains every event waiting now; a negative pending count or a failed receive marks the
// connection as lost and keeps the events already read.
std::vector<std::string> WpaControl::ReadEvents(bool* lost) {
  std::vector<std::string> events;
  *lost = false;
  if (events_ == nullptr) return events;
  while (true) {
    const int pending = wpa_ctrl_pending(events_);
    if (pending < 0) {
      *lost = true;
      break;
    }
    if (pending == 0) break;
    char buffer[4096];
    // One byte of the buffer is kept back, as in Request.
    size_t length = sizeof(buffer) - 1;
    if (wpa_ctrl_recv(events_, buffer, &length) != 0) {
      *lost = true;
      break;
    }
    events.push_back(WithoutPriority(std::string(buffer, length)));
  }
  return events;
}

}  // namespace sim::radio
