// SPDX-License-Identifier: GPL-3.0-or-later
// Telling networks the utility cannot join from their elements, and the signal bars.
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "survey/JoinSupport.h"
#include "survey/ScanListBuilder.h"
#include "survey/SurveyIcons.h"

namespace {

using surveytest::Bytes;
using surveytest::Concat;
using surveytest::Element;
using surveytest::WpaElement;

// An RSN element with CCMP as group and pairwise cipher and the given key management types.
Bytes RsnElement(std::initializer_list<uint8_t> keyManagement) {
  // The body holds version 1, group suite 00 0F AC 04, a pairwise count of 1 and the pairwise
  // suite 00 0F AC 04. The key-management count and suites follow, then two capability bytes.
  Bytes data{0x01, 0x00, 0x00, 0x0F, 0xAC, 0x04, 0x01, 0x00, 0x00, 0x0F, 0xAC, 0x04};
  data.push_back(static_cast<uint8_t>(keyManagement.size()));
  data.push_back(0);
  // Each key-management type is written as the four-byte suite 00 0F AC type. The count byte above
  // is written from the list size, so an empty list gives count 0.
  for (uint8_t type : keyManagement) data.insert(data.end(), {0x00, 0x0F, 0xAC, type});
  data.insert(data.end(), {0x00, 0x00});  // capabilities
  return Element(48, data);
}

// The barrier of an entry whose IE area (12 fixed bytes, then `elements`) sits in a buffer
// of exactly its size, so that a read past it is caught by AddressSanitizer.
JoinBarrier BarrierOf(const Bytes& elements, uint32_t infrastructureMode = 1) {
  const Bytes ies = Concat({Bytes(12, 0), elements});
  // As in the walk tests, the entry length is 116 plus the area size.
  return JoinBarrierOf({static_cast<uint32_t>(116 + ies.size()), infrastructureMode, ies});
}

// The barrier follows the key-management set. 802.1X anywhere in it gives Ieee8021X, even beside
// SAE. SAE alone gives Sae. SAE offered with PSK gives None. A WPA-PSK element beside SAE-only RSN
// also gives None. An RSN element with no key-management suites raises no barrier.
TEST(JoinSupport, enterpriseAndSaeOnlyNetworksAreFlaggedBeforeConnect) {
  const struct {
    const char* what;
    Bytes elements;
    JoinBarrier barrier;
  } cases[] = {
      {"open", {}, JoinBarrier::None},
      {"WPA with 802.1X", WpaElement(2, {2}, {1}), JoinBarrier::Ieee8021X},
      {"WPA-PSK", WpaElement(2, {2}, {2}), JoinBarrier::None},
      {"RSN 802.1X only", RsnElement({1}), JoinBarrier::Ieee8021X},
      {"RSN 802.1X with SHA-256", RsnElement({5}), JoinBarrier::Ieee8021X},
      {"WPA3-SAE only", RsnElement({8}), JoinBarrier::Sae},
      {"SAE and 802.1X", RsnElement({8, 1}), JoinBarrier::Ieee8021X},
      {"WPA3 transition: SAE or PSK", RsnElement({8, 2}), JoinBarrier::None},
      {"RSN PSK", RsnElement({2}), JoinBarrier::None},
      {"RSN SAE beside a WPA-PSK element", Concat({RsnElement({8}), WpaElement(2, {2}, {2})}),
       JoinBarrier::None},
      {"RSN with no key management", RsnElement({}), JoinBarrier::None},
  };
  for (const auto& c : cases) EXPECT_EQ(BarrierOf(c.elements), c.barrier) << c.what;
}

// The survey's badge and the connect refusal come from one decision: an entry carries the
// badge exactly when Connect refuses it, and the badge names what the alert names.
TEST(JoinSupport, badgeAndConnectRefusalAgreeForEveryKeyManagementSet) {
  const struct {
    const char* what;
    Bytes elements;
    WpaKind kind;
    JoinBarrier barrier;
  } cases[] = {
      {"RSN PSK", RsnElement({2}), WpaKind::Wpa2Psk, JoinBarrier::None},
      {"RSN PSK with SHA-256 only", RsnElement({6}), WpaKind::Wpa2Psk, JoinBarrier::None},
      {"RSN FT-PSK and PSK", RsnElement({4, 2}), WpaKind::Wpa2Psk, JoinBarrier::None},
      {"RSN SAE only", RsnElement({8}), WpaKind::Wpa3Sae, JoinBarrier::Sae},
      {"RSN FT-SAE only", RsnElement({9}), WpaKind::Wpa3Sae, JoinBarrier::Sae},
      {"RSN SAE and FT-SAE", RsnElement({8, 9}), WpaKind::Wpa3Sae, JoinBarrier::Sae},
      {"RSN 802.1X and SAE", RsnElement({1, 8}), WpaKind::Wpa2, JoinBarrier::Ieee8021X},
      {"RSN SAE and 802.1X", RsnElement({8, 1}), WpaKind::Wpa2, JoinBarrier::Ieee8021X},
      {"RSN 802.1X only", RsnElement({1}), WpaKind::Wpa2, JoinBarrier::Ieee8021X},
      {"RSN FT-802.1X only", RsnElement({3}), WpaKind::Wpa2, JoinBarrier::Ieee8021X},
      {"RSN 802.1X with SHA-256", RsnElement({5}), WpaKind::Wpa2, JoinBarrier::Ieee8021X},
      {"RSN suite-B 802.1X", RsnElement({12}), WpaKind::Wpa2, JoinBarrier::Ieee8021X},
      {"RSN key management unknown to the adapter", RsnElement({18}), WpaKind::Wpa2,
       JoinBarrier::Ieee8021X},
      {"RSN SAE or PSK with SHA-256", RsnElement({8, 6}), WpaKind::Wpa2Psk, JoinBarrier::None},
      {"WPA with 802.1X", WpaElement(2, {2}, {1}), WpaKind::Wpa8021X, JoinBarrier::Ieee8021X},
      {"WPA-PSK beside RSN SAE", Concat({RsnElement({8}), WpaElement(2, {2}, {2})}),
       WpaKind::WpaPsk, JoinBarrier::None},
      {"open", {}, WpaKind::None, JoinBarrier::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes ies = Concat({Bytes(12, 0), c.elements});
    const EntryElements entry{static_cast<uint32_t>(116 + ies.size()), 1, ies};
    // Kind and barrier are computed from the same entry, so the badge and the connect path are
    // compared on identical bytes.
    const WpaKind kind = WpaKindOfEntry(entry);
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(JoinBarrierOf(entry), c.barrier);
    EXPECT_EQ(SurveyedSecurityOf(entry, true).barrier, c.barrier);  // the survey row's badge
    const std::optional<JoinRefusal> refusal = JoinRefusalOf(kind);
    // A refusal exists exactly when the entry has a barrier. When it has none, the loop stops here
    // for that case.
    EXPECT_EQ(refusal.has_value(), c.barrier != JoinBarrier::None);
    if (!refusal) continue;
    // The alert names what the badge names.
    const char* expectedTitle = c.barrier == JoinBarrier::Sae ? "WPA3-SAE isn't supported."
                                : kind == WpaKind::Wpa8021X
                                    ? "WPA-Enterprise isn't supported yet!!!"
                                    : "WPA2-Enterprise isn't supported yet!!!";
    EXPECT_STREQ(refusal->title, expectedTitle);
  }
}

// Every damaged element must give no barrier without reading past its bytes. The SAE element is 22
// bytes, and dropping its last 5 removes the capabilities and three bytes of its only suite. {48,
// 40} claims 40 data bytes where 10 follow. The count cases claim 0xFFFF suites where at most one
// follows.
TEST(JoinSupport, shortOrLyingRsnElementsAreReadWithinTheirBounds) {
  const Bytes sae = RsnElement({8});
  const struct {
    const char* what;
    Bytes elements;
  } cases[] = {
      {"element cut inside its key management list", Bytes(sae.begin(), sae.end() - 5)},
      {"element length beyond the area", Concat({Bytes{48, 40}, Bytes(10, 0)})},
      {"pairwise count beyond the element", Element(48, {1, 0, 0, 0x0F, 0xAC, 4, 0xFF, 0xFF})},
      {"key management count beyond the element",
       Element(48, {1, 0, 0, 0x0F, 0xAC, 4, 0, 0, 0xFF, 0xFF, 0, 0x0F, 0xAC, 8})},
      {"only the element header", Bytes{48}},
  };
  for (const auto& c : cases) EXPECT_EQ(BarrierOf(c.elements), JoinBarrier::None) << c.what;
}

// Bars step at 21, 41, 61 and 81. Anything at or below 20 gives 0, including negative values, and
// anything above 100 stays at 4.
TEST(SignalBars, onePerTwentyPercentAboveTheFirstTwenty) {
  const struct {
    int percent;
    int bars;
  } cases[] = {{-5, 0}, {0, 0},  {20, 0}, {21, 1}, {40, 1},  {41, 2},
               {60, 2}, {61, 3}, {80, 3}, {81, 4}, {100, 4}, {250, 4}};
  for (const auto& c : cases) EXPECT_EQ(SignalBarCount(c.percent), c.bars) << c.percent;
}

}  // namespace
