// SPDX-License-Identifier: GPL-3.0-or-later
#include "Journal.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include "driver/DriverRecords.h"
#include "driver/OidCatalogue.h"

namespace service {

// Eleven bytes hold "0x", eight upper-case digits and the terminator, so any 32-bit selector fits;
// for example selector 0x1A is written as "0x0000001A".
std::string SelectorText(uint32_t selector) {
  char text[11];
  std::snprintf(text, sizeof(text), "0x%08X", selector);
  return text;
}

// Each byte yields its high nibble's digit and then its low nibble's digit, so {0xAB, 0x05}
// becomes "ab05"; a size of zero gives an empty string.
std::string HexText(const uint8_t* bytes, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 0x0F]);
  }
  return text;
}

// Bytes before KeyMaterial stay readable hex and every later byte becomes two asterisks, so a
// 13-byte key appended to the header gives 26 asterisks; a record shorter than the header is shown
// entirely in hex with none.
std::string MaskedKeyRecordText(const uint8_t* bytes, size_t size) {
  constexpr size_t kClearPart = offsetof(NDIS_802_11_KEY, KeyMaterial);
  const size_t clear = std::min(size, kClearPart);
  std::string text = HexText(bytes, clear);
  text.append((size - clear) * 2, '*');
  return text;
}

namespace {

bool CarriesKey(uint32_t selector) {
  // The set flag is cleared first, so queries and sets of both key OIDs are masked alike.
  const uint32_t oid = selector & ~OID_SET_FLAG;
  return oid == OID_802_11_ADD_KEY || oid == ZX_OID_802_11_ADD_WPA;
}

}  // namespace

// Closing the stream also closes the descriptor that Open handed to fdopen.
Journal::~Journal() {
  if (file_ != nullptr) std::fclose(file_);
}

bool Journal::Open(const std::string& path, std::string* error) {
  // Never through a symbolic link, and readable by its owner only: the journal records
  // every request, network names and join settings among them.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
  // A negative descriptor skips this block and leaves file_ null, so the errno message below
  // reports why open failed.
  if (fd >= 0) {
    struct stat info {};
    // A FIFO, device or directory at the path is refused here, and its descriptor is closed before
    // returning.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      ::close(fd);
      *error = "cannot open journal " + path + ": not a regular file";
      return false;
    }
    file_ = ::fdopen(fd, "a");
    // On success the stream owns the descriptor; if fdopen fails the descriptor is closed here and
    // the errno message below applies.
    if (file_ == nullptr) ::close(fd);
  }
  if (file_ == nullptr) {
    *error = "cannot open journal " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// seq_ starts at 1 and is shared by all connections; ordered_json keeps insertion order, so each
// line begins with seq, conn and call.
nlohmann::ordered_json Journal::Begin(uint64_t conn, const char* call) {
  nlohmann::ordered_json line;
  line["seq"] = ++seq_;
  line["conn"] = conn;
  line["call"] = call;
  return line;
}

void Journal::Write(const nlohmann::ordered_json& line) {
  if (file_ == nullptr) return;
  // Bytes from clients are written as hexadecimal, so the text is always valid UTF-8
  // except for control-socket marks; replace anything invalid there.
  const std::string text =
      line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  std::fputs(text.c_str(), file_);
  std::fputc('\n', file_);
  // Flushing after every line lets a reader of the file see each complete line as soon as it is
  // written.
  std::fflush(file_);
}

void Journal::Opened(uint64_t conn, uint32_t magic, uint32_t version, uint32_t type,
                     int32_t status) {
  if (file_ == nullptr) return;
  auto line = Begin(conn, "open");
  line["magic"] = SelectorText(magic);
  line["version"] = version;
  line["type"] = type;
  line["status"] = status;
  Write(line);
}

void Journal::StructureCall(uint64_t conn, uint32_t selector, const uint8_t* in, uint32_t inSize,
                            uint32_t outCapacity, int32_t status, const std::vector<uint8_t>& out) {
  if (file_ == nullptr) return;
  auto line = Begin(conn, "struct");
  line["selector"] = SelectorText(selector);
  line["set"] = (selector & OID_SET_FLAG) != 0;
  line["in_size"] = inSize;
  line["out_capacity"] = outCapacity;
  // Masking needs both MaskKeys(true) and a key OID; then the input and the reply are masked
  // together.
  const bool mask = maskKeys_ && CarriesKey(selector);
  line["in"] = mask ? MaskedKeyRecordText(in, inSize) : HexText(in, inSize);
  line["status"] = status;
  line["out_size"] = out.size();
  line["out"] =
      mask ? MaskedKeyRecordText(out.data(), out.size()) : HexText(out.data(), out.size());
  Write(line);
}

void Journal::ScalarCall(uint64_t conn, uint32_t selector, uint32_t nIn, uint32_t nOut,
                         int32_t status) {
  if (file_ == nullptr) return;
  auto line = Begin(conn, "scalar");
  line["selector"] = SelectorText(selector);
  line["n_in"] = nIn;
  line["n_out"] = nOut;
  line["status"] = status;
  Write(line);
}

void Journal::Closed(uint64_t conn, const std::string& reason) {
  if (file_ == nullptr) return;
  auto line = Begin(conn, "close");
  // The key is left out entirely rather than written as an empty string.
  if (!reason.empty()) line["reason"] = reason;
  Write(line);
}

// Mark lines carry no seq or conn and do not advance the sequence number.
void Journal::Mark(const std::string& text) {
  if (file_ == nullptr) return;
  nlohmann::ordered_json line;
  line["mark"] = text;
  Write(line);
}

}  // namespace service
