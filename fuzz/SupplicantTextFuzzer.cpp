// SPDX-License-Identifier: GPL-3.0-or-later
// wpa_supplicant's text as the radio backend reads it: any BSS reply becomes either no entry
// or one whole scan-list entry that fits a 4,096-byte block; any event line leaves the join
// result within its defined values; SSID escapes never read past the text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzCheck.h"
#include "driver/DriverRecords.h"
#include "supplicant/BssEntries.h"
#include "supplicant/JoinTracker.h"
#include "supplicant/ReplyText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  if (auto bss = service::supplicant::ParseBssReply(text)) {
    const std::vector<uint8_t> entry = service::supplicant::BuildRadioScanEntry(*bss);
    NDIS_WLAN_BSSID_EX fixed{};
    FUZZ_CHECK(entry.size() >= sizeof(fixed));
    std::memcpy(&fixed, entry.data(), sizeof(fixed));
    FUZZ_CHECK(fixed.Length == entry.size() && fixed.Length % 4 == 0);
    FUZZ_CHECK(fixed.Length + sizeof(NDIS_802_11_BSSID_LIST_EX) <= 4096);
    FUZZ_CHECK(kBssidExFixedSize + fixed.IELength <= fixed.Length);
    FUZZ_CHECK(fixed.Ssid.SsidLength <= sizeof(fixed.Ssid.Ssid));
  }

  service::supplicant::JoinTracker tracker;
  tracker.Started();
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    tracker.Feed(std::string_view(text).substr(start, end - start));
    start = end + 1;
  }
  const auto& result = tracker.Result();
  FUZZ_CHECK(static_cast<uint32_t>(result.state) <= 3);
  FUZZ_CHECK(static_cast<uint32_t>(result.reason) <= 6);
  FUZZ_CHECK(result.detail <= 0xFFFF);

  if (auto ssid = service::supplicant::UnescapeSsid(text)) FUZZ_CHECK(ssid->size() <= text.size());
  return 0;
}
