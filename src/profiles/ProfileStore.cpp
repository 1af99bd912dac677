// SPDX-License-Identifier: GPL-3.0-or-later
#include "profiles/ProfileStore.h"

#include <cctype>
#include <climits>
#include <cstdint>

namespace profiles {

// Reads a leading integer as atoi would, but clamps instead of overflowing: "  -42x" gives -42,
// "abc" and "" give 0, "99999999999" gives INT_MAX and "-2147483648" gives INT_MIN.
int ReadProfileNumber(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int64_t value = 0;
  // The negative limit is 2147483648, one more than INT_MAX, so INT_MIN itself can be read.
  const int64_t limit = negative ? -static_cast<int64_t>(INT_MIN) : INT_MAX;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > limit) value = limit;  // keep reading digits, but stay in range
  }
  return static_cast<int>(negative ? -value : value);
}

std::string ProfileNumberText(int value) {
  return std::to_string(value);
}

// A missing key gives ""; a string is returned as stored, a whole number in decimal, and any other
// value, such as data, also gives "".
std::string EntryText(const ProfileEntry& entry, const std::string& name) {
  auto it = entry.find(name);
  if (it == entry.end()) return {};
  if (const std::string* text = it->second.asString()) return *text;
  if (const auto* number = std::get_if<int64_t>(&it->second.storage())) {
    return std::to_string(*number);
  }
  return {};
}

int EntryNumber(const ProfileEntry& entry, const std::string& name) {
  // A missing or non-numeric value reads as 0.
  return ReadProfileNumber(EntryText(entry, name));
}

namespace {

// Length of the UTF-8 sequence at the start of `bytes`, or 0 when it is not a well-formed
// one (stray continuation byte, overlong form, surrogate, beyond U+10FFFF, cut short).
std::size_t Utf8SequenceLength(std::string_view bytes) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  // Precondition: `bytes` is not empty, since the lead byte is read unchecked.
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80;  // allowed range of the second byte
  unsigned char high = 0xBF;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // no overlong forms
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  // For example C3 A9 gives 2, E0 80 80 gives 0 as an overlong form and ED A0 80 gives 0 as a
  // surrogate.
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

// Empty input counts as plain. Each step checks one UTF-8 sequence and drops it; the first control
// character, malformed sequence or noncharacter ends the check with false.
bool IsPlainPropertyListText(std::string_view bytes) {
  while (!bytes.empty()) {
    // XML has no form for most control characters and turns a carriage return into a line
    // feed, so a name with any of them would not read back as it was written. Tabs and line
    // feeds are XML characters that element text keeps as they are.
    const unsigned char first = static_cast<unsigned char>(bytes.front());
    if (first < 0x20 && first != '\t' && first != '\n') return false;
    const std::size_t length = Utf8SequenceLength(bytes);
    if (length == 0) return false;
    // U+FFFE and U+FFFF are not characters that XML allows either.
    if (bytes.substr(0, length) == "\xEF\xBF\xBE" || bytes.substr(0, length) == "\xEF\xBF\xBF") {
      return false;
    }
    bytes.remove_prefix(length);
  }
  return true;
}

platform::PlistValue SsidValue(const std::string& bytes) {
  // Names that read back unchanged are stored as text; any other bytes, such as invalid UTF-8 or a
  // control character, go in as data so the exact bytes survive.
  if (IsPlainPropertyListText(bytes)) return platform::PlistValue(bytes);
  return platform::PlistValue(platform::PlistData(bytes.begin(), bytes.end()));
}

std::string EntrySsid(const ProfileEntry& entry) {
  if (auto it = entry.find(key::kSsid); it != entry.end()) {
    // A name stored as data is returned byte for byte; EntryText would give "" for it.
    if (const auto* data = std::get_if<platform::PlistData>(&it->second.storage())) {
      return std::string(data->begin(), data->end());
    }
  }
  return EntryText(entry, key::kSsid);
}

ProfileEntry MakeActivationRecord(const ProfileEntry& source, const std::string& flag, int selected,
                                  bool withHidden) {
  // These 23 keys are copied when present in the source; absent ones stay absent, and any key not
  // listed is not carried.
  static const char* const kCopied[] = {
      key::kProfileName,   key::kAcPowerCam,     key::kAuthenticationType,
      key::kChannel,       key::kEncryptionType, key::kFragmentationThreshold,
      key::kNetworkType,   key::kPreambleType,   key::kPowerSaveMode,
      key::kRtsThreshold,  key::kSsid,           key::kBssid,
      key::kTxPower,       key::kWepKey[0],      key::kWepKey[1],
      key::kWepKey[2],     key::kWepKey[3],      key::kWepKeyType[0],
      key::kWepKeyType[1], key::kWepKeyType[2],  key::kWepKeyType[3],
      key::kWepKeyUse,     key::kWpaPsk};
  ProfileEntry record;
  record[key::kActiveProfileFlag] = flag;
  record[key::kSelected] = ProfileNumberText(selected);
  for (const char* name : kCopied) {
    if (auto it = source.find(name); it != source.end()) record[name] = it->second;
  }
  // The hidden key is carried only when asked; activation passes true, deactivation false.
  if (withHidden) {
    if (auto it = source.find(key::kHidden); it != source.end()) record[key::kHidden] = it->second;
  }
  return record;
}

std::size_t ProfileList::RowCount() const {
  std::size_t rows = 0;
  // Only dictionary elements are rows; other elements stay in the array but are skipped, so [dict,
  // string, dict] has 2 rows and row 1 is element 2.
  for (const auto& element : elements_) rows += element.isDict() ? 1 : 0;
  return rows;
}

std::optional<std::size_t> ProfileList::ElementIndex(std::size_t row) const {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < elements_.size(); ++i) {
    if (!elements_[i].isDict()) continue;
    if (seen == row) return i;
    ++seen;
  }
  return std::nullopt;
}

