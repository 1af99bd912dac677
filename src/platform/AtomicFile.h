// SPDX-License-Identifier: GPL-3.0-or-later
// Atomic file replacement and what goes with it in the same folder: the temporary files of
// writes that were killed, and files kept aside before they are replaced.
//
// A write goes to "<name>.zvtmp-XXXXXX" beside the file, which the writer holds locked
// (flock) from just after creating it until it has been renamed over the file. A temporary
// file nobody holds locked is left over from a killed write, whatever its age, and may be
// removed.
#pragma once

#include <ctime>
#include <optional>
#include <string>

#include <sys/types.h>

namespace platform {

// Writes `bytes` to `path` atomically with permission bits `mode`: a locked temporary file
// beside it, flushed to disk with its final mode, then renamed over the old file. Creates
// missing parent folders (0700). The old file is untouched on failure. Afterwards removes
// the abandoned temporary files of `path`.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, mode_t mode);

// Removes from `folder` every temporary file of a killed write (of any file, or only of the
// file named `name`) that no live writer holds. Returns how many were removed.
int RemoveAbandonedTemporaries(const std::string& folder,
                               const std::optional<std::string>& name = std::nullopt);

// The name a file is kept aside under: "<path>.unreadable-<UTC date and time>", the date and
// time in the sortable form YYYYMMDDTHHMMSSZ (for example 20261212T170512Z).
std::string KeptAsidePath(const std::string& path, std::time_t when);

// Renames `path` to KeptAsidePath(path, now), or to that name with "-2", "-3", ... added
// when it is taken; never replaces an existing file. The new path, or nullopt on failure.
std::optional<std::string> KeepAside(const std::string& path);

}  // namespace platform
