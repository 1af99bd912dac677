# Shell helpers of the radio VM: the neighbourhood of networks.tsv and joins with wpa_cli.
# Sourced by guest.sh and baseline.sh; ZV_RADIO_NETWORKS names the table.

hostapd_dir=/run/hostapd
supplicant_dir=/run/wpa_supplicant
radio_tmp=/tmp/radio

# Prints the rows of the network table without comments.
network_rows() { grep -v '^#' "$ZV_RADIO_NETWORKS"; }

# Centre frequency in MHz of a 2.4 GHz (1-13) or 5 GHz channel.
frequency_of_channel() {
  if (($1 > 14)); then echo $((5000 + 5 * $1)); else echo $((2407 + 5 * $1)); fi
}

# hostapd settings for one row: radio ssid channel kind key.
hostapd_config() {
  local radio=$1 ssid=$2 channel=$3 kind=$4 key=$5
  local mode=g
  ((channel <= 14)) || mode=a
  printf '%s\n' "interface=wlan$radio" driver=nl80211 "ctrl_interface=$hostapd_dir" \
    "hw_mode=$mode" "channel=$channel" "ssid=$ssid"
  case $kind in
  open) ;;
  wep-key3)
    # The key in the third slot only: a station that sends with another key index is not
    # understood.
    printf '%s\n' wep_default_key=2 "wep_key2=$key" auth_algs=1
    ;;
  wep-open | wep-shared)
    printf '%s\n' wep_default_key=0 "wep_key0=$key"
    [ "$kind" = wep-open ] && echo auth_algs=1 || echo auth_algs=2
    ;;
  wpa-tkip) printf '%s\n' wpa=1 wpa_key_mgmt=WPA-PSK wpa_pairwise=TKIP "wpa_passphrase=$key" ;;
  wpa-ccmp | wpa-hidden)
    printf '%s\n' wpa=1 wpa_key_mgmt=WPA-PSK wpa_pairwise=CCMP "wpa_passphrase=$key"
    [ "$kind" = wpa-ccmp ] || echo ignore_broadcast_ssid=1
    ;;
  wpa2 | wpa2-hidden)
    printf '%s\n' wpa=2 wpa_key_mgmt=WPA-PSK rsn_pairwise=CCMP "wpa_passphrase=$key"
    [ "$kind" = wpa2 ] || echo ignore_broadcast_ssid=1
    ;;
  eap)
    # WPA and WPA2 elements both, so that a reader of either sees 802.1X.
    printf '%s\n' ieee8021x=1 wpa=3 wpa_key_mgmt=WPA-EAP wpa_pairwise=CCMP rsn_pairwise=CCMP eap_server=1 \
      "eap_user_file=$radio_tmp/eap_users"
    printf '"zvuser" GPSK "%s"\n' "$key" >"$radio_tmp/eap_users"
    ;;
  esac
}

# Sets the regulatory domain to one that allows access points on 5 GHz channel 165 (the
# built-in world domain only lets a radio listen there). Fails without the regulatory
# database in the initramfs.
set_regulatory_domain() {
  iw reg set US && wait_for 5 sh -c 'iw reg get | grep -q "^country US"'
}

# The network table the guest works with: networks.tsv, without its 5 GHz rows when the
# regulatory domain does not allow an access point there. Prints its path.
usable_network_table() {
  local table=$radio_tmp/networks.tsv
  mkdir -p "$radio_tmp"
  if set_regulatory_domain; then
    cp "$1" "$table"
  else
    echo "radio VM: no regulatory database; the 5 GHz networks are left out" >&2
    awk '/^#/ || $3 <= 14' "$1" >"$table"
  fi
  echo "$table"
}

# One DHCP server (busybox udhcpd) per access point and on the ad hoc peer, handing out
# 10.0.N.100-150: NetworkManager configures the addresses of a join it makes itself.
start_dhcp_servers() {
  local radio ssid channel kind key
  while read -r radio ssid channel kind key; do
    printf '%s\n' "start 10.0.$radio.100" "end 10.0.$radio.150" "interface wlan$radio" \
      "lease_file $radio_tmp/udhcpd-$radio.leases" "pidfile $radio_tmp/udhcpd-$radio.pid" \
      "option subnet 255.255.255.0" "option lease 600" >"$radio_tmp/udhcpd-$radio.conf"
    touch "$radio_tmp/udhcpd-$radio.leases"
    ip netns exec ap busybox udhcpd "$radio_tmp/udhcpd-$radio.conf" || return 1
  done < <(network_rows)
}

