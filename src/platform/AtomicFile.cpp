// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/AtomicFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#include <sys/file.h>
#include <sys/stat.h>

namespace platform {
namespace {

constexpr const char* kTemporaryInfix = ".zvtmp-";
constexpr size_t kRandomLength = 6;  // the XXXXXX that mkstemp fills in

// Creates the missing folders of `folder` with mode 0700.
bool MakeFolders(const std::string& folder) {
  if (folder.empty()) return true;
  struct stat info {};
  if (::stat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  auto slash = folder.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolders(folder.substr(0, slash))) {
    return false;
  }
  return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True when `entry` is a temporary file of a write: "<name>.zvtmp-" and six letters or
// digits, for the given name or for any.
bool IsTemporary(const std::string& entry, const std::optional<std::string>& name) {
  size_t infix = std::string::npos;
  if (name) {
    const std::string prefix = *name + kTemporaryInfix;
    if (entry.compare(0, prefix.size(), prefix) == 0) infix = name->size();
  } else {
    infix = entry.rfind(kTemporaryInfix);
    if (infix == 0) infix = std::string::npos;  // a name of its own must come before
  }
  if (infix == std::string::npos) return false;
  const size_t random = infix + std::char_traits<char>::length(kTemporaryInfix);
  if (entry.size() != random + kRandomLength) return false;
  return std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(random), entry.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// Removes the temporary file `entry` of `folderFd` when no writer holds it locked. The
// lock is taken before the removal and the name checked to still be the file locked, so a
// writer that creates a new file of the same name in between keeps it.
bool RemoveIfAbandoned(int folderFd, const char* entry) {
  const int fd = ::openat(folderFd, entry, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  bool removed = false;
  struct stat held {};
  struct stat named {};
  if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      ::fstatat(folderFd, entry, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(held, named)) {
    removed = ::unlinkat(folderFd, entry, 0) == 0;
  }
  ::close(fd);  // also releases the lock
  return removed;
}

// Creates the temporary file for `path` and locks it. A start-up clean-up in another
// process may remove the file between its creation and the lock; then it is made again.
int CreateLockedTemporary(const std::string& path, std::string& temporary) {
  constexpr int kAttempts = 5;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    temporary = path + kTemporaryInfix + std::string(kRandomLength, 'X');
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat held {};
    struct stat named {};
    if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &held) == 0 &&
        ::lstat(temporary.c_str(), &named) == 0 && SameFile(held, named)) {
      return fd;
    }
    ::close(fd);
  }
  return -1;
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Renames `from` to `to` unless `to` exists. Falls back to a check and a plain rename on a
// file system that cannot rename without replacing.
bool RenameWithoutReplacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS) return false;
  struct stat info {};
  if (::lstat(to.c_str(), &info) == 0) {
    errno = EEXIST;
    return false;
  }
  if (errno != ENOENT) return false;
  return ::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const std::string& bytes, mode_t mode) {
  const std::string folder = FolderOf(path);
  if (path.find('/') != std::string::npos && !MakeFolders(folder)) return false;

  std::string temporary;
  const int fd = CreateLockedTemporary(path, temporary);
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
  // Renamed while still locked: the lock goes with the close, when the name is gone.
  if (ok) ok = ::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  ::close(fd);
  if (!ok) return false;
  // Make the rename itself durable.
  const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0) {
    ::fsync(folderFd);
    ::close(folderFd);
  }
  RemoveAbandonedTemporaries(folder, NameOf(path));
  return true;
}

int RemoveAbandonedTemporaries(const std::string& folder, const std::optional<std::string>& name) {
  const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) return 0;
  DIR* dir = ::fdopendir(folderFd);
  if (dir == nullptr) {
    ::close(folderFd);
    return 0;
  }
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (IsTemporary(entry->d_name, name) && RemoveIfAbandoned(folderFd, entry->d_name)) ++removed;
  }
  ::closedir(dir);  // closes folderFd too
  return removed;
}

std::string KeptAsidePath(const std::string& path, std::time_t when) {
  std::tm utc{};
  ::gmtime_r(&when, &utc);
  char stamp[32];
  const size_t length = std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  return path + ".unreadable-" + std::string(stamp, length);
}

std::optional<std::string> KeepAside(const std::string& path) {
  const std::string base = KeptAsidePath(path, std::time(nullptr));
  constexpr int kAttempts = 100;
  for (int n = 1; n <= kAttempts; ++n) {
    const std::string candidate = n == 1 ? base : base + "-" + std::to_string(n);
    if (RenameWithoutReplacing(path, candidate)) return candidate;
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace platform
