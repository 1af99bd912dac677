# Shell helpers of the radio VM's NetworkManager phase: a system bus, wpa_supplicant in D-Bus
# mode, polkit and NetworkManager managing the station radio wlan0, and a desktop user whom
# polkit allows NetworkManager's actions. Sourced by guest.sh after radio-lib.sh.
#
# The guest has no udev, no logind and a read-only root, so:
# - NetworkManager runs in a mount namespace of its own with /sys read-only: it then takes
#   itself for a container without udev and manages the station at once (with /sys writable
#   it waits for udev and leaves every device unmanaged);
# - its configuration, state, pid and keyfile paths are under /run, a tmpfs covers
#   /var/lib/NetworkManager, and it touches neither DNS nor the host name;
# - the test user comes from writable copies of passwd and group, bind-mounted, and a polkit
#   rule (in a tmpfs over /etc/polkit-1/rules.d) allows that user what a local desktop
#   session's user may do.

nm_dir=/run/zv-nm
nm_connections=$nm_dir/system-connections
test_user=zvtest
test_uid=4242
test_home=/tmp/$test_user

# Adds the desktop user (no password, no groups beyond its own) with its home and runtime
# directory.
add_test_user() {
  mkdir -p /run/zv-etc
  cp /etc/passwd /etc/group /run/zv-etc/
  echo "$test_user:x:$test_uid:$test_uid:radio VM desktop user:$test_home:/bin/bash" \
    >>/run/zv-etc/passwd
  echo "$test_user:x:$test_uid:" >>/run/zv-etc/group
  mount --bind /run/zv-etc/passwd /etc/passwd || return 1
  mount --bind /run/zv-etc/group /etc/group || return 1
  install -d -m 0700 -o "$test_uid" -g "$test_uid" "$test_home" "$test_home/xdg"
  # The user pings as a desktop user does, with ICMP datagram sockets instead of a raw one.
  sysctl -q -w net.ipv4.ping_group_range="0 2147483647"
}

# Runs a command as the test user, with its own home and runtime directory.
as_test_user() {
  setpriv --reuid="$test_uid" --regid="$test_uid" --clear-groups \
    env HOME="$test_home" XDG_RUNTIME_DIR="$test_home/xdg" USER="$test_user" LOGNAME="$test_user" \
    "$@"
}

# The rule a desktop session gives its user (polkit's "active local session"): every
# NetworkManager action, without asking.
allow_test_user() {
  mount -t tmpfs -o mode=0755 polkit-rules /etc/polkit-1/rules.d || return 1
  cat >/etc/polkit-1/rules.d/50-zv-desktop-user.rules <<RULES
polkit.addRule(function(action, subject) {
  if (action.id.indexOf("org.freedesktop.NetworkManager.") == 0 && subject.user == "$test_user")
    return polkit.Result.YES;
});
RULES
}

# The system bus with the stock configuration. Bus activation is blocked (an empty
# directory over the system services): every service of the bed is started here, and the
# bus would otherwise start ModemManager and NetworkManager's helpers. The bed's own policy
# lets the test user flush wpa_supplicant's scan list, which the timing case does before
# each rescan; nothing else of wpa_supplicant is open to that user.
start_system_bus() {
  mount -t tmpfs -o mode=0755 bus-services /usr/share/dbus-1/system-services || return 1
  mkdir -p /run/zv-dbus-policy /run/dbus
  cp -a /etc/dbus-1/system.d/. /run/zv-dbus-policy/
  mount --bind /run/zv-dbus-policy /etc/dbus-1/system.d || return 1
  cat >/etc/dbus-1/system.d/zv-radio-bed.conf <<POLICY
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <policy user="$test_user">
    <allow send_destination="fi.w1.wpa_supplicant1" send_interface="fi.w1.wpa_supplicant1"
           send_member="GetInterface"/>
    <allow send_destination="fi.w1.wpa_supplicant1" send_interface="fi.w1.wpa_supplicant1.Interface"
           send_member="FlushBSS"/>
  </policy>
</busconfig>
POLICY
  dbus-daemon --system || return 1
  wait_for 10 test -S /run/dbus/system_bus_socket
}

bus_has() {
  dbus-send --system --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}

start_dbus_supplicant() {
  wpa_supplicant -u -B -P "$nm_dir/wpa_supplicant.pid" -f "$radio_tmp/wpa_supplicant-dbus.log" &&
    wait_for 10 bus_has fi.w1.wpa_supplicant1
}

