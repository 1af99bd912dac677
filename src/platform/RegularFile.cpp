// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include "platform/FileDescriptor.h"

namespace platform {
namespace {

// Builds a kRefused result; `mode` is passed only by the size refusals, where the file was opened
// and its attributes read, so every other refusal leaves it at 0.
RegularFileRead Refused(std::string reason, mode_t mode = 0) {
  RegularFileRead result;
  result.status = RegularFileRead::Status::kRefused;
  result.reason = std::move(reason);
  result.mode = mode;
  return result;
}

// Whole multiples of a MiB read as "N MiB", e.g. 8388608 gives "8 MiB"; any other count is given
// in bytes.
std::string SizeText(size_t bytes) {
  constexpr size_t kMiB = 1024 * 1024;
  return bytes % kMiB == 0 ? std::to_string(bytes / kMiB) + " MiB"
                           : std::to_string(bytes) + " bytes";
}

}  // namespace

RegularFileRead ReadRegularFile(const std::string& path, size_t maxSize) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer for ever.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) {
    // A missing file or folder on the way returns the default result, kMissing, not a refusal.
    if (errno == ENOENT || errno == ENOTDIR) return {};
    return Refused(std::string("it cannot be opened (") + std::strerror(errno) + ")");
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return Refused("its attributes cannot be read");
  const mode_t mode = info.st_mode & 07777;
  if (!S_ISREG(info.st_mode)) return Refused("it is not a regular file");
  // Checked before any allocation, so a huge file never gets a buffer of its size.
  if (info.st_size < 0 || static_cast<uint64_t>(info.st_size) > maxSize) {
    return Refused("it is larger than " + SizeText(maxSize), mode);
  }

  RegularFileRead result;
  result.mode = mode;
  result.bytes.resize(static_cast<size_t>(info.st_size));
  size_t filled = 0;
  for (;;) {
    // One byte of room beyond the bound shows a file that grew past it since fstat.
    if (result.bytes.size() < filled + 1) {
      if (filled > maxSize) return Refused("it is larger than " + SizeText(maxSize), mode);
      result.bytes.resize(std::min(maxSize + 1, filled + 16384));
    }
    const ssize_t n = ::read(fd.get(), result.bytes.data() + filled, result.bytes.size() - filled);
    // An interrupted read is retried rather than taken as a failure.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Refused(std::string("it cannot be read (") + std::strerror(errno) + ")");
    if (n == 0) break;
    filled += static_cast<size_t>(n);
  }
  if (filled > maxSize) return Refused("it is larger than " + SizeText(maxSize), mode);
  result.bytes.resize(filled);
  result.status = RegularFileRead::Status::kRead;
  return result;
}

}  // namespace platform
