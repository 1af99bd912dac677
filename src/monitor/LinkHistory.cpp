// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitor/LinkHistory.h"

void LinkHistory::RecordConnected(double time, const Bssid& bssid, uint32_t signal,
                                  uint32_t quality) {
  // linked_ is unknown before the first refresh, so the first connected sample starts a segment.
  // Because unknown does not equal false, it adds no Joined event.
  bool startsSegment = linked_ != true;
  if (linked_ == false) {
    events_.Push({time, LinkEventKind::Joined});
  } else if (linked_ == true && bssid != bssid_) {
    events_.Push({time, LinkEventKind::Roamed});
    startsSegment = true;
  }
  linked_ = true;
  bssid_ = bssid;
  samples_.Push({time, signal, quality, startsSegment});
}

void LinkHistory::RecordUnlinked(double time) {
  // No Lost event when the state was still unknown or already unlinked, so a run of unlinked
  // refreshes records one loss at most.
  if (linked_ == true) events_.Push({time, LinkEventKind::Lost});
  linked_ = false;
}
