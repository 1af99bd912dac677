// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PropertyListBounds.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace platform {
namespace {

// ---- Binary lists ----------------------------------------------------------------------
//
// Layout: "bplist00", the objects, an offset table (one big-endian offset per object) and
// a 32-byte trailer: 6 unused bytes, the offset size, the reference size, then the object
// count, the top object and the offset table's position, 8 big-endian bytes each.

constexpr std::string_view kBinaryMagic = "bplist00";
constexpr size_t kTrailerSize = 32;

struct Trailer {
  unsigned offsetSize = 0;
  unsigned refSize = 0;
  uint64_t objectCount = 0;
  uint64_t topObject = 0;
  uint64_t offsetTable = 0;
};

// The big-endian unsigned integer of `width` (1..8) bytes at `at`; the caller has checked
// that the bytes are there.
uint64_t BigEndian(std::string_view bytes, uint64_t at, unsigned width) {
  uint64_t value = 0;
  for (unsigned i = 0; i < width; ++i) {
    value = (value << 8) | static_cast<uint8_t>(bytes[static_cast<size_t>(at) + i]);
  }
  return value;
}

std::optional<Trailer> ReadTrailer(std::string_view bytes) {
  if (bytes.size() < kBinaryMagic.size() + kTrailerSize + 1) return std::nullopt;
  const uint64_t at = bytes.size() - kTrailerSize;
  Trailer t;
  t.offsetSize = static_cast<uint8_t>(bytes[at + 6]);
  t.refSize = static_cast<uint8_t>(bytes[at + 7]);
  t.objectCount = BigEndian(bytes, at + 8, 8);
  t.topObject = BigEndian(bytes, at + 16, 8);
  t.offsetTable = BigEndian(bytes, at + 24, 8);
  const uint64_t tableEnd = at;
  const bool sizesOk = t.offsetSize >= 1 && t.offsetSize <= 8 && t.refSize >= 1 && t.refSize <= 8;
  // Every object takes at least one byte before the table, and one entry in it.
  const bool countOk = t.objectCount >= 1 && t.topObject < t.objectCount &&
                       t.offsetTable >= kBinaryMagic.size() && t.offsetTable < tableEnd &&
                       t.objectCount <= t.offsetTable - kBinaryMagic.size() && sizesOk &&
                       t.objectCount <= (tableEnd - t.offsetTable) / t.offsetSize;
  if (!countOk) return std::nullopt;
  return t;
}

// One object as far as the walk needs it: its references and what it costs in the tree.
struct ObjectShape {
  uint64_t refsAt = 0;    // position of the first reference
  uint64_t refCount = 0;  // dictionaries: keys and values together
  uint64_t cost = 1;      // one unit for the object, plus its text or data bytes
};

class BinaryWalk {
 public:
  BinaryWalk(std::string_view bytes, const Trailer& trailer)
      : bytes_(bytes),
        t_(trailer),
        costLimit_(bytes.size() * kMaxBinaryExpansion),
        refBudget_(bytes.size() / trailer.refSize),
        cost_(trailer.objectCount, 0),
        height_(trailer.objectCount, 0),
        state_(trailer.objectCount, kUnseen) {}

  std::optional<std::string> Run();

 private:
  enum : uint8_t { kUnseen, kOpen, kDone };
  struct Frame {
    uint64_t object;
    ObjectShape shape;
    uint64_t nextRef = 0;
    uint64_t cost = 0;
    unsigned childHeight = 0;  // height of the tallest child so far, plus one
  };

  std::optional<ObjectShape> Shape(uint64_t object) const;
  std::optional<uint64_t> Length(uint64_t& at, unsigned info) const;
  // Adds a finished child's cost and height to the frame on top; false when over a limit.
  bool AddChild(uint64_t cost, unsigned height);

