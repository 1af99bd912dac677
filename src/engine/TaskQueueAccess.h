// SPDX-License-Identifier: GPL-3.0-or-later
// How a page that has a configuration to apply reaches the owner of the task queue (the
// Site Survey page, whose tick runs the task engine) without knowing that page's class.
#pragma once

#include <memory>

#include "engine/ProfileRecord.h"

class TaskQueueAccess {
 public:
  // Queues a full configuration task built from `record`.
  virtual void SetTaskQueue(std::unique_ptr<ProfileRecord> record) = 0;
  // Forgets whether the last connect request joined by network name or by BSSID.
  virtual void resetFlag() = 0;

 protected:
  ~TaskQueueAccess() = default;
};
