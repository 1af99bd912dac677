// SPDX-License-Identifier: GPL-3.0-or-later
#include "survey/JoinOutcomeTracker.h"

#include <algorithm>
#include <cstring>

#include "driver/ScanList.h"
#include "platform/qt/StatusTexts.h"

namespace status = platform::status;

namespace {

QString AddressText(const uint8_t (&mac)[6]) {
  // Six uppercase hex pairs joined by dashes, such as 00-1A-2B-3C-4D-5E.
  return QString::asprintf("%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1], mac[2], mac[3], mac[4],
                           mac[5]);
}

QString SsidText(const NDIS_802_11_SSID& ssid) {
  // Uses at most the array's size and stops at the first zero byte within that length.
  const auto length = std::min<std::size_t>(ssid.SsidLength, sizeof ssid.Ssid);
  const char* bytes = reinterpret_cast<const char*>(ssid.Ssid);
  return QString::fromUtf8(bytes, static_cast<qsizetype>(strnlen(bytes, length)));
}

}  // namespace

JoinTarget JoinTargetOf(const PROFILE_DATA& record) {
  JoinTarget target;
  target.authMode = record.AuthMode;
  // A record joined by name reports that name directly.
  if (record.bUseBssid == 0) {
    target.name = SsidText(record.Ssid);
    return target;
  }
  // Joined by address: the name comes from the first scan entry with the same MAC, and the address
  // text is used only when no entry matches or its name is empty.
  for (const ScanEntry& entry : ScanListView::OfGlobalList()) {
    if (std::memcmp(entry.Fixed().MacAddress, record.Bssid, sizeof record.Bssid) == 0) {
      target.name = QString::fromStdString(entry.SsidText());
      break;
    }
  }
  if (target.name.isEmpty()) target.name = AddressText(record.Bssid);
  return target;
}

QString JoinFailureReason(const ZX_LAST_JOIN_RESULT& result, int32_t authMode) {
  switch (result.Reason) {
    case ZxJoinReasonWrongKey:
      return status::WrongKey();
    case ZxJoinReasonNotFound:
      return status::OutOfRange();
    case ZxJoinReasonAuthRefused:
      // Refused while asking for open authentication: the network wants shared-key WEP.
      return authMode == Ndis802_11AuthModeOpen ? status::SharedKeyWanted()
                                                : status::AuthenticationRefused();
    case ZxJoinReasonSecurityUnsupported:
      return status::SecurityUnsupported();
    case ZxJoinReasonRadioOff:
      return status::RadioIsOff();
    case ZxJoinReasonAssociationRefused:
      return status::AssociationRefused();
    // An unknown reason gives an empty text, and the failure still reports the network name.
    default:
      return {};
  }
}

void JoinOutcomeTracker::JoinSent(JoinTarget target) {
  target_ = std::move(target);
  // Marks the current tick so EndOfTick skips it, and restarts the wait count for the new target,
  // which replaces any earlier one.
  sentThisTick_ = true;
  ticksWaited_ = 0;
}

std::optional<JoinOutcomeTracker::Failure> JoinOutcomeTracker::EndOfTick(bool linkUp,
                                                                         const AskDriver& ask) {
  if (!target_) return std::nullopt;
  if (sentThisTick_) {
    // This tick's probe ran before the join was sent: what it saw says nothing about it.
    sentThisTick_ = false;
    return std::nullopt;
  }
  if (linkUp) {
    target_.reset();
    return std::nullopt;
  }
  // Counts only the ticks after the sending one that find the link down; from the
  // kTicksBeforeAsking-th such tick on, the driver is asked once per tick.
  if (++ticksWaited_ < kTicksBeforeAsking) return std::nullopt;

  const std::optional<ZX_LAST_JOIN_RESULT> result = ask();
  // A join still in progress is waited on until kTicksBeforeGivingUp; after that it counts as
  // failed.
  if (result && result->State == ZxJoinJoining && ticksWaited_ < kTicksBeforeGivingUp) {
    return std::nullopt;
  }
  if (result && result->State == ZxJoinJoined) {
    // The driver joined; the link went down again since. That is a lost link, not a
    // failed join, and the link status page reports it.
    target_.reset();
    return std::nullopt;
  }
  // No answer from the driver, a timeout or a failed state all report the target, but only a
  // failed state carries a reason.
  Failure failure{target_->name, {}};
  if (result && result->State == ZxJoinFailed) {
    failure.reason = JoinFailureReason(*result, target_->authMode);
  }
  // The target is dropped, so each join is reported at most once.
  target_.reset();
  return failure;
}
