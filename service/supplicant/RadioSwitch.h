// SPDX-License-Identifier: GPL-3.0-or-later
// The radio switch of one wireless interface: its phy's rfkill entry, read from sysfs and
// changed through /dev/rfkill.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace service::supplicant {

class RadioSwitch {
 public:
  // `sysfsRoot` is "/sys" on a real system; tests give a directory of their own.
  explicit RadioSwitch(std::string iface, std::string sysfsRoot = "/sys",
                       std::string device = "/dev/rfkill");

  // Whether the radio transmits: neither soft- nor hard-blocked. nullopt when the
  // interface has no rfkill entry.
  std::optional<bool> On() const;
  // Soft-blocks or unblocks the radio; false with the reason when the kernel refuses.
  bool Set(bool on, std::string* error) const;

 private:
  std::optional<uint32_t> Index() const;

  std::string iface_;
  std::string sysfsRoot_;
  std::string device_;
};

}  // namespace service::supplicant
