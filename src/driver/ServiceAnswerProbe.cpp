// SPDX-License-Identifier: GPL-3.0-or-later
#include "driver/ServiceAnswerProbe.h"

#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

#include "driver/OidCatalogue.h"
#include "platform/IOService.h"
#include "platform/ServiceWire.h"

using namespace platform;

namespace {

using std::chrono::milliseconds;

// After this long without running out of time the pauses start from the beginning again.
constexpr auto kHealthyAgainAfter = std::chrono::minutes(1);

// Pause before the second, third, and later attempts; once the list runs out, the last pause
// repeats.
std::vector<milliseconds> GrowingPauses() {
  return {milliseconds(500),  milliseconds(1000), milliseconds(2000),
          milliseconds(4000), milliseconds(8000), milliseconds(15000)};
}

// The last service of the driver class in the registry; empty when there is none.
IoService LastDriverService() {
  // Every matching service is stepped through and the last one is kept.
  MasterPort masterPort;
  IOMasterPort(bootstrap_port, masterPort);
  IoIterator services;
  if (IOServiceGetMatchingServices(masterPort, IOServiceMatching(wire::kDriverServiceClass),
                                   services) != KERN_SUCCESS) {
    return IoService();
  }
  IoService last;
  while (IoService next = IOIteratorNext(services)) last = next;
  return last;
}

}  // namespace

// Counts as answered unless opening, or the connect-status query, ran out of time or was cut short
// through `cancelFd`. Any other error still means the service replied.
bool ServiceAnswerProbe::AskDriverService(milliseconds replyTimeout, int cancelFd) {
  const IoService service = LastDriverService();
  if (!service) return true;  // nothing to wait for: a request fails at once
  IoConnect connection;
  IOReturn result = IOServiceOpen(service, mach_task_self, wire::kConnectionType, connection,
                                  OpenReply::kWithFirstCall, replyTimeout, cancelFd);
  if (result == kIOReturnSuccess) {
    uint32_t status = 0;
    uint32_t length = sizeof status;
    result = IOConnectMethodStructureIStructureO(connection, OID_GEN_MEDIA_CONNECT_STATUS,
                                                 sizeof status, &length, &status, &status);
    // The second call goes out only when the query got some reply.
    if (result != kIOReturnTimeout && result != kIOReturnAborted) {
      result = IOConnectMethodScalarIScalarO(connection, wire::kMethodOneSelector, 0, 0);
    }
  }
  // Closed on every path, including a failed open.
  IOServiceClose(connection);
  return result != kIOReturnTimeout && result != kIOReturnAborted;
}

ServiceAnswerProbe::ServiceAnswerProbe(milliseconds replyTimeout)
    : ServiceAnswerProbe(
          [replyTimeout](int cancelFd) { return AskDriverService(replyTimeout, cancelFd); },
          GrowingPauses()) {}

// An empty pause list gets a single zero pause, so PauseBeforeAttempt always has an element to
// index. If the pipe cannot be made, both ends are -1: attempts get -1 and the destructor skips
// the pipe.
ServiceAnswerProbe::ServiceAnswerProbe(Attempt attempt, std::vector<milliseconds> pauses)
    : attempt_(std::move(attempt)), pauses_(std::move(pauses)) {
  if (pauses_.empty()) pauses_.push_back(milliseconds(0));
  if (::pipe2(cancelPipe_, O_CLOEXEC | O_NONBLOCK) != 0) cancelPipe_[0] = cancelPipe_[1] = -1;
}

// Stopping is set before the wake and the pipe write, so a pause ends early and an attempt in
// flight is cut short before the join.
ServiceAnswerProbe::~ServiceAnswerProbe() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (cancelPipe_[1] >= 0) {
    const char stop = 1;
    [[maybe_unused]] ssize_t written = ::write(cancelPipe_[1], &stop, 1);
  }
  if (thread_.joinable()) thread_.join();
  for (int fd : cancelPipe_) {
    if (fd >= 0) ::close(fd);
  }
}

// Does nothing while a probe is running or the probe is stopping. The thread is created on the
// first start; later starts wake the waiting thread.
void ServiceAnswerProbe::Start() {
  std::lock_guard lock(mutex_);
  if (probing_ || stopping_) return;
  probing_ = true;
  answered_ = false;
  // A service that answered the probe but ran out of time again soon after is asked after
  // the pause that comes next, not at once.
  if (Clock::now() - lastAnswer_ >= kHealthyAgainAfter) pauseIndex_ = 0;
  if (!thread_.joinable()) {
    thread_ = std::thread([this] { Run(); });
  } else {
    wake_.notify_all();
  }
}

// With the default pauses: index 0 gives 0, index 1 gives 500 ms, index 3 gives 2000 ms, and index
// 9 gives pauses_[min(8, 5)] = 15000 ms.
milliseconds ServiceAnswerProbe::PauseBeforeAttempt(size_t index) const {
  if (index == 0) return milliseconds(0);
  return pauses_[std::min(index - 1, pauses_.size() - 1)];
}

// Returns false once stopping, whether the pause ran out or was cut short.
bool ServiceAnswerProbe::Rest(std::unique_lock<std::mutex>& lock, milliseconds pause) {
  if (pause > milliseconds(0)) wake_.wait_for(lock, pause, [this] { return stopping_; });
  return !stopping_;
}

// pauseIndex_ keeps growing across failed attempts and is not reset by an answer, only by Start
// after a healthy minute. Clearing probing_ on an answer sends the thread back to wait for the
// next Start.
void ServiceAnswerProbe::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return probing_ || stopping_; });
    if (!Rest(lock, PauseBeforeAttempt(pauseIndex_))) return;
    ++pauseIndex_;
    // The lock is released during the attempt, so Start and the destructor are not held up by a
    // slow service.
    lock.unlock();
    ++attempts_;
    const bool answered = attempt_(cancelPipe_[0]);
    lock.lock();
    // An answer that arrives after shutdown began is dropped.
    if (stopping_) return;
    if (answered) {
      lastAnswer_ = Clock::now();
      probing_ = false;
      answered_ = true;
    }
  }
}