  std::string_view bytes_;
  Trailer t_;
  uint64_t costLimit_;
  uint64_t refBudget_;
  std::vector<uint32_t> cost_;  // saturated at costLimit_ + 1, which fits: files are small
  std::vector<uint8_t> height_;
  std::vector<uint8_t> state_;
  std::vector<Frame> stack_;
  std::string refusal_;
};

// The length of a text, data or container object: the marker's low nibble, or when that is
// 15, an integer object that follows. `at` moves past the length.
std::optional<uint64_t> BinaryWalk::Length(uint64_t& at, unsigned info) const {
  if (info != 0xF) return info;
  if (at >= t_.offsetTable) return std::nullopt;
  const auto marker = static_cast<uint8_t>(bytes_[at]);
  if ((marker >> 4) != 0x1 || (marker & 0xF) > 3) return std::nullopt;
  const unsigned width = 1u << (marker & 0xF);
  if (t_.offsetTable - at - 1 < width) return std::nullopt;
  const uint64_t length = BigEndian(bytes_, at + 1, width);
  at += 1 + width;
  return length;
}

std::optional<ObjectShape> BinaryWalk::Shape(uint64_t object) const {
  const uint64_t at = BigEndian(bytes_, t_.offsetTable + object * t_.offsetSize, t_.offsetSize);
  if (at < kBinaryMagic.size() || at >= t_.offsetTable) return std::nullopt;
  const auto marker = static_cast<uint8_t>(bytes_[at]);
  const unsigned type = marker >> 4;
  const unsigned info = marker & 0xF;
  const uint64_t end = t_.offsetTable;
  uint64_t next = at + 1;
  ObjectShape shape;
  // Fixed-size payloads: the byte count they need after the marker.
  auto fixed = [&](uint64_t size) -> std::optional<ObjectShape> {
    if (end - next < size) return std::nullopt;
    shape.cost = 1 + size;
    return shape;
  };
  switch (type) {
    case 0x0:  // null, false, true, fill
      if (info != 0x0 && info != 0x8 && info != 0x9 && info != 0xF) return std::nullopt;
      return shape;
    case 0x1:  // integer of 2^info bytes
      if (info > 4) return std::nullopt;
      return fixed(uint64_t{1} << info);
    case 0x2:  // real of 4 or 8 bytes
      if (info != 2 && info != 3) return std::nullopt;
      return fixed(uint64_t{1} << info);
    case 0x3:  // date
      if (info != 3) return std::nullopt;
      return fixed(8);
    case 0x8:  // UID of info + 1 bytes
      return fixed(info + 1);
    case 0x4:    // data
    case 0x5:    // ASCII text
    case 0x6:    // UTF-16 text: two bytes a unit, up to three in UTF-8
    case 0x7: {  // UTF-8 text
      const auto length = Length(next, info);
      const uint64_t unit = type == 0x6 ? 2 : 1;
      if (!length || *length > (end - next) / unit) return std::nullopt;
      shape.cost = 1 + *length * (type == 0x6 ? 3 : 1);
      return shape;
    }
    case 0xA:  // array
    case 0xC:  // set
    case 0xD: {
      const auto length = Length(next, info);
      const uint64_t refs = type == 0xD ? 2 : 1;
      if (!length || *length > (end - next) / t_.refSize / refs) return std::nullopt;
      shape.refsAt = next;
      shape.refCount = *length * refs;
      return shape;
    }
    default:
      return std::nullopt;
  }
}

bool BinaryWalk::AddChild(uint64_t cost, unsigned height) {
  Frame& parent = stack_.back();
  parent.cost = std::min(parent.cost + cost, costLimit_ + 1);
  parent.childHeight = std::max(parent.childHeight, height + 1);
  if (parent.cost > costLimit_) {
    refusal_ = "its objects are referenced so often that it expands beyond its own size";
    return false;
  }
  return true;
}

std::optional<std::string> BinaryWalk::Run() {
  // The top object is handled as the only child of a frame that stands for nothing.
  stack_.push_back(Frame{t_.objectCount, ObjectShape{}, 0, 0, 0});
  uint64_t pending = t_.topObject;
  bool havePending = true;
  while (!stack_.empty()) {
    if (!havePending) {
      Frame& frame = stack_.back();
      if (frame.object == t_.objectCount) break;  // back at the frame for nothing: done
      if (frame.nextRef < frame.shape.refCount) {
        pending = BigEndian(bytes_, frame.shape.refsAt + frame.nextRef * t_.refSize, t_.refSize);
        ++frame.nextRef;
        havePending = true;
      } else {
        const Frame done = frame;
        stack_.pop_back();
        const uint64_t cost = std::min(done.cost + done.shape.cost, costLimit_ + 1);
        state_[done.object] = kDone;
        cost_[done.object] = static_cast<uint32_t>(cost);
        height_[done.object] = static_cast<uint8_t>(done.childHeight);
        if (!AddChild(cost, done.childHeight)) return refusal_;
        continue;
      }
    }
    havePending = false;
    const uint64_t object = pending;
    // The depth `object` sits at: the frame for nothing is below the root.
    const size_t depth = stack_.size() - 1;
    if (object >= t_.objectCount) return "it refers to an object that does not exist";
    if (state_[object] == kOpen) return "an object refers to one that encloses it";
    if (depth > static_cast<size_t>(kMaxPropertyListDepth)) {
      return "it is nested deeper than " + std::to_string(kMaxPropertyListDepth) + " levels";
    }
    if (state_[object] == kDone) {
      if (depth + height_[object] > static_cast<size_t>(kMaxPropertyListDepth)) {
        return "it is nested deeper than " + std::to_string(kMaxPropertyListDepth) + " levels";
      }
      if (!AddChild(cost_[object], height_[object])) return refusal_;
      continue;
    }
    const auto shape = Shape(object);
    if (!shape) return "it holds a damaged object";
    if (shape->refCount > refBudget_) return "it holds more references than the file has room for";
    refBudget_ -= shape->refCount;
    if (shape->refCount == 0) {
      state_[object] = kDone;
      cost_[object] = static_cast<uint32_t>(std::min(shape->cost, costLimit_ + 1));
      if (!AddChild(shape->cost, 0)) return refusal_;
      continue;
    }
    state_[object] = kOpen;
    stack_.push_back(Frame{object, *shape, 0, 0, 0});
  }
  return std::nullopt;
}

// ---- XML lists -------------------------------------------------------------------------

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == ':' || c == '.';
}

