// SPDX-License-Identifier: GPL-3.0-or-later
#include "supplicant/ReplyText.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace service::supplicant {
namespace {

// Turns wpa_supplicant's text into values: key=value lines and event words, hex byte strings both
// ways, colon-separated MAC addresses both ways, escaped SSIDs and whole-text integers. Each
// parser returns nullopt for malformed input instead of a partial result. The hex readers share
// HexDigit, which maps a digit of either case to 0–15 and anything else to -1. The functions keep
// no state, so they can be called in any order.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::map<std::string, std::string> ParseKeyValueLines(std::string_view text) {
  std::map<std::string, std::string> fields;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // With no newline left the rest becomes empty and the loop ends, so a trailing newline adds no
    // extra empty line.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    const size_t equals = line.find('=');
    // Skips lines with an empty key such as "=x"; an empty value is kept, so "key=" stores "".
    if (equals == std::string_view::npos || equals == 0) continue;
    fields[std::string(line.substr(0, equals))] = std::string(line.substr(equals + 1));
  }
  return fields;
}

std::optional<std::string> EventField(std::string_view line, std::string_view key) {
  size_t pos = 0;
  while (pos < line.size()) {
    // min clamps npos to the line's end for the last word; pos = end + 1 then passes size and
    // stops the loop, and double blanks give empty words that never match.
    const size_t end = std::min(line.find(' ', pos), line.size());
    const std::string_view word = line.substr(pos, end - pos);
    // The '=' must follow the key exactly: with key "id", "id=3" gives "3" but "idx=4" does not
    // match.
    if (word.size() > key.size() && word.substr(0, key.size()) == key && word[key.size()] == '=') {
      return std::string(word.substr(key.size() + 1));
    }
    pos = end + 1;
  }
  return std::nullopt;
}

std::optional<std::vector<uint8_t>> DecodeHex(std::string_view text) {
  // Odd length is refused; empty text gives an empty vector, not nullopt.
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = HexDigit(text[i]);
    const int low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<uint8_t>(high << 4 | low));
  }
  return bytes;
}

std::string EncodeHex(const uint8_t* bytes, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    // High nibble first, so byte 0x3a becomes "3a".
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 0x0F]);
  }
  return text;
}

std::optional<MacAddress> ParseMac(std::string_view text) {
  // 17 is six two-digit pairs plus five colons; digits of either case are accepted.
  if (text.size() != 17) return std::nullopt;
  MacAddress mac{};
  for (size_t i = 0; i < 6; ++i) {
    // Colons are checked at positions 2, 5, 8, 11 and 14, before each pair after the first.
    if (i > 0 && text[i * 3 - 1] != ':') return std::nullopt;
    const int high = HexDigit(text[i * 3]);
    const int low = HexDigit(text[i * 3 + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    mac[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return mac;
}

std::string FormatMac(const MacAddress& mac) {
  char text[18];
  std::snprintf(text, sizeof(text), "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3],
                mac[4], mac[5]);
  return text;
}

std::optional<std::string> UnescapeSsid(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out.push_back(text[i]);
      continue;
    }
    // A lone backslash at the end is a broken escape.
    if (++i >= text.size()) return std::nullopt;
    switch (text[i]) {
      case '\\':
      case '"':
        out.push_back(text[i]);
        break;
      case 'e':
        out.push_back('\033');
        break;
      case 'n':
        out.push_back('\n');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case 't':
        out.push_back('\t');
        break;
      case 'x': {
        // With i on 'x', both digits must fit: "\x4" at the end is refused, "\x41" gives byte
        // 0x41.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = HexDigit(text[i + 1]);
        const int low = HexDigit(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out.push_back(static_cast<char>(high << 4 | low));
        // Skips the two digits; the loop's ++i then moves past the last one.
        i += 2;
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return out;
}

std::optional<int64_t> ParseInteger(std::string_view text) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [last, fault] = std::from_chars(text.data(), end, value);
  // from_chars takes a leading '-' but no '+' or blanks; trailing text such as "12a" is refused
  // because last stops before end, and a value past int64_t fails with a fault.
  if (text.empty() || fault != std::errc() || last != end) return std::nullopt;
  return value;
}

}  // namespace service::supplicant
