// SPDX-License-Identifier: GPL-3.0-or-later
// The adapter's re-apply handshake, the same for every backend: a request is answered 1 by
// the next ZX_OID_802_11_QUERY_REAPPLY_REQUEST, after which ZX_OID_802_11_QUERY_REAPPLY_READY
// answers 0 as many times as asked, then 1 once.
#pragma once

#include <cstdint>

namespace service {

class ReapplyHandshake {
 public:
  void Request(uint32_t readyZeros) {
    requested_ = true;
    pendingReadyZeros_ = readyZeros;
  }

  uint32_t AnswerRequest() {
    if (!requested_) return 0;
    requested_ = false;
    readyArmed_ = true;
    readyZeros_ = pendingReadyZeros_;
    return 1;
  }

  uint32_t AnswerReady() {
    if (!readyArmed_) return 0;
    if (readyZeros_ > 0) {
      --readyZeros_;
      return 0;
    }
    readyArmed_ = false;
    return 1;
  }

  // A powered-up adapter no longer waits to report READY; a pending request stays.
  void DisarmReady() { readyArmed_ = false; }
  void Reset() { *this = ReapplyHandshake{}; }

 private:
  bool requested_ = false;
  bool readyArmed_ = false;
  uint32_t readyZeros_ = 0;
  uint32_t pendingReadyZeros_ = 0;
};

}  // namespace service