const ProfileEntry& ProfileList::Row(std::size_t row) const {
  // A row past the end throws std::bad_optional_access from value().
  return *elements_.at(ElementIndex(row).value()).asDict();
}

void ProfileList::Append(ProfileEntry entry) {
  // Added after every element, whatever its type, so it becomes the last row.
  elements_.emplace_back(std::move(entry));
}

bool ProfileList::Replace(std::size_t row, ProfileEntry entry) {
  auto index = ElementIndex(row);
  // Returns false and changes nothing for a row that does not exist.
  if (!index) return false;
  elements_[*index] = platform::PlistValue(std::move(entry));
  return true;
}

bool ProfileList::Remove(std::size_t row) {
  auto index = ElementIndex(row);
  if (!index) return false;
  elements_.erase(elements_.begin() + static_cast<std::ptrdiff_t>(*index));
  return true;
}

ProfileStore::ProfileStore(platform::UserDefaults& prefs, std::string recordsFile)
    : prefs_(prefs),
      recordsFile_(recordsFile.empty() ? DefaultRecordsFile() : std::move(recordsFile)) {}

std::string ProfileStore::DefaultRecordsFile() {
  return platform::PreferencesDirectory() + "/Profile.plist";
}

ProfileList ProfileStore::LoadProfiles() const {
  // The defaults win; the file is read only when the defaults hold no array, and an unreadable or
  // non-array file gives an empty list.
  if (const platform::PlistValue* stored = prefs_.ObjectForKey(kProfilesDefaultsKey)) {
    if (const platform::PlistArray* list = stored->asArray()) return ProfileList(*list);
  }
  if (auto file = platform::ReadPropertyListFile(recordsFile_)) {
    if (platform::PlistArray* list = file->asArray()) return ProfileList(std::move(*list));
  }
  return ProfileList();
}

bool ProfileStore::WriteProfilesFile(const ProfileList& records) const {
  // The entries hold keys: the file is readable by its owner only.
  return platform::WritePropertyListFileAtomically(
      recordsFile_, platform::PlistValue(records.Elements()), 0600, prefs_.keptAsideReport());
}

void ProfileStore::StoreProfilesInDefaults(const ProfileList& records) {
  prefs_.SetObject(kProfilesDefaultsKey, platform::PlistValue(records.Elements()));
  prefs_.Synchronize();
}

void ProfileStore::SaveProfiles(const ProfileList& records) {
  // The file is written first and its result ignored; the defaults are stored and synchronized
  // either way.
  WriteProfilesFile(records);
  StoreProfilesInDefaults(records);
}

std::optional<platform::PlistArray> ProfileStore::LoadActivationList() const {
  if (const platform::PlistValue* stored = prefs_.ObjectForKey(kProfileSettingDefaultsKey)) {
    if (const platform::PlistArray* list = stored->asArray()) return *list;
  }
  return std::nullopt;
}

void ProfileStore::SaveActivationList(const platform::PlistArray& recordActivate) {
  prefs_.SetObject(kProfileSettingDefaultsKey, platform::PlistValue(recordActivate));
  prefs_.Synchronize();
}

void ProfileStore::ForgetActivation() {
  prefs_.RemoveObject(kProfileSettingDefaultsKey);
}

void ActivationList::Load(const ProfileStore& store) {
  // A stored list replaces the one held; without one, a list already held is kept, and otherwise
  // an empty one is made.
  if (auto stored = store.LoadActivationList()) {
    recordActivate_ = std::move(*stored);
  } else if (!recordActivate_) {
    recordActivate_.emplace();
  }
}

void ActivationList::Save(ProfileStore& store, ProfileEntry record) {
  // Only the first element is the record: it is replaced, or added when the list is empty, and any
  // later elements are saved unchanged.
  if (!recordActivate_) recordActivate_.emplace();
  if (recordActivate_->empty()) {
    recordActivate_->emplace_back(std::move(record));
  } else {
    (*recordActivate_)[0] = platform::PlistValue(std::move(record));
  }
  store.SaveActivationList(*recordActivate_);
}

void ActivationList::Forget(ProfileStore& store) {
  // Clears both the defaults key and the list held in memory, so Record then gives null.
  store.ForgetActivation();
  recordActivate_.reset();
}

const ProfileEntry* ActivationList::Record() const {
  // Null when nothing is held, the list is empty or its first element is not a dictionary.
  if (!recordActivate_ || recordActivate_->empty()) return nullptr;
  return recordActivate_->front().asDict();
}

}  // namespace profiles
