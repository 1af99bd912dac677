#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs, when any is missing.
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config ccache qt6-base-dev qt6-base-dev-tools libgl-dev
  libplist-dev nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev libssl-dev
  xvfb xauth x11-utils openbox libqt6svg6 clang libclang-rt-14-dev
  libxcb1-dev libwpa-client-dev libnl-genl-3-dev libnl-route-3-dev qt6-charts-dev libqt6dbus6 libqt6opengl6-dev dbus dbus-x11
  dunst hostapd wpasupplicant iw rfkill qemu-system-x86 busybox-static cpio kmod iproute2
  network-manager libnm-dev polkitd debhelper lintian appstream desktop-file-utils mmdebstrap
  scdoc dpkg-dev fakeroot man-db python3)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  # NetworkManager, wpa_supplicant and polkit are only ever started inside the test
  # machine: a policy-rc.d that refuses every start keeps their packages from starting
  # them on this host, where they could take over its networking.
  policy=/usr/sbin/policy-rc.d
  own_policy=0
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | "${sudo_cmd[@]}" tee "$policy" >/dev/null
    "${sudo_cmd[@]}" chmod 755 "$policy"
    own_policy=1
  fi
  status=0
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null || status=$?
  ((own_policy)) && "${sudo_cmd[@]}" rm -f "$policy"
  exit "$status"
fi
