// SPDX-License-Identifier: GPL-3.0-or-later
#include "supplicant/RadioSwitch.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <linux/rfkill.h>

#include "supplicant/ReplyText.h"

namespace service::supplicant {
namespace {

// Reads and changes the soft block of one interface's radio. Index finds the phy's rfkill number
// by listing the interface's phy80211 folder in sysfs. On reads that entry's soft and hard files
// through ReadNumber, which takes the first line as a whole decimal integer. Set writes a change
// request for that index to the rfkill device. Both look up the index again on every call, so
// nothing is kept between calls.
std::optional<int64_t> ReadNumber(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::string text;
  if (!std::getline(file, text)) return std::nullopt;
  return ParseInteger(text);
}

}  // namespace

RadioSwitch::RadioSwitch(std::string iface, std::string sysfsRoot, std::string device)
    : iface_(std::move(iface)), sysfsRoot_(std::move(sysfsRoot)), device_(std::move(device)) {}

std::optional<uint32_t> RadioSwitch::Index() const {
  // /sys/class/net/<iface>/phy80211/rfkill<N>
  const std::filesystem::path phy =
      std::filesystem::path(sysfsRoot_) / "class/net" / iface_ / "phy80211";
  // The error_code form ends the loop with no entries when the folder is missing, instead of
  // throwing, so an interface without a phy gives nullopt.
  std::error_code fault;
  for (const auto& entry : std::filesystem::directory_iterator(phy, fault)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with("rfkill")) continue;
    // substr(6) skips "rfkill": "rfkill3" gives 3, while a bare "rfkill" leaves empty text, which
    // ParseInteger refuses.
    auto index = ParseInteger(std::string_view(name).substr(6));
    if (index && *index >= 0 && *index <= UINT32_MAX) return static_cast<uint32_t>(*index);
  }
  return std::nullopt;
}

std::optional<bool> RadioSwitch::On() const {
  auto index = Index();
  if (!index) return std::nullopt;
  const std::filesystem::path entry =
      std::filesystem::path(sysfsRoot_) / "class/rfkill" / ("rfkill" + std::to_string(*index));
  auto soft = ReadNumber(entry / "soft");
  auto hard = ReadNumber(entry / "hard");
  if (!soft || !hard) return std::nullopt;
  // The radio counts as on only when both are 0; Set changes only the soft block, so a hard block
  // of 1 keeps this false.
  return *soft == 0 && *hard == 0;
}

bool RadioSwitch::Set(bool on, std::string* error) const {
  auto index = Index();
  if (!index) {
    *error = iface_ + " has no radio switch";
    return false;
  }
  const int fd = ::open(device_.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = "cannot open " + device_ + ": " + std::strerror(errno);
    return false;
  }
  rfkill_event event{};
  event.idx = *index;
  event.op = RFKILL_OP_CHANGE;
  event.soft = on ? 0 : 1;
  const ssize_t written = ::write(fd, &event, RFKILL_EVENT_SIZE_V1);
  // errno is saved before close can overwrite it, so the reported reason belongs to the write.
  const int fault = errno;
  ::close(fd);
  if (written != static_cast<ssize_t>(RFKILL_EVENT_SIZE_V1)) {
    *error = "cannot switch the radio: " + std::string(std::strerror(fault));
    return false;
  }
  return true;
}

}  // namespace service::supplicant
