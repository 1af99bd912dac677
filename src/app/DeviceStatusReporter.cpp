// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DeviceStatusReporter.h"

#include "platform/qt/ConnectionEvents.h"
#include "platform/qt/StatusTexts.h"

namespace status = platform::status;

// A repeated state returns at once, so each change emits at most one message. last_ is updated
// before the null check, so the next call compares against this state even when nobody listens.
void DeviceStatusReporter::Report(State state) {
  if (state == last_) return;
  const State before = last_;
  last_ = state;
  if (events_ == nullptr) return;
  switch (state) {
    case State::NoAdapter:
      emit events_->statusMessage(status::NoAdapter());
      break;
    case State::NotAnswering:
      emit events_->statusMessage(status::ServiceNotAnswering());
      break;
    case State::RadioOff:
      emit events_->statusMessage(status::RadioOff());
      break;
    case State::Ready:
      // Only the end of a trouble is news; a start-up that finds everything well is not.
      if (before == State::NoAdapter || before == State::Untrusted || before == State::NotAnswering)
        emit events_->statusMessage(status::AdapterFound());
      // For example, RadioOff followed by Ready says the radio is on, while Unknown followed by
      // Ready says nothing.
      if (before == State::RadioOff) emit events_->statusMessage(status::RadioOn());
      break;
    case State::Untrusted:
    case State::Unknown:
      break;
  }
}
