// SPDX-License-Identifier: GPL-3.0-or-later
// Pings a window the way a window manager does, from an X client of its own: every interval
// a _NET_WM_PING client message goes to the window, and the answers the window sends to the
// root window are timed as they arrive. A window whose thread is blocked answers nothing
// until it runs again, then all the pings at once: the gaps between answers are the times
// the window did not respond.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

struct xcb_connection_t;

namespace zvtest {

class WindowManagerPinger {
 public:
  using Clock = std::chrono::steady_clock;

  // Connects to $DISPLAY.
  WindowManagerPinger();
  ~WindowManagerPinger();
  WindowManagerPinger(const WindowManagerPinger&) = delete;
  WindowManagerPinger& operator=(const WindowManagerPinger&) = delete;

  bool Connected() const { return connection_ != nullptr; }
  // Starts pinging X window `window` every `interval` on a thread of its own.
  void Start(uint32_t window, std::chrono::milliseconds interval);
  // Stops pinging; returns when each answer arrived, in order.
  std::vector<Clock::time_point> Stop();

 private:
  void Run(uint32_t window, std::chrono::milliseconds interval);
  void SendPing(uint32_t window, uint32_t serial);
  // Reads the events that arrived; notes the answers from `window`.
  void CollectAnswers(uint32_t window);

  xcb_connection_t* connection_ = nullptr;
  uint32_t root_ = 0;
  uint32_t protocolsAtom_ = 0;
  uint32_t pingAtom_ = 0;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::vector<Clock::time_point> answers_;
  std::thread thread_;
};

// The longest time without an answer: from `start` to the first answer, between answers, and
// from the last answer to `end`.
struct AnswerGaps {
  std::chrono::milliseconds first{0};
  std::chrono::milliseconds longestAfterFirst{0};
  size_t answers = 0;
};
AnswerGaps MeasureGaps(WindowManagerPinger::Clock::time_point start,
                       const std::vector<WindowManagerPinger::Clock::time_point>& answers,
                       WindowManagerPinger::Clock::time_point end);

}  // namespace zvtest
