// SPDX-License-Identifier: GPL-3.0-or-later
#include "PropertyListChecks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <variant>
#include <vector>

#include <sys/stat.h>

#include "FuzzCheck.h"

namespace fuzz {

// The folder is made once per process, on the first call. It prefers /dev/shm when that is a
// directory and otherwise uses /tmp; a failed mkdtemp stops the run through FUZZ_CHECK.
const std::string& ScratchFolder() {
  static const std::string folder = [] {
    struct stat info {};
    std::string base =
        ::stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode) ? "/dev/shm" : "/tmp";
    std::string pattern = base + "/zv-fuzz-XXXXXX";
    FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr);
    return pattern;
  }();
  return folder;
}

void WriteScratchFile(const std::string& path, const uint8_t* data, size_t size) {
  // O_TRUNC makes sure a longer earlier input leaves no tail behind this one.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  FUZZ_CHECK(fd >= 0);
  size_t done = 0;
  while (done < size) {
    ssize_t written = ::write(fd, data + done, size - done);
    FUZZ_CHECK(written > 0);
    done += static_cast<size_t>(written);
  }
  ::close(fd);
}

// Equality as a save and reload leaves it: the same kind of value, NaN equal to NaN, and dates
// equal within a second.
bool SameAfterSave(const platform::PlistValue& a, const platform::PlistValue& b) {
  using namespace platform;
  const auto& x = a.storage();
  const auto& y = b.storage();
  if (x.index() != y.index()) return false;
  if (auto* d = std::get_if<double>(&x)) {
    const double e = std::get<double>(y);
    return (std::isnan(*d) && std::isnan(e)) || *d == e;
  }
  if (auto* d = std::get_if<PlistDate>(&x)) {
    // A date file holds whole seconds in 32 bits; one outside is saved as the nearest end,
    // and libplist cuts a fraction towards zero or down depending on the sign.
    auto kept = [](double seconds) {
      // For example, 3e9 seconds and 4e9 seconds both become INT32_MAX and so compare equal.
      return std::clamp(seconds, double{INT32_MIN}, double{INT32_MAX});
    };
    return std::fabs(kept(d->secondsSince2001) - kept(std::get<PlistDate>(y).secondsSince2001)) < 1;
  }
  if (auto* array = std::get_if<PlistArray>(&x)) {
    const auto& other = std::get<PlistArray>(y);
    if (array->size() != other.size()) return false;
    for (size_t i = 0; i < array->size(); ++i) {
      if (!SameAfterSave((*array)[i], other[i])) return false;
    }
    return true;
  }
  if (auto* dict = std::get_if<PlistDict>(&x)) {
    const auto& other = std::get<PlistDict>(y);
    if (dict->size() != other.size()) return false;
    // Keys are compared pairwise in iteration order, so the same keys in a different order count
    // as different.
    for (auto i = dict->begin(), j = other.begin(); i != dict->end(); ++i, ++j) {
      if (i->first != j->first || !SameAfterSave(i->second, j->second)) return false;
    }
    return true;
  }
  // All other kinds are compared with plain ==.
  return a == b;
}

void CheckSaveLosesNothing(const std::string& path, const uint8_t* data, size_t size, bool used,
                           const std::function<bool(const platform::KeptAsideReport&)>& save) {
  std::vector<platform::KeptAsideFile> kept;
  // The save gets a callback that records each file it keeps aside, and the save must succeed.
  FUZZ_CHECK(save([&](const platform::KeptAsideFile& file) { kept.push_back(file); }));
  // An empty file holds nothing to lose and is simply replaced.
  const bool mustKeep = size > 0 && !used;
  FUZZ_CHECK(kept.size() == (mustKeep ? 1u : 0u));
  if (kept.empty()) return;
  FUZZ_CHECK(kept[0].path == path);
  const int fd = ::open(kept[0].keptAs.c_str(), O_RDONLY | O_CLOEXEC);
  FUZZ_CHECK(fd >= 0);
  // One byte more than the input, so a kept file that is longer shows up as filled > size.
  std::string bytes(size + 1, '\0');
  size_t filled = 0;
  for (ssize_t n; (n = ::read(fd, bytes.data() + filled, bytes.size() - filled)) > 0;) {
    filled += static_cast<size_t>(n);
  }
  ::close(fd);
  // The kept-aside copy must match the input byte for byte; it is then deleted so the scratch
  // folder does not fill up.
  FUZZ_CHECK(filled == size && (size == 0 || std::memcmp(data, bytes.data(), size) == 0));
  ::unlink(kept[0].keptAs.c_str());
}

void CheckSaveKeeps(const platform::PlistValue& value) {
  // A serialize-then-parse round trip must succeed and give back an equal value.
  const std::string text = platform::SerializePropertyList(value);
  FUZZ_CHECK(!text.empty());
  const auto again = platform::ParsePropertyList(text);
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(SameAfterSave(value, *again));
}

}  // namespace fuzz