# Moves every radio but the station's into the namespace "ap", addresses them, starts one
# hostapd for all access points and joins the ad hoc peer to its cell.
start_neighbourhood() {
  mkdir -p "$radio_tmp" "$hostapd_dir"
  ip netns add ap || return 1
  local radio ssid channel kind key configs=()
  while read -r radio ssid channel kind key; do
    iw phy "phy$radio" set netns name ap || return 1
    ip -n ap addr add "10.0.$radio.1/24" dev "wlan$radio"
    if [ "$kind" = ibss ]; then
      # NetworkManager gives an ad hoc join a link-local address (an ad hoc cell has no
      # server): the peer answers there too.
      ip -n ap addr add "169.254.$radio.1/16" dev "wlan$radio"
      ip netns exec ap iw dev "wlan$radio" set type ibss
      ip -n ap link set "wlan$radio" up
      ip netns exec ap iw dev "wlan$radio" ibss join "$ssid" "$(frequency_of_channel "$channel")" ||
        return 1
    else
      hostapd_config "$radio" "$ssid" "$channel" "$kind" "$key" >"$radio_tmp/hostapd-$radio.conf"
      configs+=("$radio_tmp/hostapd-$radio.conf")
    fi
  done < <(network_rows)
  ip netns exec ap hostapd -B -P "$radio_tmp/hostapd.pid" -f "$radio_tmp/hostapd.log" \
    "${configs[@]}" || { cat "$radio_tmp/hostapd.log"; return 1; }
  # hostapd answers on each control socket once its access point is enabled.
  local config
  for config in "${configs[@]}"; do
    radio=${config##*-}
    radio=${radio%.conf}
    wait_for 20 ap_enabled "$radio" || {
      echo "access point wlan$radio did not start"
      cat "$radio_tmp/hostapd.log"
      return 1
    }
  done
}

ap_enabled() { hostapd_cli -p "$hostapd_dir" -i "wlan$1" status 2>/dev/null | grep -q '^state=ENABLED'; }

# wait_for SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds or time runs out.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

# True when the access point of radio $1 lists station $2 as authorized.
station_authorized() {
  hostapd_cli -p "$hostapd_dir" -i "wlan$1" all_sta 2>/dev/null |
    awk -v sta="$2" '$0 == sta { found = 1; next } /^[0-9a-f:]{17}$/ { found = 0 }
      found && /^flags=.*\[AUTHORIZED\]/ { ok = 1 } END { exit !ok }'
}

# Gives the station the address of radio $1's subnet and pings the other side once.
ping_across() {
  ip addr flush dev wlan0
  ip addr add "10.0.$1.2/24" dev wlan0
  busybox ping -c 1 -w 5 "10.0.$1.1" >/dev/null
}

wpa() { wpa_cli -p "$supplicant_dir" -i wlan0 "$@"; }

# Sets network $1 of the station's wpa_supplicant for one table row.
wpa_cli_network() {
  local id=$1 ssid=$3 channel=$4 kind=$5 key=$6
  wpa set_network "$id" ssid "\"$ssid\"" >/dev/null
  # The baseline scans only the network's channel: it shows the bed works, quickly.
  wpa set_network "$id" scan_freq "$(frequency_of_channel "$channel")" >/dev/null
  case $kind in
  open) wpa set_network "$id" key_mgmt NONE ;;
  wep-open | wep-shared)
    wpa set_network "$id" key_mgmt NONE
    wpa set_network "$id" wep_key0 "$key"
    wpa set_network "$id" wep_tx_keyidx 0
    [ "$kind" = wep-open ] && wpa set_network "$id" auth_alg OPEN || wpa set_network "$id" auth_alg SHARED
    ;;
  wep-key3)
    wpa set_network "$id" key_mgmt NONE
    wpa set_network "$id" wep_key2 "$key"
    wpa set_network "$id" wep_tx_keyidx 2
    wpa set_network "$id" auth_alg OPEN
    ;;
  wpa-tkip | wpa-ccmp | wpa-hidden | wpa2 | wpa2-hidden)
    local cipher=CCMP proto=WPA
    [ "$kind" = wpa-tkip ] && cipher=TKIP
    [[ $kind == wpa2* ]] && proto=RSN
    wpa set_network "$id" key_mgmt WPA-PSK
    wpa set_network "$id" proto "$proto"
    wpa set_network "$id" pairwise "$cipher"
    wpa set_network "$id" group "$cipher"
    wpa set_network "$id" psk "\"$key\""
    [[ $kind == *hidden ]] && wpa set_network "$id" scan_ssid 1
    ;;
  eap)
    wpa set_network "$id" key_mgmt WPA-EAP
    wpa set_network "$id" eap GPSK
    wpa set_network "$id" identity '"zvuser"'
    wpa set_network "$id" password "\"$key\""
    ;;
  ibss)
    wpa set_network "$id" mode 1
    wpa set_network "$id" frequency "$(frequency_of_channel "$channel")"
    wpa set_network "$id" key_mgmt NONE
    ;;
  esac >/dev/null
}

wpa_completed() { wpa status 2>/dev/null | grep -q '^wpa_state=COMPLETED'; }

# Joins one table row with wpa_cli and waits for COMPLETED; prints the milliseconds from
# SELECT_NETWORK to completion.
wpa_cli_join() {
  wpa disconnect >/dev/null
  wpa remove_network all >/dev/null
  local id start
  id=$(wpa add_network)
  wpa_cli_network "$id" "$@"
  start=$(date +%s%N)
  wpa select_network "$id" >/dev/null
  wait_for 30 wpa_completed || return 1
  echo $((($(date +%s%N) - start) / 1000000))
}

start_supplicant() {
  mkdir -p "$supplicant_dir"
  wpa_supplicant -B -i wlan0 -D nl80211 -C "$supplicant_dir" -P "$radio_tmp/wpa_supplicant.pid" \
    -f "$radio_tmp/wpa_supplicant.log" && wait_for 10 wpa ping >/dev/null
}

stop_supplicant() {
  local pid
  pid=$(cat "$radio_tmp/wpa_supplicant.pid" 2>/dev/null) || return 0
  kill "$pid" 2>/dev/null
  wait_for 10 test ! -e "/proc/$pid"
  rm -f "$radio_tmp/wpa_supplicant.pid"
}
