// SPDX-License-Identifier: GPL-3.0-or-later
// The two connections to wpa_supplicant's control socket of one interface: one for
// commands, one attached to its event stream.
//
// One command is in flight at a time and every wait for its reply is bounded. A command
// whose reply does not come in time closes the command connection and opens a new one, so
// that a late reply can never be taken for the answer to the next command. The client
// sockets live in a private folder of this process, where no other user can take their
// names.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

struct wpa_ctrl;

namespace service::supplicant {

class WpaControl {
 public:
  WpaControl() = default;
  ~WpaControl();
  WpaControl(const WpaControl&) = delete;
  WpaControl& operator=(const WpaControl&) = delete;

  // Connects to `<controlDir>/<iface>` and attaches to the event stream; false with the
  // reason when wpa_supplicant is not there or refuses.
  bool Open(const std::string& controlDir, const std::string& iface, std::string* error);
  void Close();
  // Closes without saying goodbye, for a wpa_supplicant that has gone: a DETACH to a dying
  // peer could wait for its answer for seconds.
  void Abandon();
  bool IsOpen() const { return command_ != nullptr; }
  // Whether wpa_supplicant is known to be gone: a command could not be sent, or the command
  // connection could not be made again after a timeout.
  bool Lost() const { return lost_; }
  // Writes every command, its reply's first line and every event to stderr with the
  // monotonic time in milliseconds, for lining the backend's steps up with other logs.
  // Values of SET_NETWORK are left out: they may be keys.
  void SetTrace(bool on) { trace_ = on; }

  // One command and its reply text, waiting at most `limit`; nullopt when wpa_supplicant
  // did not answer in time (the command connection is then a new one) or is gone.
  std::optional<std::string> Request(const std::string& command, std::chrono::milliseconds limit);

  // Readable when events wait; -1 while closed.
  int EventDescriptor() const;
  // At most `most` of the waiting events, without their "<N>" priority prefix; the rest wait
  // for the next call. `lost` is set when the event connection broke.
  std::vector<std::string> ReadEvents(size_t most, bool* lost);

  // The private folder of the client sockets ("" until the first Open).
  const std::string& ClientDir() const { return clientDir_; }

 private:
  bool EnsureClientDir(std::string* error);
  wpa_ctrl* Connect() const;
  // Replaces the command connection after a command went unanswered.
  void ReopenCommand();
  void Trace(const std::string& command, const char* outcome) const;

  std::string path_;
  std::string clientDir_;
  wpa_ctrl* command_ = nullptr;
  wpa_ctrl* events_ = nullptr;
  bool lost_ = false;
  bool trace_ = false;
};

// The part of a command that the trace shows: SET_NETWORK without its value.
std::string TracedCommand(const std::string& command);

// "<3>CTRL-EVENT-..." without the priority prefix.
std::string WithoutPriority(const std::string& message);

// Makes a fresh folder of mode 0700 for this process's client sockets under `base`;
// "" with the reason when it cannot.
std::string MakePrivateSocketDir(const std::string& base, std::string* error);

}  // namespace service::supplicant
