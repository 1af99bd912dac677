// SPDX-License-Identifier: GPL-3.0-or-later
// A wpa_supplicant of our own for one interface (--spawn-supplicant): started with its
// control socket in a directory we choose, stopped when the service ends.
#pragma once

#include <string>

#include <sys/types.h>

namespace service::supplicant {

class SupplicantProcess {
 public:
  SupplicantProcess() = default;
  ~SupplicantProcess();
  SupplicantProcess(const SupplicantProcess&) = delete;
  SupplicantProcess& operator=(const SupplicantProcess&) = delete;

  // Starts `program` for `iface` with its control directory `controlDir` (mode 0700, this
  // user's: created when missing, refused when another user owns it), with no signal
  // blocked or ignored; false with the reason.
  bool Start(const std::string& program, const std::string& iface, const std::string& controlDir,
             std::string* error);
  // Whether the process still runs (reaps it when it has ended).
  bool Running();
  // Ends it with SIGTERM (SIGKILL after 5 s) and removes its control socket; false when it
  // had to be killed.
  bool Stop();
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::string socketPath_;
};

}  // namespace service::supplicant
