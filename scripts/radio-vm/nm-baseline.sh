#!/usr/bin/env bash
# The NetworkManager phase's baseline: the desktop user joins the open network with nmcli
# (rescan, wait for it in the list, connect), gets an address from the access point's DHCP
# server, and a ping crosses the link; then the connection nmcli saved is deleted again. It shows that
# the bed (bus, polkit rule, NetworkManager, DHCP) works before the utility is run on it.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/radio-lib.sh"
. "$here/networkmanager-lib.sh"

nm() { as_test_user nmcli "$@"; }
lists() { nm -t -f SSID device wifi list ifname wlan0 --rescan no 2>/dev/null | grep -qx "$1"; }
has_address() { ip -4 -o addr show dev wlan0 | grep -q " 10\.0\.$1\."; }

result=ok
nm device wifi rescan ifname wlan0 >/dev/null 2>&1
if ! wait_for 30 lists zv-open; then
  result="nmcli does not list zv-open"
elif ! nm --wait 60 device wifi connect zv-open ifname wlan0 name zv-bed-check >/dev/null; then
  result="nmcli could not join zv-open"
elif ! wait_for 20 has_address 1; then
  result="no address from the access point's DHCP server"
elif ! busybox ping -c 1 -w 5 10.0.1.1 >/dev/null; then
  result="no ping reply from 10.0.1.1"
fi
nm connection delete zv-bed-check >/dev/null 2>&1
echo "nm-baseline: the desktop user joined zv-open with nmcli: $result"
[ "$result" = ok ]
