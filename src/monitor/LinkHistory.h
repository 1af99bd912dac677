// SPDX-License-Identifier: GPL-3.0-or-later
// The Link Status page's figures over the last minutes: smoothed signal strength and link
// quality of each connected refresh, and the moments the link came up, went down or moved
// to another access point. Times are seconds on any monotonic clock.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "monitor/HistoryWindow.h"
#include "monitor/SampleRing.h"

struct LinkSample {
  double time = 0;
  uint32_t signal = 0;   // percent
  uint32_t quality = 0;  // percent
  // The first sample after a time without a link (or of another access point): the chart
  // does not draw a line from the sample before.
  bool startsSegment = false;
};

enum class LinkEventKind { Joined, Lost, Roamed };

struct LinkEvent {
  double time = 0;
  LinkEventKind kind = LinkEventKind::Joined;
};

using Bssid = std::array<uint8_t, 6>;

class LinkHistory {
 public:
  using Samples = SampleRing<LinkSample, kHistoryCapacity>;
  // At most one event per refresh.
  using Events = SampleRing<LinkEvent, kHistoryCapacity>;

  // A refresh that found the adapter associated with `bssid`.
  void RecordConnected(double time, const Bssid& bssid, uint32_t signal, uint32_t quality);
  // A refresh that found no adapter or no link.
  void RecordUnlinked(double time);

  const Samples& samples() const { return samples_; }
  const Events& events() const { return events_; }

 private:
  Samples samples_;
  Events events_;
  // Unknown until the first refresh: a link that is already up when the page starts is
  // not a join the page saw.
  std::optional<bool> linked_;
  Bssid bssid_{};
};
