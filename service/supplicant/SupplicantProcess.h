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

  // Starts `program` for `iface` with its control directory `controlDir` (created with
  // mode 0770 when missing); false with the reason.
  bool Start(const std::string& program, const std::string& iface, const std::string& controlDir,
             std::string* error);
  // Whether the process still runs (reaps it when it has ended).
  bool Running();
  void Stop();

 private:
  pid_t pid_ = -1;
};

}  // namespace service::supplicant
