// SPDX-License-Identifier: GPL-3.0-or-later
// Turns the link status page's refreshes into link events: "joined" when the link comes up
// with a network (or moves to another), "linkLost" when it goes down.
#pragma once

#include <optional>

#include <QString>

namespace platform {
class ConnectionEvents;
}

class LinkTransitions {
 public:
  explicit LinkTransitions(platform::ConnectionEvents* events) : events_(events) {}

  // One refresh: connected to `ssid`, or not connected (nullopt).
  void Seen(const std::optional<QString>& ssid);

 private:
  platform::ConnectionEvents* events_;  // may be null: nobody listens
  std::optional<QString> linkedTo_;
};
