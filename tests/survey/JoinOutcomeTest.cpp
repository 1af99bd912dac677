// SPDX-License-Identifier: GPL-3.0-or-later
// Following a join the utility sent: when the driver is asked how it went, and what the user
// is told.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/qt/StatusTexts.h"
#include "survey/JoinOutcomeTracker.h"

namespace {

namespace status = platform::status;
using Failure = JoinOutcomeTracker::Failure;

// Failed builds a failed-join answer that carries the given reason code, with its last field zero.
constexpr ZX_LAST_JOIN_RESULT Failed(uint32_t reason) {
  return {ZxJoinFailed, reason, 0};
}

// A TrackCase describes one scenario: the link state at each tick after the sending one, the
// answer the driver gives to every question, how often the tracker should ask, and the failure it
// should report, if any.
struct TrackCase {
  const char* what;
  std::vector<bool> linkUpPerTick;            // the probe's view at each tick after the sending one
  std::optional<ZX_LAST_JOIN_RESULT> answer;  // nullopt: the request fails
  int expectedQuestions;
  std::optional<Failure> expected;
};

// In these cases a link seen up within three ticks ends the follow without a question. Three ticks
// without a link bring the first question. A joined answer reports nothing. A joining answer is
// asked again each tick until the give-up tick, which gives the count kTicksBeforeGivingUp minus
// kTicksBeforeAsking plus 1, with both ends counted.
TEST(JoinOutcomeTracker, AsksOnlyAfterThreeTicksWithoutALink) {
  const QString name = QStringLiteral("ZvHome");
  const TrackCase cases[] = {
      {"link up at the first tick", {true}, Failed(ZxJoinReasonWrongKey), 0, std::nullopt},
      {"link up at the third tick", {false, false, true}, Failed(1), 0, std::nullopt},
      {"two ticks without a link: not yet asked", {false, false}, Failed(1), 0, std::nullopt},
      {"wrong key after three ticks",
       {false, false, false},
       Failed(ZxJoinReasonWrongKey),
       1,
       Failure{name, status::WrongKey()}},
      {"driver does not know the query",
       {false, false, false},
       std::nullopt,
       1,
       Failure{name, QString()}},
      {"failure without a reason",
       {false, false, false},
       Failed(ZxJoinReasonUnknown),
       1,
       Failure{name, QString()}},
      {"no join seen by the driver",
       {false, false, false},
       ZX_LAST_JOIN_RESULT{ZxJoinNone, 0, 0},
       1,
       Failure{name, QString()}},
      {"driver joined, link gone since",
       {false, false, false},
       ZX_LAST_JOIN_RESULT{ZxJoinJoined, 0, 0},
       1,
       std::nullopt},
      {"still joining: asked each tick, then given up", std::vector<bool>(12, false),
       ZX_LAST_JOIN_RESULT{ZxJoinJoining, 0, 0},
       JoinOutcomeTracker::kTicksBeforeGivingUp - JoinOutcomeTracker::kTicksBeforeAsking + 1,
       Failure{name, QString()}},
  };
  for (const TrackCase& c : cases) {
    SCOPED_TRACE(c.what);
    JoinOutcomeTracker tracker;
    int questions = 0;
    // ask counts its calls, so the test can tell exactly when the tracker queried the driver. It
    // returns the same answer every time.
    const auto ask = [&] {
      ++questions;
      return c.answer;
    };
    tracker.JoinSent({name, Ndis802_11AuthModeWPAPSK});
    // The tick that sent the join: its probe ran before, so even a link seen up is old news.
    EXPECT_EQ(tracker.EndOfTick(true, ask), std::nullopt);
    std::optional<Failure> failure;
    // A failure may come from at most one tick, which the EXPECT_FALSE inside the loop checks.
    for (bool linkUp : c.linkUpPerTick) {
      if (auto outcome = tracker.EndOfTick(linkUp, ask)) {
        EXPECT_FALSE(failure) << "reported once";
        failure = outcome;
      }
    }
    EXPECT_EQ(questions, c.expectedQuestions);
    EXPECT_EQ(failure, c.expected);
  }
}

// Without the reset, the third tick after First would report "First". Second restarts the count:
// its sending tick and the next two stay quiet, and the third tick after it asks and reports
// NotFound as out of range.
TEST(JoinOutcomeTracker, ANewJoinReplacesTheFollowedOne) {
  JoinOutcomeTracker tracker;
  const auto ask = [] { return std::optional(Failed(ZxJoinReasonNotFound)); };
  tracker.JoinSent({QStringLiteral("First"), Ndis802_11AuthModeOpen});
  tracker.EndOfTick(false, ask);
  tracker.EndOfTick(false, ask);
  tracker.JoinSent({QStringLiteral("Second"), Ndis802_11AuthModeOpen});
  EXPECT_EQ(tracker.EndOfTick(false, ask), std::nullopt);
  EXPECT_EQ(tracker.EndOfTick(false, ask), std::nullopt);
  EXPECT_EQ(tracker.EndOfTick(false, ask), std::nullopt);
  EXPECT_EQ(tracker.EndOfTick(false, ask),
            (Failure{QStringLiteral("Second"), status::OutOfRange()}));
  // Once the failure is reported, the tracker stops following.
  EXPECT_FALSE(tracker.Following());
}

TEST(JoinOutcomeTracker, ReasonsInPlainWords) {
  struct Case {
    uint32_t reason;
    int32_t authMode;
    QString text;
  };
  // The auth-refused reason reads differently by auth mode: an Open join is told the network wants
  // shared-key WEP, while a Shared join is told authentication was refused. Reason 77 and the
  // unknown reason give an empty text.
  const Case cases[] = {
      {ZxJoinReasonWrongKey, Ndis802_11AuthModeShared, status::WrongKey()},
      {ZxJoinReasonNotFound, Ndis802_11AuthModeOpen, status::OutOfRange()},
      {ZxJoinReasonAuthRefused, Ndis802_11AuthModeOpen, status::SharedKeyWanted()},
      {ZxJoinReasonAuthRefused, Ndis802_11AuthModeShared, status::AuthenticationRefused()},
      {ZxJoinReasonSecurityUnsupported, Ndis802_11AuthModeWPA, status::SecurityUnsupported()},
      {ZxJoinReasonRadioOff, Ndis802_11AuthModeOpen, status::RadioIsOff()},
      {ZxJoinReasonAssociationRefused, Ndis802_11AuthModeOpen, status::AssociationRefused()},
      {ZxJoinReasonUnknown, Ndis802_11AuthModeOpen, QString()},
      {77, Ndis802_11AuthModeOpen, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    EXPECT_EQ(JoinFailureReason(Failed(c.reason), c.authMode), c.text);
  }
  EXPECT_EQ(status::CouldNotJoin("ZvFlat", status::SharedKeyWanted()),
            "Could not join ZvFlat: the network wants shared-key WEP");
  // With an empty reason, the message drops the colon and reason part.
  EXPECT_EQ(status::CouldNotJoin("ZvFlat", QString()), "Could not join ZvFlat");
}

TEST(JoinOutcomeTracker, NamesTheJoinByItsSsidOrItsAddress) {
  PROFILE_DATA byName{};
  byName.Ssid.SsidLength = 6;
  std::memcpy(byName.Ssid.Ssid, "ZvHome", 6);
  byName.AuthMode = Ndis802_11AuthModeShared;
  EXPECT_EQ(JoinTargetOf(byName).name, "ZvHome");
  EXPECT_EQ(JoinTargetOf(byName).authMode, Ndis802_11AuthModeShared);

  // No scan list here: an address join is named by the address.
  PROFILE_DATA byAddress{};
  // With bUseBssid set and no SSID, the join is named by its BSSID, written as upper-case hex
  // pairs joined by hyphens.
  byAddress.bUseBssid = 1;
  const uint8_t bssid[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x00, 0x0F};
  std::memcpy(byAddress.Bssid, bssid, 6);
  EXPECT_EQ(JoinTargetOf(byAddress).name, "00-1A-2B-3C-00-0F");

  // A length beyond the 32 name bytes reads no further.
  PROFILE_DATA overlong{};
  // SsidLength 4000 is far beyond the 32-byte Ssid array, and the expected name shows only those
  // 32 bytes are read.
  overlong.Ssid.SsidLength = 4000;
  std::memset(overlong.Ssid.Ssid, 'a', 32);
  EXPECT_EQ(JoinTargetOf(overlong).name, QString(32, 'a'));
}

}  // namespace
