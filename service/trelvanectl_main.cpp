// SPDX-License-Identifier: GPL-3.0-or-later
// trelvanectl: sends one command to a running trelvaned and prints its answer.
//
//   trelvanectl --control SOCKET COMMAND [ARGUMENT...]
//   trelvanectl -h | --help
// Exit status 0 for "ok", 1 for an error answer or when the service cannot be reached.
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <string>
#include <unistd.h>

#include <sys/socket.h>
#include <sys/un.h>

namespace {

// Each wait for more of the answer is bounded by this; a service that accepts the connection but
// stays silent this long ends the tool with status 1.
constexpr int kAnswerTimeoutMs = 5000;

constexpr const char* kUsage =
    "usage: trelvanectl --control SOCKET COMMAND [ARGUMENT...]\n"
    "       trelvanectl -h | --help\n"
    "commands: unplug, plug, reapply N, eeprom-error on|off, load FILE,\n"
    "          journal-mark TEXT, quit\n";

int Fail(const std::string& why) {
  std::fprintf(stderr, "trelvanectl: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Help is given only when it is the sole argument; "-h" after "--control SOCKET" is sent as part
  // of the command instead.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // The shortest valid call is "--control SOCKET WORD", which makes argc 4.
  if (argc < 4 || std::strcmp(argv[1], "--control") != 0) {
    std::fputs(kUsage, stderr);
    return 1;
  }
  const std::string path = argv[2];
  std::string line;
  for (int i = 3; i < argc; ++i) {
    // The command goes out as one newline-terminated line, so a newline inside an argument would
    // end it early.
    if (std::strchr(argv[i], '\n') != nullptr) return Fail("a command cannot contain a newline");
    if (i > 3) line += ' ';
    line += argv[i];
  }
  line += '\n';

  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path must also hold the terminating NUL copied below, so a path of exactly
  // sizeof(sun_path) bytes is refused.
  if (path.size() >= sizeof(address.sun_path)) return Fail("socket path too long: " + path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    return Fail("cannot reach " + path + ": " + std::strerror(errno));
  }
  // MSG_NOSIGNAL makes a peer that already closed show up as an error here instead of a SIGPIPE
  // that would kill the tool; a short send counts as a failure.
  if (::send(fd, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) {
    return Fail("cannot send the command: " + std::string(std::strerror(errno)));
  }

  std::string answer;
  char chunk[512];
  // Reads until a newline has arrived; end of stream or a read error stops the loop with whatever
  // came so far.
  while (answer.find('\n') == std::string::npos) {
    pollfd wait{fd, POLLIN, 0};
    if (::poll(&wait, 1, kAnswerTimeoutMs) <= 0) return Fail("no answer from " + path);
    ssize_t got = ::read(fd, chunk, sizeof(chunk));
    if (got <= 0) break;
    answer.append(chunk, static_cast<size_t>(got));
  }
  ::close(fd);
  // Only the first line counts: "ok\nmore" prints "ok". With no newline at all, find gives npos
  // and substr keeps the whole text.
  answer = answer.substr(0, answer.find('\n'));
  if (answer.empty()) return Fail("the connection closed without an answer");
  std::printf("%s\n", answer.c_str());
  // Only the exact answer "ok" gives status 0; any other text, such as an error message, gives 1.
  return answer == "ok" ? 0 : 1;
}
