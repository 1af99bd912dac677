// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitor/LinkTransitions.h"

#include "platform/qt/ConnectionEvents.h"

void LinkTransitions::Seen(const std::optional<QString>& ssid) {
  // Optionals compare equal when both are empty, so a run of unlinked refreshes is a no-op, and so
  // is the same network seen again.
  if (ssid == linkedTo_) return;
  // The state is updated even without a listener, so transitions stay consistent.
  const std::optional<QString> before = std::exchange(linkedTo_, ssid);
  if (events_ == nullptr) return;
  if (before && !ssid) emit events_->linkLost(*before);
  // A move straight from one network to another emits only joined.
  if (ssid) emit events_->joined(*ssid);
}
