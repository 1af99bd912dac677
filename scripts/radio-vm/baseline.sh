#!/usr/bin/env bash
# The radio VM's baseline: wpa_supplicant on the station radio joins every network of
# networks.tsv with wpa_cli. A join counts when the access point lists the station as
# authorized (the ad hoc cell has none) and a ping crosses the link. The 802.1X network is
# joined too (hostapd's own EAP server, EAP-GPSK): the bed must offer a working one.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/radio-lib.sh"

station=$(cat /sys/class/net/wlan0/address)
start_supplicant || { echo "baseline: wpa_supplicant did not start"; exit 1; }
failures=0
while read -r radio ssid channel kind key; do
  result=ok
  if ! ms=$(wpa_cli_join "$radio" "$ssid" "$channel" "$kind" "$key"); then
    result="no association"
  elif [ "$kind" != ibss ] && ! wait_for 10 station_authorized "$radio" "$station"; then
    result="access point does not list the station as authorized"
  # An ad hoc station that missed the peer's beacons starts a cell of its own; the two merge
  # once they hear each other (mac80211 looks for a cell to merge with every 30 s), so the ad
  # hoc ping gets that long.
  elif ! ping_across "$radio" && ! { [ "$kind" = ibss ] && wait_for 40 ping_across "$radio"; }; then
    result="no ping reply from 10.0.$radio.1"
  fi
  printf 'baseline: %-11s %-12s %6s ms  %s\n' "$ssid" "$kind" "${ms:--}" "$result"
  if [ "$result" != ok ] && [ "$kind" = ibss ]; then
    # Under emulation two ad hoc stations sometimes keep separate cells for longer than the
    # wait. The bed then cannot show an ad hoc link at all this boot: the utility's ad hoc
    # cases are left out, saying so, rather than judged against a cell nobody can reach.
    : >"$radio_tmp/adhoc-unusable"
    echo "baseline: the ad hoc cell answered no wpa_cli ping this boot; the ad hoc cases are skipped"
  elif [ "$result" != ok ]; then
    failures=$((failures + 1))
  fi
done < <(network_rows)
wpa disconnect >/dev/null
stop_supplicant
ip addr flush dev wlan0
# The probes for the hidden networks left their names in the kernel's scan cache; the
# survey cases must see those networks as the beacons show them, without a name.
ip link set wlan0 up 2>/dev/null || true
iw dev wlan0 scan flush >/dev/null 2>&1 || true
if ((failures)); then
  echo "baseline: $failures joins failed"
  tail -n 60 "$radio_tmp/wpa_supplicant.log"
  exit 1
fi
echo "baseline: every network joined"
