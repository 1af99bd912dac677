// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ConsoleUser.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <poll.h>
#include <pwd.h>
#include <string_view>
#include <unistd.h>

#include <sys/socket.h>
#include <sys/un.h>

#include "platform/FileDescriptor.h"

namespace console_user {
namespace {

using platform::FileDescriptor;

// A reachability check must never hang the start-up wait.
constexpr int kConnectTimeoutMs = 1000;

// Connects a non-blocking socket and waits at most kConnectTimeoutMs for the answer.
bool ConnectWithin(int fd, const sockaddr* address, socklen_t length) {
  // On a non-blocking socket a local Unix connect can succeed at once; TCP reports EINPROGRESS,
  // and a Unix socket whose backlog is full reports EAGAIN.
  if (::connect(fd, address, length) == 0) return true;
  if (errno != EINPROGRESS && errno != EAGAIN) return false;
  pollfd waiting{fd, POLLOUT, 0};
  // Anything but exactly one ready descriptor, whether a timeout (0) or an error (-1), counts as
  // unreachable.
  if (::poll(&waiting, 1, kConnectTimeoutMs) != 1) return false;
  int error = 0;
  socklen_t errorLength = sizeof error;
  // SO_ERROR carries the outcome of the pending connect, such as a refusal, once the socket has
  // become writable.
  return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &errorLength) == 0 && error == 0;
}

bool UnixSocketReachable(const std::string& path, bool abstract) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // An abstract name keeps sun_path[0] as NUL and puts the name right after it.
  const std::size_t offset = abstract ? 1 : 0;
  if (path.empty() || path.size() + offset >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path + offset, path.data(), path.size());
  // The length covers the family field, the optional leading NUL, the name and one more byte,
  // which address{} has already zeroed.
  const socklen_t length =
      static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() + 1);
  FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return false;
  return ConnectWithin(fd.get(), reinterpret_cast<const sockaddr*>(&address), length);
}

bool TcpReachable(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0) return false;
  bool reachable = false;
  // Tries each resolved address in turn and stops at the first one that connects.
  for (addrinfo* a = found; a != nullptr && !reachable; a = a->ai_next) {
    FileDescriptor fd(
        ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol));
    if (fd.get() >= 0) reachable = ConnectWithin(fd.get(), a->ai_addr, a->ai_addrlen);
  }
  ::freeaddrinfo(found);
  return reachable;
}

// The display number of "<host>:<number>[.<screen>]", or -1.
int DisplayNumber(std::string_view afterColon) {
  // "0.0" gives 0 and "10" gives 10; without a dot, find gives npos and all of the text is taken.
  // An empty number, one longer than five digits or a non-digit gives -1.
  const std::size_t dot = afterColon.find('.');
  const std::string_view digits = afterColon.substr(0, dot);
  if (digits.empty() || digits.size() > 5) return -1;
  int number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    number = number * 10 + (c - '0');
  }
  return number;
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

bool X11DisplayReachable(const std::string& display) {
  // The last colon separates the host from the number, so the host part itself may contain colons.
  const std::size_t colon = display.rfind(':');
  if (colon == std::string::npos) return false;
  const int number = DisplayNumber(std::string_view(display).substr(colon + 1));
  if (number < 0) return false;
  const std::string host = display.substr(0, colon);
  // An empty host or "unix" means the local socket, tried first by its path and then by the same
  // name in the abstract namespace.
  if (host.empty() || host == "unix") {
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    return UnixSocketReachable(path, false) || UnixSocketReachable(path, true);
  }
  // A remote display listens on TCP port 6000 plus its number: "host:2" is tried on port 6002.
  return TcpReachable(host, 6000 + number);
}

bool WaylandDisplayReachable(const std::string& name, const std::string& runtimeDir) {
  if (name.empty()) return false;
  // An absolute WAYLAND_DISPLAY is used as it stands; a bare name is looked up in XDG_RUNTIME_DIR,
  // and without that directory it counts as unreachable.
  if (name.front() == '/') return UnixSocketReachable(name, false);
  if (runtimeDir.empty()) return false;
  return UnixSocketReachable(runtimeDir + "/" + name, false);
}

bool DisplayReachableFromEnvironment() {
  const std::string platform = Environment("QT_QPA_PLATFORM");
  // These platforms need no display server at all, so they always count as reachable.
  if (platform.starts_with("offscreen") || platform.starts_with("minimal")) return true;
  std::string wayland = Environment("WAYLAND_DISPLAY");
  // When the platform asks for wayland but WAYLAND_DISPLAY is unset, the name "wayland-0" is
  // tried.
  if (wayland.empty() && platform.starts_with("wayland")) wayland = "wayland-0";
  if (WaylandDisplayReachable(wayland, Environment("XDG_RUNTIME_DIR"))) return true;
  // X11 is the last resort; an unset DISPLAY has no colon and gives false.
  return X11DisplayReachable(Environment("DISPLAY"));
}

}  // namespace console_user

// nullopt only when no display can be reached; otherwise the name comes from the password
// database, then from USER, and may be an empty string that still counts as a value.
std::optional<std::string> CopyCurrentConsoleUsername() {
  if (!console_user::DisplayReachableFromEnvironment()) return std::nullopt;
  if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_name)
    return std::string(entry->pw_name);
  const char* user = std::getenv("USER");
  return std::string(user != nullptr ? user : "");
}

bool ConsoleUserIsLoggedIn() {
  // The label is printed without a newline, and the check's answer is only the return value.
  std::fputs("Current User: \t", stdout);
  std::fflush(stdout);
  // True whenever a display was reachable, even if the user name itself came out empty.
  return CopyCurrentConsoleUsername().has_value();
}
