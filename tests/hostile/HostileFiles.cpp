// SPDX-License-Identifier: GPL-3.0-or-later
#include "HostileFiles.h"

namespace hostile {
namespace {

// Builds property list files for the hostile tests: binary lists assembled from objects, each a
// marker, object references and trailing bytes, and XML lists nested to a chosen depth. BinaryList
// lays the objects out in order, then the offset table and the trailer, and the Deep, Doubling,
// FanOut and SharedTexts builders use it to make lists too deep, lists that expand far beyond
// their size, or lists that share texts. PutBigEndian writes the low `width` bytes of a value,
// most significant first: 0x012C at width 2 gives 01 2C, and higher bytes are dropped.
void PutBigEndian(std::string& out, uint64_t value, unsigned width) {
  for (unsigned i = width; i-- > 0;) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A marker with its length: in the low nibble below 15, else an integer object after it.
std::string Head(uint8_t type, uint64_t length) {
  std::string head;
  if (length < 15) {
    head.push_back(static_cast<char>((type << 4) | length));
    return head;
  }
  // Longer lengths follow as an integer object: 300 entries of an array give AF, then 11 (a
  // two-byte integer), then 01 2C; 4,000,000 take widthLog 2, a four-byte length.
  head.push_back(static_cast<char>((type << 4) | 0xF));
  const unsigned widthLog = length < 0x100 ? 0 : length < 0x10000 ? 1 : 2;
  head.push_back(static_cast<char>(0x10 | widthLog));
  PutBigEndian(head, length, 1u << widthLog);
  return head;
}

// There are 24 key texts, and the profile builders give each dict one value per key, so kKeyCount
// sets every dict's length.
const char* const kProfileKeys[] = {"Profile Name",
                                    "SSID",
                                    "Channel",
                                    "Network Type",
                                    "Authentication Type",
                                    "Encryption Type",
                                    "Preamble Type",
                                    "Power Save Mode",
                                    "AC Power CAM",
                                    "RTS Threshold",
                                    "Fragmentation Threshold",
                                    "Tx Power",
                                    "WEPKey1",
                                    "WEPKey2",
                                    "WEPKey3",
                                    "WEPKey4",
                                    "WEPKey1 Type",
                                    "WEPKey2 Type",
                                    "WEPKey3 Type",
                                    "WEPKey4 Type",
                                    "WEPKeyUse",
                                    "WPAPSK",
                                    "BSSID",
                                    "Hidden"};
constexpr uint64_t kKeyCount = std::size(kProfileKeys);

}  // namespace

std::string BinaryList(const std::vector<BinaryObject>& objects, uint64_t top,
                       unsigned offsetSize) {
  // References take the fewest bytes that can name every object: up to 256 objects use one byte,
  // 427 use two.
  const unsigned refSize = objects.size() <= 0x100 ? 1 : objects.size() <= 0x10000 ? 2 : 4;
  std::string bytes = "bplist00";
  std::vector<uint64_t> offsets;
  offsets.reserve(objects.size());
  for (const BinaryObject& object : objects) {
    offsets.push_back(bytes.size());
    bytes += object.head;
    for (uint64_t ref : object.refs) PutBigEndian(bytes, ref, refSize);
    bytes += object.tail;
  }
  const uint64_t table = bytes.size();
  // offsetSize comes from the caller, and each offset must fit in it, because PutBigEndian keeps
  // only the low bytes.
  for (uint64_t offset : offsets) PutBigEndian(bytes, offset, offsetSize);
  // The trailer holds six zero bytes, the two sizes, then the object count, the top object and the
  // offset table's start as eight-byte numbers, 32 bytes in all.
  bytes.append(6, '\0');
  bytes.push_back(static_cast<char>(offsetSize));
  bytes.push_back(static_cast<char>(refSize));
  PutBigEndian(bytes, objects.size(), 8);
  PutBigEndian(bytes, top, 8);
  PutBigEndian(bytes, table, 8);
  return bytes;
}

BinaryObject BinaryArray(std::vector<uint64_t> refs) {
  return {Head(0xA, refs.size()), std::move(refs), {}};
}

BinaryObject BinaryDict(const std::vector<uint64_t>& keys, const std::vector<uint64_t>& values) {
  std::vector<uint64_t> refs = keys;
  refs.insert(refs.end(), values.begin(), values.end());
  // The marker counts pairs, so keys and values must be the same length, with all keys before all
  // values.
  return {Head(0xD, keys.size()), std::move(refs), {}};
}

BinaryObject BinaryText(const std::string& ascii) {
  return {Head(0x5, ascii.size()), {}, ascii};
}

std::string DeepBinaryList(int levels) {
  std::vector<BinaryObject> objects;
  for (int level = 0; level < levels; ++level) {
    // Object i holds only object i+1, so `levels` arrays nest above the text.
    objects.push_back(BinaryArray({static_cast<uint64_t>(level + 1)}));
  }
  objects.push_back(BinaryText("x"));
  return BinaryList(objects, 0, 4);
}

std::string DoublingBinaryList(int levels) {
  std::vector<BinaryObject> objects;
  for (int level = 0; level < levels; ++level) {
    const auto below = static_cast<uint64_t>(level + 1);
    // Each level names the next twice, so the expanded tree holds 2^levels texts, while 30 levels
    // still come to only 163 bytes with one-byte offsets.
    objects.push_back(BinaryArray({below, below}));
  }
  objects.push_back(BinaryText("x"));
  return BinaryList(objects, 0, 1);
}

std::string FanOutBinaryList(uint32_t references) {
  // Object 0 the array, 1 the profile, 2.. the keys, then one value text.
  std::vector<BinaryObject> objects;
  // Every entry names the profile at object 1, so each added byte of file stands for a whole
  // profile of 24 pairs.
  objects.push_back(BinaryArray(std::vector<uint64_t>(references, 1)));
  std::vector<uint64_t> keys;
  for (uint64_t k = 0; k < kKeyCount; ++k) keys.push_back(2 + k);
  const uint64_t value = 2 + kKeyCount;
  objects.push_back(BinaryDict(keys, std::vector<uint64_t>(kKeyCount, value)));
  for (const char* key : kProfileKeys) objects.push_back(BinaryText(key));
  objects.push_back(BinaryText("0"));
  return BinaryList(objects, 0, 4);
}

std::string SharedTextsBinaryList(int profiles) {
  // Object 0 the array, then the key texts, the two value texts "0" and "1", then the
  // profiles, each with a name of its own.
  std::vector<BinaryObject> objects;
  // A placeholder keeps the top at object 0 until the profile rows are known.
  objects.push_back({});
  std::vector<uint64_t> keys;
  for (const char* key : kProfileKeys) {
    keys.push_back(objects.size());
    objects.push_back(BinaryText(key));
  }
  const uint64_t zero = objects.size();
  objects.push_back(BinaryText("0"));
  objects.push_back(BinaryText("1"));
  std::vector<uint64_t> rows;
  for (int p = 0; p < profiles; ++p) {
    // Even profiles take "0" for every value and odd ones "1", and then the first value becomes
    // the profile's own name.
    std::vector<uint64_t> values(kKeyCount, zero + (p % 2));
    values[0] = objects.size();
    objects.push_back(BinaryText("Profile " + std::to_string(p)));
    rows.push_back(objects.size());
    objects.push_back(BinaryDict(keys, values));
  }
  objects[0] = BinaryArray(rows);
  // With 200 profiles there are 427 objects, so references take two bytes, and every offset stays
  // below 65536.
  return BinaryList(objects, 0, 2);
}

std::string DeepXmlList(int depth) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
  // A depth of 0 leaves the string directly inside the plist.
  for (int level = 0; level < depth; ++level) xml += "<array>";
  xml += "<string>deep</string>";
  for (int level = 0; level < depth; ++level) xml += "</array>";
  xml += "\n</plist>\n";
  return xml;
}

}  // namespace hostile
