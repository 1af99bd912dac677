// SPDX-License-Identifier: GPL-3.0-or-later
// Hostile property lists, built byte by byte: binary lists nested far too deep, lists whose
// objects are referenced so often that the tree they stand for is huge, and XML nested one
// level beyond the limit. Also a binary list with shared objects that is within bounds, as a
// careful writer produces.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hostile {

// One object of a binary list: its marker and length bytes, its references (object
// numbers, written at the list's reference size) and any bytes after them.
struct BinaryObject {
  std::string head;
  std::vector<uint64_t> refs;
  std::string tail;
};

// A binary list ("bplist00") of `objects` with `top` as its root. References take the
// fewest bytes that hold every object number (1, 2 or 4); offsets take `offsetSize` bytes.
std::string BinaryList(const std::vector<BinaryObject>& objects, uint64_t top, unsigned offsetSize);

BinaryObject BinaryArray(std::vector<uint64_t> refs);
BinaryObject BinaryDict(const std::vector<uint64_t>& keys, const std::vector<uint64_t>& values);
BinaryObject BinaryText(const std::string& ascii);

// `levels` arrays, each holding the next one; the innermost holds a text. 30,000 levels
// make about 210 KB.
std::string DeepBinaryList(int levels);
// `levels` arrays, each holding the next one twice; the innermost holds a text. 30 levels
// make 163 bytes and stand for 2^30 texts.
std::string DoublingBinaryList(int levels);
// An array of `references` references to one profile dictionary of 24 keys. Four million
// make about 4 MB.
std::string FanOutBinaryList(uint32_t references);
// `profiles` profile dictionaries sharing their key and value texts, as a binary writer that
// stores equal texts once produces.
std::string SharedTextsBinaryList(int profiles);

// An XML list whose root array holds a string `depth` levels down: `depth` - 1 further
// arrays around it.
std::string DeepXmlList(int depth);

}  // namespace hostile
