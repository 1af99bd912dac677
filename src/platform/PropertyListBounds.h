// SPDX-License-Identifier: GPL-3.0-or-later
// Limits a property list must keep before it is handed to libplist. libplist builds its
// tree by recursion and copies an object once for every reference to it, so a deeply nested
// list overflows the stack and a list whose objects are referenced many times expands far
// beyond its own size. These checks walk the bytes without recursion and in time linear in
// the input, and refuse such lists before any parse.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The deepest nesting accepted: the root is at depth 0, a value inside n containers at
// depth n.
inline constexpr int kMaxPropertyListDepth = 64;
// The largest property-list file read. The program's own files are a few kilobytes.
inline constexpr size_t kMaxPropertyListFileSize = 8 * 1024 * 1024;
// A binary list may share objects (the writer stores equal strings once), so its tree may
// hold more than the file; but never more than this many times the file's size, counting
// one unit per object plus its text or data bytes.
inline constexpr size_t kMaxBinaryExpansion = 8;

// Why the binary property list `bytes` ("bplist00...") must not be parsed: a damaged
// trailer, offset table or object, a reference to a missing object or to an enclosing one,
// more references than the file can hold, nesting deeper than kMaxPropertyListDepth, or a
// tree larger than kMaxBinaryExpansion times the file. nullopt when it is within bounds.
std::optional<std::string> BinaryPropertyListRefusal(std::string_view bytes);

// Why the XML property list `bytes` must not be parsed: a value nested deeper than
// kMaxPropertyListDepth. nullopt otherwise (whether it is well-formed is libplist's call).
std::optional<std::string> XmlPropertyListRefusal(std::string_view bytes);

}  // namespace platform
