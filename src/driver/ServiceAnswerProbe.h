// SPDX-License-Identifier: GPL-3.0-or-later
// Finds out, off the window's thread, when a driver service that ran out of time answers
// again. After a timeout the window makes no request of its own: each would cost it a whole
// deadline while the service stays sick. This probe asks instead, on a thread of its own:
// it finds the service, connects and makes one cheap query under the same deadline as the
// window's requests, first at once and then after growing pauses, until an attempt ends
// without running out of time. Then it says so and rests until it is started again.
//
// A service that refuses the connection, is gone or answers bent also counts as answering:
// a request to it fails at once, so the window may ask it again without waiting.
//
// Pauses: 0.5 s, 1 s, 2 s, 4 s, 8 s, then every 15 s. A service that runs out of time again
// within a minute of answering goes on where the pauses stood, so one that answers the
// probe but not the window's requests cannot make the window wait over and over.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class ServiceAnswerProbe {
 public:
  using Clock = std::chrono::steady_clock;
  // One attempt: true when it ended without running out of time. Waits on the service end
  // early when `cancelFd` becomes readable (the probe is going away).
  using Attempt = std::function<bool(int cancelFd)>;

  // Probes the driver service of the registry, each attempt bounded by `replyTimeout`.
  explicit ServiceAnswerProbe(std::chrono::milliseconds replyTimeout);
  // With an attempt and pauses of the caller's (tests).
  ServiceAnswerProbe(Attempt attempt, std::vector<std::chrono::milliseconds> pauses);
  // Ends an attempt in progress at once and waits for the thread.
  ~ServiceAnswerProbe();
  ServiceAnswerProbe(const ServiceAnswerProbe&) = delete;
  ServiceAnswerProbe& operator=(const ServiceAnswerProbe&) = delete;

  // Starts probing unless a probe runs already; forgets an earlier answer.
  void Start();
  // True once an attempt since the last Start saw the service answer.
  bool Answered() const { return answered_.load(); }
  // Attempts made so far (all starts together).
  int Attempts() const { return attempts_.load(); }

  // The attempt used by default: one OID_GEN_MEDIA_CONNECT_STATUS query to the last service
  // in the registry, bounded by `replyTimeout`.
  static bool AskDriverService(std::chrono::milliseconds replyTimeout, int cancelFd);

 private:
  void Run();
  // Waits `pause` unless the probe is stopping; false when it is.
  bool Rest(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds pause);
  std::chrono::milliseconds PauseBeforeAttempt(size_t index) const;

  Attempt attempt_;
  std::vector<std::chrono::milliseconds> pauses_;
  int cancelPipe_[2] = {-1, -1};

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool probing_ = false;
  bool stopping_ = false;
  // Where the pauses stand: the next attempt waits pauses_[pauseIndex_ - 1] first.
  size_t pauseIndex_ = 0;
  Clock::time_point lastAnswer_{};
  std::atomic<bool> answered_{false};
  std::atomic<int> attempts_{0};
  std::thread thread_;
};
