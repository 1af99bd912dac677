// SPDX-License-Identifier: GPL-3.0-or-later
// The two connections to wpa_supplicant's control socket of one interface: one for
// commands, one attached to its event stream.
#pragma once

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
  // Writes every command, its reply's first line and every event to stderr with the
  // monotonic time in milliseconds, for lining the backend's steps up with other logs.
  // Values of SET_NETWORK are left out: they may be keys.
  void SetTrace(bool on) { trace_ = on; }

  // One command and its reply text; nullopt when wpa_supplicant did not answer.
  std::optional<std::string> Request(const std::string& command);
  // Whether the reply of `command` is "OK".
  bool RequestOk(const std::string& command);

  // Readable when events wait; -1 while closed.
  int EventDescriptor() const;
  // The waiting events, without their "<N>" priority prefix. `lost` is set when the
  // event connection broke (wpa_supplicant went away).
  std::vector<std::string> ReadEvents(bool* lost);

 private:
  wpa_ctrl* command_ = nullptr;
  wpa_ctrl* events_ = nullptr;
  bool trace_ = false;
};

// The part of a command that the trace shows: SET_NETWORK without its value.
std::string TracedCommand(const std::string& command);

// "<3>CTRL-EVENT-..." without the priority prefix.
std::string WithoutPriority(const std::string& message);

}  // namespace service::supplicant
