// SPDX-License-Identifier: GPL-3.0-or-later
#include "profiles/ProfileItem.h"

using namespace profiles;

// The constructor fills the item through setProfileItem, so both ways of building an item set the
// same six columns in the same order.
ProfileItem::ProfileItem(std::string profile, std::string ssid, std::string channel,
                         std::string authentication, std::string encryption, std::string network) {
  setProfileItem(std::move(profile), std::move(ssid), std::move(channel), std::move(authentication),
                 std::move(encryption), std::move(network));
}

void ProfileItem::setProfileItem(std::string profile, std::string ssid, std::string channel,
                                 std::string authentication, std::string encryption,
                                 std::string network) {
  setprofile(std::move(profile));
  setssid(std::move(ssid));
  setchannel(std::move(channel));
  setauthentication(std::move(authentication));
  setencryption(std::move(encryption));
  setnetwork(std::move(network));
}

// Turns the stored numbers into display words and keeps the stored text for any combination not
// listed. For example, authentication 2 on network type 1 with encryption 1 shows "WPA-PSK" and
// "AES"; authentication 2 on type 0 shows "WPA-NONE" with "UnKnown" whatever the encryption.
ProfileItem ProfileItem::FromEntry(const ProfileEntry& entry) {
  const int a = EntryNumber(entry, key::kAuthenticationType);
  const int e = EntryNumber(entry, key::kEncryptionType);
  const int t = EntryNumber(entry, key::kNetworkType);
  std::string authentication = EntryText(entry, key::kAuthenticationType);
  std::string encryption = EntryText(entry, key::kEncryptionType);
  std::string network = EntryText(entry, key::kNetworkType);

  // Open and shared profiles show encryption 0 as "UnKnown" and 1 as "WEP".
  const char* const kWepTexts[] = {"UnKnown", "WEP"};
  if (a == 0 || a == 1) {
    authentication = a == 0 ? "Open" : "Shared";
    if (e == 0 || e == 1) encryption = kWepTexts[e];
  } else if (a == 2 && t == 0) {
    authentication = "WPA-NONE";
    encryption = "UnKnown";
  } else if ((a == 2 && t == 1) || a == kStoredAuthenticationWpa2Psk) {
    authentication = a == 2 ? "WPA-PSK" : "WPA2-PSK";
    if (e == 0 || e == 1) encryption = e == 0 ? "TKIP" : "AES";
  }
  if (t == 0 || t == 1) network = t == 0 ? "Ad Hoc" : "Infrastructure";

  // The channel column always reads "Auto", whatever channel the entry stores.
  return ProfileItem(EntryText(entry, key::kProfileName), EntrySsid(entry), "Auto",
                     std::move(authentication), std::move(encryption), std::move(network));
}
