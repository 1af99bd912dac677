// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a whole file that must be a regular file of bounded size. Opening never blocks
// (a FIFO or device put in the file's place is refused, not waited on), and nothing beyond
// the bound is read.
#pragma once

#include <cstddef>
#include <string>

#include <sys/types.h>

namespace platform {

struct RegularFileRead {
  enum class Status {
    kRead,     // `bytes` holds the whole file
    kMissing,  // nothing at the path (or a folder on the way is missing)
    kRefused,  // something is there but was not read; `reason` says why
  };
  Status status = Status::kMissing;
  std::string bytes;
  std::string reason;  // a phrase that completes "<file> could not be read: ..."
  mode_t mode = 0;     // the permission bits of what was opened (kRead, and kRefused by size)
};

// Reads `path` (symbolic links followed) when it is a regular file of at most `maxSize`
// bytes.
RegularFileRead ReadRegularFile(const std::string& path, size_t maxSize);

}  // namespace platform
