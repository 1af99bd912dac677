// SPDX-License-Identifier: GPL-3.0-or-later
// The element walk's trace lines, in a build with the trace switch on: a survey row writes
// its encryption and authentication lines once each, because its texts and its badge come
// from one walk.
#include <string>

#include <gtest/gtest.h>

#include "survey/JoinSupport.h"
#include "survey/ScanListBuilder.h"

namespace {

using surveytest::Bytes;
using surveytest::Concat;
using surveytest::RsnElement;
using surveytest::WpaElement;

int Occurrences(const std::string& text, const std::string& line) {
  int count = 0;
  for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
    ++count;
  }
  return count;
}

TEST(ElementTrace, eachSurveyRowTracesItsEncryptionAndAuthenticationOnce) {
  const struct {
    const char* what;
    Bytes elements;
    int lines;  // of each kind
  } cases[] = {
      {"WPA-PSK", WpaElement(2, {2}, {2}), 1},
      {"WPA with 802.1X", WpaElement(2, {2}, {1}), 1},
      {"RSN PSK", RsnElement(4, {4}, {2}), 1},
      {"RSN SAE only", RsnElement(4, {4}, {8}), 1},
      {"RSN 802.1X only", RsnElement(4, {4}, {1}), 1},
      {"RSN beside WPA-PSK", Concat({RsnElement(4, {4}, {8}), WpaElement(2, {2}, {2})}), 1},
      {"no elements", {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes ies = Concat({Bytes(12, 0), c.elements});
    testing::internal::CaptureStderr();
    SurveyedSecurityOf({static_cast<uint32_t>(116 + ies.size()), 1, ies}, true);
    const std::string trace = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Occurrences(trace, "RefreshAPList --> strEncryption = "), c.lines) << trace;
    EXPECT_EQ(Occurrences(trace, "RefreshAPList --> strAuthentication = "), c.lines) << trace;
  }
}

}  // namespace
