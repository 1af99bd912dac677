// SPDX-License-Identifier: GPL-3.0-or-later
#include "supplicant/WpaControl.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <wpa_ctrl.h>

namespace service::supplicant {
namespace {

// Large enough for the longest reply the backend asks for (BSS with its elements).
constexpr size_t kReplyCapacity = 16384;

double MonotonicMs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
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

WpaControl::~WpaControl() {
  Close();
}

bool WpaControl::Open(const std::string& controlDir, const std::string& iface, std::string* error) {
  Close();
  const std::string path = controlDir + "/" + iface;
  command_ = wpa_ctrl_open(path.c_str());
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
  size_t length = reply.size() - 1;
  if (wpa_ctrl_request(command_, command.data(), command.size(), reply.data(), &length, nullptr) !=
      0) {
    if (trace_)
      std::fprintf(stderr, "trelvaned: %.1f > %s: no answer\n", MonotonicMs(),
                   TracedCommand(command).c_str());
    return std::nullopt;
  }
  reply.resize(length);
  if (trace_) {
    std::fprintf(stderr, "trelvaned: %.1f > %s: %s\n", MonotonicMs(),
                 TracedCommand(command).c_str(), FirstLine(reply).c_str());
  }
  return reply;
}

bool WpaControl::RequestOk(const std::string& command) {
  auto reply = Request(command);
  return reply && reply->starts_with("OK");
}

int WpaControl::EventDescriptor() const {
  return events_ != nullptr ? wpa_ctrl_get_fd(events_) : -1;
}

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
    size_t length = sizeof(buffer) - 1;
    if (wpa_ctrl_recv(events_, buffer, &length) != 0) {
      *lost = true;
      break;
    }
    events.push_back(WithoutPriority(std::string(buffer, length)));
    if (trace_)
      std::fprintf(stderr, "trelvaned: %.1f < %s\n", MonotonicMs(), events.back().c_str());
  }
  return events;
}

}  // namespace service::supplicant
