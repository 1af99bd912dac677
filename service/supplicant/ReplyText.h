// SPDX-License-Identifier: GPL-3.0-or-later
// Reading wpa_supplicant's text replies and events: "key=value" lines, "key=value" words on
// one event line, hexadecimal byte strings and its escaped SSID text.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Scenario.h"

namespace service::supplicant {

// One "key=value" pair per line; lines without '=' are skipped, a later key wins.
std::map<std::string, std::string> ParseKeyValueLines(std::string_view text);

// The value of `key=` among the blank-separated words of an event line; nullopt when the
// word is missing.
std::optional<std::string> EventField(std::string_view line, std::string_view key);

// Whole hexadecimal string (even length, digits only) into bytes; nullopt otherwise.
std::optional<std::vector<uint8_t>> DecodeHex(std::string_view text);
// Lower-case hexadecimal digits, two per byte.
std::string EncodeHex(const uint8_t* bytes, size_t size);

// "aa:bb:cc:dd:ee:ff" into six bytes; nullopt for anything else.
std::optional<MacAddress> ParseMac(std::string_view text);
std::string FormatMac(const MacAddress& mac);

// Undoes the escaping wpa_supplicant applies to SSIDs in STATUS (\\, \", \e, \n, \r, \t,
// \xHH); nullopt for a broken escape.
std::optional<std::string> UnescapeSsid(std::string_view text);

// A decimal integer filling the whole text; nullopt otherwise.
std::optional<int64_t> ParseInteger(std::string_view text);

}  // namespace service::supplicant