# polkitd starts as root and switches to its own user itself.
start_polkit() {
  /usr/lib/polkit-1/polkitd --no-debug >"$radio_tmp/polkitd.log" 2>&1 &
  wait_for 30 bus_has org.freedesktop.PolicyKit1 || {
    cat "$radio_tmp/polkitd.log"
    return 1
  }
}

# The NetworkManager configuration: keyfiles only, all state under /run, the access point
# radios (in the namespace "ap", out of its sight anyway) listed as unmanaged.
write_nm_config() {
  local unmanaged="interface-name:hwsim0" radio rest
  while read -r radio rest; do unmanaged+=";interface-name:wlan$radio"; done < <(network_rows)
  mkdir -p "$nm_dir/conf.d"
  install -d -m 0700 "$nm_connections"
  cat >"$nm_dir/NetworkManager.conf" <<CONF
[main]
plugins=keyfile
dns=none
rc-manager=unmanaged
hostname-mode=none
no-auto-default=*

[keyfile]
path=$nm_connections
unmanaged-devices=$unmanaged

[connectivity]
enabled=false

[device-zv-station]
match-device=interface-name:wlan0
wifi.scan-rand-mac-address=no

[logging]
level=INFO
CONF
}

# Two connections the desktop user had saved before: a network of the bed with another
# key, and one that is not in range. Neither connects by itself.
write_saved_connections() {
  cat >"$nm_connections/Office.nmconnection" <<KEYFILE
[connection]
id=Office
uuid=5b0c6b0e-5f7e-4d8b-9a51-4e0f3e6c2a11
type=wifi
autoconnect=false

[wifi]
mode=infrastructure
ssid=zv-wpa2

[wifi-security]
key-mgmt=wpa-psk
psk=an-older-passphrase

[ipv4]
method=auto

[ipv6]
method=ignore
KEYFILE
  cat >"$nm_connections/Cafe.nmconnection" <<KEYFILE
[connection]
id=Cafe
uuid=9e3f1c52-2d7a-4a4b-8c55-0a9d7f1e6b22
type=wifi
autoconnect=false

[wifi]
mode=infrastructure
ssid=cafe-far-away

[ipv4]
method=auto

[ipv6]
method=ignore
KEYFILE
  chmod 0600 "$nm_connections"/*.nmconnection
}

station_managed() {
  nmcli -t -f DEVICE,STATE device 2>/dev/null | grep -qE '^wlan0:(disconnected|connected)'
}

start_network_manager() {
  mount -t tmpfs -o mode=0755 nm-state /var/lib/NetworkManager || return 1
  write_nm_config
  write_saved_connections
  unshare --mount --propagation private /bin/sh -c '
    mount --bind /sys /sys && mount -o remount,bind,ro /sys || exit 1
    exec NetworkManager --no-daemon --config="$1/NetworkManager.conf" --config-dir="$1/conf.d" \
      --state-file="$1/NetworkManager.state" --pid-file="$1/NetworkManager.pid"' \
    nm "$nm_dir" >"$radio_tmp/NetworkManager.log" 2>&1 &
  wait_for 30 station_managed
}

# The bed's NetworkManager side, in the order each piece needs the one before.
start_network_manager_stack() {
  add_test_user || { echo "networkmanager: the test user could not be added"; return 1; }
  allow_test_user || { echo "networkmanager: no polkit rule"; return 1; }
  start_system_bus || { echo "networkmanager: the system bus did not start"; return 1; }
  start_dbus_supplicant || { echo "networkmanager: wpa_supplicant -u did not start"; return 1; }
  start_polkit || { echo "networkmanager: polkitd did not start"; return 1; }
  start_dhcp_servers || { echo "networkmanager: the DHCP servers did not start"; return 1; }
  start_network_manager || {
    echo "networkmanager: NetworkManager does not manage wlan0"
    tail -n 40 "$radio_tmp/NetworkManager.log"
    nmcli device 2>&1
    return 1
  }
  # The desktop user reads the access points' views with hostapd_cli, as the cases do.
  chmod 0755 "$hostapd_dir" && chmod 0666 "$hostapd_dir"/*
  echo "networkmanager: running, wlan0 managed ($(nmcli -t -f GENERAL.STATE device show wlan0 2>&1 |
    head -n 1))"
}

# What the user has saved: every keyfile (name, mode, content digest) and nmcli's list.
saved_connections() {
  (cd "$nm_connections" && stat -c '%n %a %s' -- * && sha256sum -- *)
  nmcli -t connection show
}
