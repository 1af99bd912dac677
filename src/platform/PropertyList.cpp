// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PropertyList.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <pwd.h>
#include <unistd.h>

#include <plist/plist.h>
#include <sys/stat.h>

#include "platform/AtomicFile.h"
#include "platform/PropertyListBounds.h"
#include "platform/RegularFile.h"

namespace platform {
namespace {

struct PlistNodeDeleter {
  void operator()(plist_t node) const { plist_free(node); }
};
using PlistNode = std::unique_ptr<void, PlistNodeDeleter>;

struct MallocDeleter {
  void operator()(void* memory) const { std::free(memory); }
};
using MallocString = std::unique_ptr<char, MallocDeleter>;

// Converts a node into `out`; false for a node type we do not handle or nesting too deep.
bool FromNode(plist_t node, int depth, PlistValue& out);

bool FromArrayNode(plist_t node, int depth, PlistValue& out) {
  PlistArray array;
  uint32_t size = plist_array_get_size(node);
  array.resize(size);
  for (uint32_t i = 0; i < size; ++i) {
    if (!FromNode(plist_array_get_item(node, i), depth + 1, array[i])) return false;
  }
  out = PlistValue(std::move(array));
  return true;
}

bool FromDictNode(plist_t node, int depth, PlistValue& out) {
  PlistDict dict;
  plist_dict_iter iter = nullptr;
  plist_dict_new_iter(node, &iter);
  std::unique_ptr<void, MallocDeleter> iterGuard(iter);
  while (iter != nullptr) {
    char* rawKey = nullptr;
    plist_t item = nullptr;
    plist_dict_next_item(node, iter, &rawKey, &item);
    MallocString key(rawKey);
    if (key == nullptr) break;
    if (!FromNode(item, depth + 1, dict[key.get()])) return false;
  }
  out = PlistValue(std::move(dict));
  return true;
}

bool FromNode(plist_t node, int depth, PlistValue& out) {
  // Deeply nested input is not a file of ours; refuse it rather than recurse without end.
  constexpr int kMaxDepth = 64;
  if (node == nullptr || depth > kMaxDepth) return false;
  switch (plist_get_node_type(node)) {
    case PLIST_STRING: {
      char* raw = nullptr;
      plist_get_string_val(node, &raw);
      MallocString text(raw);
      out = PlistValue(std::string(text ? text.get() : ""));
      return true;
    }
    case PLIST_BOOLEAN: {
      uint8_t value = 0;
      plist_get_bool_val(node, &value);
      out = PlistValue(value != 0);
      return true;
    }
    case PLIST_UINT: {
      // Signed integers travel in the same 64-bit cell, two's complement.
      uint64_t value = 0;
      plist_get_uint_val(node, &value);
      out = PlistValue(static_cast<int64_t>(value));
      return true;
    }
    case PLIST_UID: {
      uint64_t value = 0;
      plist_get_uid_val(node, &value);
      out = PlistValue(static_cast<int64_t>(value));
      return true;
    }
    case PLIST_REAL: {
      double value = 0;
      plist_get_real_val(node, &value);
      out = PlistValue(value);
      return true;
    }
    case PLIST_DATE: {
      int32_t seconds = 0;
      int32_t microseconds = 0;
      plist_get_date_val(node, &seconds, &microseconds);
      out = PlistValue(PlistDate{seconds + microseconds / 1e6});
      return true;
    }
    case PLIST_DATA: {
      char* raw = nullptr;
      uint64_t length = 0;
      plist_get_data_val(node, &raw, &length);
      MallocString bytes(raw);
      const auto* first = reinterpret_cast<const uint8_t*>(bytes.get());
      out = PlistValue(bytes ? PlistData(first, first + length) : PlistData());
      return true;
    }
    case PLIST_ARRAY:
      return FromArrayNode(node, depth, out);
    case PLIST_DICT:
      return FromDictNode(node, depth, out);
    default:
      return false;
  }
}

plist_t ToNode(const PlistValue& value) {
  struct Visitor {
    plist_t operator()(const std::string& s) const { return plist_new_string(s.c_str()); }
    plist_t operator()(int64_t i) const { return plist_new_uint(static_cast<uint64_t>(i)); }
    plist_t operator()(double d) const { return plist_new_real(d); }
    plist_t operator()(bool b) const { return plist_new_bool(b ? 1 : 0); }
    plist_t operator()(const PlistDate& d) const {
      // The cell holds whole seconds in 32 bits; a date read from a damaged file may lie
      // outside (its microseconds push it past either end), so keep it in range.
      constexpr double kFirst = INT32_MIN;
      constexpr double kLast = INT32_MAX;
      const double seconds =
          std::isfinite(d.secondsSince2001) ? std::clamp(d.secondsSince2001, kFirst, kLast) : 0;
      double whole = std::floor(seconds);
      auto micro = static_cast<int32_t>(std::lround((seconds - whole) * 1e6));
      return plist_new_date(static_cast<int32_t>(whole), micro);
    }
    plist_t operator()(const PlistData& d) const {
      return plist_new_data(reinterpret_cast<const char*>(d.data()), d.size());
    }
    plist_t operator()(const PlistArray& a) const {
      plist_t node = plist_new_array();
      for (const auto& item : a) plist_array_append_item(node, ToNode(item));
      return node;
    }
    plist_t operator()(const PlistDict& d) const {
      plist_t node = plist_new_dict();
      for (const auto& [key, item] : d) plist_dict_set_item(node, key.c_str(), ToNode(item));
      return node;
    }
  };
  return std::visit(Visitor{}, value.storage());
}

// True when a string or key of the tree holds a zero byte. libplist aborts the process when
// its accessors meet such a string; the XML form writes every byte of it, so look there.
bool HoldsZeroByte(plist_t root) {
  char* xml = nullptr;
  uint32_t length = 0;
  plist_to_xml(root, &xml, &length);
  if (xml == nullptr) return true;
  const bool zero = std::memchr(xml, 0, length) != nullptr;
  plist_to_xml_free(xml);
  return zero;
}

}  // namespace

std::optional<PlistValue> ParsePropertyList(const std::string& bytes, std::string* whyRefused) {
  std::string unused;
  std::string& why = whyRefused != nullptr ? *whyRefused : unused;
  if (bytes.empty()) {
    why = "it is empty";
    return std::nullopt;
  }
  if (bytes.size() > kMaxPropertyListFileSize) {
    why = "it is larger than 8 MiB";
    return std::nullopt;
  }
  auto length = static_cast<uint32_t>(bytes.size());
  plist_t raw = nullptr;
  if (plist_is_binary(bytes.data(), length)) {
    if (auto refusal = BinaryPropertyListRefusal(bytes)) {
      why = *refusal;
      return std::nullopt;
    }
    plist_from_bin(bytes.data(), length, &raw);
    if (raw != nullptr && HoldsZeroByte(raw)) {
      plist_free(raw);
      why = "it holds a text with a zero byte";
      return std::nullopt;
    }
  } else {
    // A zero byte is not allowed anywhere in XML, and libplist aborts the process when it
    // later meets a string or key that holds one: such a file is not a property list.
    if (bytes.find('\0') != std::string::npos) {
      why = "it is not a property list";
      return std::nullopt;
    }
    if (auto refusal = XmlPropertyListRefusal(bytes)) {
      why = *refusal;
      return std::nullopt;
    }
    plist_from_xml(bytes.data(), length, &raw);
  }
  PlistNode root(raw);
  PlistValue value;
  if (root == nullptr || !FromNode(root.get(), 0, value)) {
    why = "it is not a property list";
    return std::nullopt;
  }
  return value;
}

std::string SerializePropertyList(const PlistValue& root) {
  PlistNode node(ToNode(root));
  char* raw = nullptr;
  uint32_t length = 0;
  plist_to_xml(node.get(), &raw, &length);
  if (raw == nullptr) return "";
  std::string xml(raw, length);
  plist_to_xml_free(raw);
  return xml;
}

PropertyListFileRead ReadPropertyListFileChecked(const std::string& path) {
  PropertyListFileRead result;
  RegularFileRead file = ReadRegularFile(path, kMaxPropertyListFileSize);
  switch (file.status) {
    case RegularFileRead::Status::kMissing:
      return result;
    case RegularFileRead::Status::kRefused:
      result.status = PropertyListFileRead::Status::kRefused;
      result.reason = std::move(file.reason);
      return result;
    case RegularFileRead::Status::kRead:
      break;
  }
  result.value = ParsePropertyList(file.bytes, &result.reason);
  result.status =
      result.value ? PropertyListFileRead::Status::kRead : PropertyListFileRead::Status::kRefused;
  return result;
}

std::optional<PlistValue> ReadPropertyListFile(const std::string& path) {
  return ReadPropertyListFileChecked(path).value;
}

namespace {

// What a write finds at its path.
struct FileInTheWay {
  enum class Kind {
    kNothing,    // nothing, an empty file, or a folder (which the rename will not replace)
    kSame,       // a file that already holds the new bytes
    kReplace,    // a readable property list of the same kind as the new one
    kKeepAside,  // anything else; `reason` says why it is not used
  };
  Kind kind = Kind::kNothing;
  mode_t mode = 0;
  std::string reason;
};

const char* RootKindText(const PlistValue& root) {
  if (root.isArray()) return "an array";
  if (root.isDict()) return "a dictionary";
  return "a single value";
}

FileInTheWay InspectFileInTheWay(const std::string& path, const std::string& newBytes,
                                 const PlistValue& newRoot) {
  FileInTheWay found;
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return found;
  RegularFileRead file = ReadRegularFile(path, kMaxPropertyListFileSize);
  found.mode = file.mode;
  switch (file.status) {
    case RegularFileRead::Status::kMissing:  // a link to nothing: replaced like nothing
      return found;
    case RegularFileRead::Status::kRefused:
      found.kind = FileInTheWay::Kind::kKeepAside;
      found.reason = std::move(file.reason);
      return found;
    case RegularFileRead::Status::kRead:
      break;
  }
  if (file.bytes.empty()) return found;  // holds nothing that could be lost
  if (file.bytes == newBytes) {
    found.kind = FileInTheWay::Kind::kSame;
    return found;
  }
  const auto old = ParsePropertyList(file.bytes, &found.reason);
  if (!old) {
    found.kind = FileInTheWay::Kind::kKeepAside;
  } else if (old->storage().index() != newRoot.storage().index()) {
    found.kind = FileInTheWay::Kind::kKeepAside;
    found.reason =
        std::string("its root is ") + RootKindText(*old) + ", not " + RootKindText(newRoot);
  } else {
    found.kind = FileInTheWay::Kind::kReplace;
  }
  return found;
}

// The permission bits of a file that replaces one with `existing`: `wanted`, without the
// bits the existing file did not have, but with its owner's read bit when wanted.
mode_t ModeKeepingStricter(mode_t wanted, mode_t existing) {
  return (wanted & existing) | (wanted & S_IRUSR);
}

}  // namespace

bool WritePropertyListFileAtomically(const std::string& path, const PlistValue& root, mode_t mode,
                                     const KeptAsideReport& report) {
  const std::string xml = SerializePropertyList(root);
  if (xml.empty()) return false;
  const FileInTheWay found = InspectFileInTheWay(path, xml, root);
  switch (found.kind) {
    case FileInTheWay::Kind::kNothing:
      return WriteFileAtomically(path, xml, mode);
    case FileInTheWay::Kind::kSame: {
      // Nothing to write; only bits looser than wanted are taken away.
      const mode_t kept = ModeKeepingStricter(mode, found.mode);
      return kept == found.mode || ::chmod(path.c_str(), kept) == 0;
    }
    case FileInTheWay::Kind::kReplace:
      return WriteFileAtomically(path, xml, ModeKeepingStricter(mode, found.mode));
    case FileInTheWay::Kind::kKeepAside:
      break;
  }
  const auto keptAs = KeepAside(path);
  if (!keptAs) return false;  // never replace what could not be kept
  const bool written = WriteFileAtomically(path, xml, mode);
  if (report) report(KeptAsideFile{path, *keptAs, found.reason});
  return written;
}

std::string PreferencesDirectory() {
  const char* home = std::getenv("HOME");
  std::string base;
  if (home != nullptr && *home != '\0') {
    base = home;
  } else if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr) {
    base = entry->pw_dir;
  }
  return base + "/Library/Preferences";
}

}  // namespace platform
