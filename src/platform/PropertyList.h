// SPDX-License-Identifier: GPL-3.0-or-later
// Property-list values and files (XML property-list format). Every write is atomic: a
// temporary file in the same folder, flushed, then renamed over the old one.
//
// Files are read with bounds (platform/PropertyListBounds.h, platform/RegularFile.h): only
// a regular file of at most 8 MiB, nested at most 64 levels, and a binary list that does not
// expand beyond its own size. A file that is there but refused is never replaced in silence:
// the writer keeps it aside first and reports that it did.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <sys/types.h>

namespace platform {

class PlistValue;
using PlistArray = std::vector<PlistValue>;
using PlistDict = std::map<std::string, PlistValue>;
using PlistData = std::vector<uint8_t>;
struct PlistDate {
  // Seconds since the property-list epoch, 2001-01-01T00:00:00Z. The XML form keeps
  // whole seconds only.
  double secondsSince2001 = 0;
  bool operator==(const PlistDate&) const = default;
};

class PlistValue {
 public:
  using Storage =
      std::variant<std::string, int64_t, double, bool, PlistDate, PlistData, PlistArray, PlistDict>;
  PlistValue() : v_(std::string()) {}
  PlistValue(std::string s) : v_(std::move(s)) {}
  PlistValue(const char* s) : v_(std::string(s)) {}
  PlistValue(int64_t i) : v_(i) {}
  PlistValue(double d) : v_(d) {}
  PlistValue(bool b) : v_(b) {}
  PlistValue(PlistDate d) : v_(d) {}
  PlistValue(PlistData d) : v_(std::move(d)) {}
  PlistValue(PlistArray a) : v_(std::move(a)) {}
  PlistValue(PlistDict d) : v_(std::move(d)) {}

  bool isString() const { return std::holds_alternative<std::string>(v_); }
  bool isArray() const { return std::holds_alternative<PlistArray>(v_); }
  bool isDict() const { return std::holds_alternative<PlistDict>(v_); }
  const std::string* asString() const { return std::get_if<std::string>(&v_); }
  const PlistArray* asArray() const { return std::get_if<PlistArray>(&v_); }
  PlistArray* asArray() { return std::get_if<PlistArray>(&v_); }
  const PlistDict* asDict() const { return std::get_if<PlistDict>(&v_); }
  PlistDict* asDict() { return std::get_if<PlistDict>(&v_); }
  const Storage& storage() const { return v_; }

  bool operator==(const PlistValue&) const = default;

 private:
  Storage v_;
};

// Parses XML (or binary) property-list bytes; nullopt when they are not a property list
// or lie outside the bounds, and then `whyRefused` (when given) says why.
std::optional<PlistValue> ParsePropertyList(const std::string& bytes,
                                            std::string* whyRefused = nullptr);
// The XML property-list form of `root`.
std::string SerializePropertyList(const PlistValue& root);

struct PropertyListFileRead {
  enum class Status {
    kRead,     // `value` holds the file's property list
    kMissing,  // there is no file
    kRefused,  // there is something that was not read as a property list; see `reason`
  };
  Status status = Status::kMissing;
  std::optional<PlistValue> value;
  std::string reason;  // completes "<file> could not be read: ..."
};

// Reads a property-list file within the bounds.
PropertyListFileRead ReadPropertyListFileChecked(const std::string& path);
// The same, when only the value matters: nullopt when missing or refused.
std::optional<PlistValue> ReadPropertyListFile(const std::string& path);

// A file that was in the way of a write and could not be read as what replaces it.
struct KeptAsideFile {
  std::string path;    // where it was, and where the new file now is
  std::string keptAs;  // where it is now
  std::string reason;  // why it was not read
};
using KeptAsideReport = std::function<void(const KeptAsideFile&)>;

// Writes `root` atomically, creating missing parent folders (0700), and only when the file
// does not already hold exactly these bytes. The file gets the permission bits `mode`, but
// an existing file's stricter bits are kept (its owner's read bit excepted, so that the
// program can read its file back); an unchanged file only has looser bits taken away.
// Whatever is at `path` and cannot be read as a property list with a root of the same kind
// as `root` (refused by the bounds, damaged, unreadable, not a regular file) is first kept
// aside (KeepAside in platform/AtomicFile.h) and `report` is told; when it cannot be kept
// aside nothing is written. A folder at `path` is left alone and the write fails.
// Returns false when the file could not be written; the old file is then left as it was.
bool WritePropertyListFileAtomically(const std::string& path, const PlistValue& root,
                                     mode_t mode = 0600, const KeptAsideReport& report = {});

// "$HOME/Library/Preferences", where the utility keeps its property lists.
std::string PreferencesDirectory();

}  // namespace platform
