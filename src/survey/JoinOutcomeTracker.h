// SPDX-License-Identifier: GPL-3.0-or-later
// Follows a join the utility sent until it completes or fails. The survey page tells it
// when a configuration task left the queue and, at the end of every tick, whether the
// tick's probe saw the link up. Only a join still not complete after three ticks makes it
// ask the driver how the join went, once per tick, at the end of the tick.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QString>

#include "driver/DriverRecords.h"
#include "engine/ProfileRecord.h"

// A join as the user would name it, and how it authenticates (for the wording of a refusal).
struct JoinTarget {
  QString name;
  int32_t authMode = Ndis802_11AuthModeOpen;
};

// The network a configuration record joins: its name, or the name that the scan list gives
// its BSSID, or the BSSID itself.
JoinTarget JoinTargetOf(const PROFILE_DATA& record);

// The plain-words reason of a failed join ("" when the driver gives none we can name).
QString JoinFailureReason(const ZX_LAST_JOIN_RESULT& result, int32_t authMode);

class JoinOutcomeTracker {
 public:
  static constexpr int kTicksBeforeAsking = 3;
  // A driver that keeps answering "joining" this long is taken to have failed.
  static constexpr int kTicksBeforeGivingUp = 10;

  // The driver's answer, or nullopt when the request failed (an older driver answers
  // "unsupported").
  using AskDriver = std::function<std::optional<ZX_LAST_JOIN_RESULT>()>;
  struct Failure {
    QString name;
    QString reason;  // "" when unknown
    bool operator==(const Failure&) const = default;
  };

  // A configuration task for `target` was sent during this tick; it replaces any join
  // still followed.
  void JoinSent(JoinTarget target);
  // The end of a survey tick whose probe saw the link up or not. Returns the failure once
  // it is known; the join is then no longer followed.
  std::optional<Failure> EndOfTick(bool linkUp, const AskDriver& ask);
  bool Following() const { return target_.has_value(); }

 private:
  std::optional<JoinTarget> target_;
  bool sentThisTick_ = false;
  int ticksWaited_ = 0;
};