// The position just past `terminator` from `from`, or npos.
size_t After(std::string_view text, size_t from, std::string_view terminator) {
  const size_t at = text.find(terminator, from);
  return at == std::string_view::npos ? at : at + terminator.size();
}

// The position just past the '>' that ends the tag starting at `from`, skipping quoted
// attribute values; npos when the tag never ends.
size_t EndOfTag(std::string_view text, size_t from) {
  char quote = 0;
  for (size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

}  // namespace

std::optional<std::string> BinaryPropertyListRefusal(std::string_view bytes) {
  if (bytes.substr(0, kBinaryMagic.size()) != kBinaryMagic) return "it is not a binary list";
  if (bytes.size() > kMaxPropertyListFileSize) return "it is larger than 8 MiB";
  const auto trailer = ReadTrailer(bytes);
  if (!trailer) return "its trailer or offset table is damaged";
  return BinaryWalk(bytes, *trailer).Run();
}

std::optional<std::string> XmlPropertyListRefusal(std::string_view bytes) {
  // Counts the open <array> and <dict> elements; a value element that starts inside more
  // than kMaxPropertyListDepth of them is too deep. Keys are not values of their own.
  size_t open = 0;
  size_t at = 0;
  while ((at = bytes.find('<', at)) != std::string_view::npos) {
    const std::string_view rest = bytes.substr(at);
    if (rest.starts_with("<!--")) {
      at = After(bytes, at + 4, "-->");
    } else if (rest.starts_with("<![CDATA[")) {
      at = After(bytes, at + 9, "]]>");
    } else if (rest.starts_with("<!") || rest.starts_with("<?")) {
      at = EndOfTag(bytes, at + 2);
    } else {
      const bool closing = rest.starts_with("</");
      size_t nameEnd = at + (closing ? 2 : 1);
      const size_t nameStart = nameEnd;
      while (nameEnd < bytes.size() && IsNameChar(bytes[nameEnd])) ++nameEnd;
      const std::string_view name = bytes.substr(nameStart, nameEnd - nameStart);
      const size_t end = EndOfTag(bytes, nameEnd);
      if (end == std::string_view::npos) break;
      const bool container = name == "array" || name == "dict";
      const bool selfClosing = bytes[end - 2] == '/';
      if (closing) {
        if (container && open > 0) --open;
      } else if (name != "plist" && name != "key" && !name.empty()) {
        if (open > static_cast<size_t>(kMaxPropertyListDepth)) {
          return "it is nested deeper than " + std::to_string(kMaxPropertyListDepth) + " levels";
        }
        if (container && !selfClosing) ++open;
      }
      at = end;
    }
    if (at == std::string_view::npos) break;
  }
  return std::nullopt;
}

}  // namespace platform
