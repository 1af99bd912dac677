// SPDX-License-Identifier: GPL-3.0-or-later
// The real-radio bed as the cases see it inside the radio VM (scripts/radio-vm): the
// network table the access points were started from ($ZV_RADIO_NETWORKS), the station
// radio wlan0 (phy0), and the bed's tools run as child processes: hostapd_cli for the
// access points' view, ping across a link, iw and rfkill for what reached the interface.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace radiotest {

// One row of the table: radio N serves `ssid` on `channel` with the address 10.0.N.1.
struct BedNetwork {
  int radio = 0;
  std::string ssid;
  int channel = 0;
  // open, wep-open, wep-shared, wep-key3 (the key in the third slot), wpa-tkip, wpa-ccmp,
  // wpa-hidden, wpa2, wpa2-hidden, eap, ibss
  std::string kind;
  std::string key;  // hex WEP key, WPA passphrase, EAP secret; "-" for none

  // The access point's address as the survey shows it, "02-00-00-00-0N-00".
  std::string BssidText() const;
  // True on a channel of the 802.11b/g adapter's table (2.4 GHz, 1-14); the bed's 5 GHz
  // networks are there to be left out.
  bool InAdapterTable() const { return channel >= 1 && channel <= 14; }
};

inline constexpr const char* kStation = "wlan0";
// The backend the cases run trelvaned with ($ZV_RADIO_VIA): wpa_supplicant (the default),
// or NetworkManager, which then manages the station and its addresses.
bool ViaNetworkManager();
inline constexpr const char* kStationPhy = "phy0";

// The rows of $ZV_RADIO_NETWORKS; empty when it is unset or unreadable.
std::vector<BedNetwork> BedNetworks();
// The rows the adapter can see: those on a channel of its table.
std::vector<BedNetwork> AdapterNetworks();
// The row of `ssid`; a test failure (and an empty row) when there is none.
BedNetwork Network(const std::string& ssid);

struct CommandResult {
  int status = -1;     // exit status; -1 when it did not run or was killed
  std::string output;  // standard output and error together
};
// Runs `command` with /bin/sh and collects what it prints.
CommandResult Shell(const std::string& command);

// The station's MAC address, "02:00:00:00:00:00" style.
std::string StationAddress();
// True when the access point of `network` lists the station as authorized.
bool StationAuthorized(const BedNetwork& network);
// Pings 10.0.N.1 across the link; true on a reply. The station takes 10.0.N.2/24 itself,
// or, with NetworkManager managing it, waits for the address DHCP gave NetworkManager.
bool PingAcross(const BedNetwork& network, int count = 1);
// The interface's operational state from sysfs ("up", "dormant", "down"; "" when gone).
std::string StationOperState();
// True when the station radio's rfkill switch is soft-blocked.
bool StationSoftBlocked();
// Waits until `done()` holds, checking every 50 ms for at most `timeoutMs`.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs);

}  // namespace radiotest
