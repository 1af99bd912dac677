// SPDX-License-Identifier: GPL-3.0-or-later
// Tells the user, once per change, why the pages are empty: no driver service, one that does
// not answer, or the radio switched off; and says so again when that is over.
#pragma once

namespace platform {
class ConnectionEvents;
}

class DeviceStatusReporter {
 public:
  // Untrusted: no adapter because the registry or the service was not trusted; the reason
  // has been told already and is not covered by the plainer "no adapter" sentence.
  // NotAnswering: a request to the driver service ran out of time and the service has not
  // answered since.
  enum class State { Unknown, NoAdapter, Untrusted, NotAnswering, RadioOff, Ready };

  explicit DeviceStatusReporter(platform::ConnectionEvents* events) : events_(events) {}

  // Emits a status message when `state` differs from the last one reported.
  void Report(State state);

 private:
  platform::ConnectionEvents* events_;  // may be null: nobody listens
  State last_ = State::Unknown;
};
