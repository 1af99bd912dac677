// SPDX-License-Identifier: GPL-3.0-or-later
#include "survey/RsnElement.h"

#include "driver/DriverRecords.h"

namespace {

constexpr uint8_t kRsnElementId = 48;
constexpr uint16_t kRsnVersion = 1;
constexpr uint8_t kRsnOui[3] = {0x00, 0x0F, 0xAC};
constexpr std::size_t kSuiteSize = 4;

constexpr uint8_t kCipherTkip = 2;
constexpr uint8_t kCipherCcmp = 4;
// Key-management suite types under 00 0F AC, by what a station must do to use them.
bool IsPreSharedKeySuite(uint8_t type) {
  return type == 2 || type == 6;  // PSK, PSK with SHA-256
}
bool IsSaeSuite(uint8_t type) {
  return type == 8 || type == 9;  // SAE, FT over SAE
}
bool Is8021XSuite(uint8_t type) {
  // 802.1X, FT over 802.1X, 802.1X with SHA-256 and the suite-B variants.
  return type == 1 || type == 3 || type == 5 || type == 11 || type == 12 || type == 13;
}

// Reads the element's fields in order; every read is checked against the element's end.
class FieldReader {
 public:
  explicit FieldReader(std::span<const uint8_t> data) : data_(data) {}

  std::optional<uint16_t> Le16() {
    if (data_.size() - at_ < 2) return std::nullopt;
    const uint16_t value = static_cast<uint16_t>(data_[at_] | data_[at_ + 1] << 8);
    at_ += 2;
    return value;
  }
  // The next `count` suites, or nothing when they run past the element.
  std::optional<std::span<const uint8_t>> Suites(std::size_t count) {
    if ((data_.size() - at_) / kSuiteSize < count) return std::nullopt;
    const std::span<const uint8_t> suites = data_.subspan(at_, count * kSuiteSize);
    at_ += count * kSuiteSize;
    return suites;
  }

 private:
  std::span<const uint8_t> data_;
  std::size_t at_ = 0;
};

// The suite type under 00 0F AC, or nothing for a suite of another organisation.
std::optional<uint8_t> SuiteType(std::span<const uint8_t> suites, std::size_t index) {
  const std::span<const uint8_t> suite = suites.subspan(index * kSuiteSize, kSuiteSize);
  if (suite[0] != kRsnOui[0] || suite[1] != kRsnOui[1] || suite[2] != kRsnOui[2]) {
    return std::nullopt;
  }
  return suite[3];
}

void AddPairwise(std::optional<uint8_t> type, RsnSummary& summary) {
  if (type == kCipherCcmp) summary.pairwiseCcmp = true;
  if (type == kCipherTkip) summary.pairwiseTkip = true;
}

void AddKeyManagement(std::optional<uint8_t> type, RsnSummary& summary) {
  if (type && IsPreSharedKeySuite(*type)) {
    summary.keyManagementPsk = true;
  } else if (type && IsSaeSuite(*type)) {
    summary.keyManagementSae = true;
  } else if (type && Is8021XSuite(*type)) {
    summary.keyManagement8021X = true;
  } else {
    summary.keyManagementOther = true;
  }
}

}  // namespace

std::optional<RsnSummary> ReadRsnElement(std::span<const uint8_t> data) {
  FieldReader reader(data);
  if (reader.Le16() != kRsnVersion) return std::nullopt;
  if (!reader.Suites(1)) return std::nullopt;  // the group suite

  const std::optional<uint16_t> pairwiseCount = reader.Le16();
  if (!pairwiseCount || *pairwiseCount == 0) return std::nullopt;
  const auto pairwise = reader.Suites(*pairwiseCount);
  if (!pairwise) return std::nullopt;

  const std::optional<uint16_t> keyManagementCount = reader.Le16();
  if (!keyManagementCount || *keyManagementCount == 0) return std::nullopt;
  const auto keyManagement = reader.Suites(*keyManagementCount);
  if (!keyManagement) return std::nullopt;

  RsnSummary summary;
  for (std::size_t i = 0; i < *pairwiseCount; ++i) AddPairwise(SuiteType(*pairwise, i), summary);
  for (std::size_t i = 0; i < *keyManagementCount; ++i) {
    AddKeyManagement(SuiteType(*keyManagement, i), summary);
  }
  return summary;
}

std::optional<RsnSummary> FindRsnElement(std::span<const uint8_t> ies) {
  std::size_t offset = kFixedIeSize;
  while (offset + 2 <= ies.size()) {
    const uint8_t id = ies[offset];
    const std::size_t length = ies[offset + 1];
    if (offset + 2 + length > ies.size()) return std::nullopt;
    if (id == kRsnElementId) return ReadRsnElement(ies.subspan(offset + 2, length));
    offset += 2 + length;
  }
  return std::nullopt;
}
