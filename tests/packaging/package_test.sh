#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian packages, checks them with lintian, desktop-file-validate and
# appstreamcli, installs them with apt-get into a throwaway Debian 12 root made by
# mmdebstrap, runs the installed programs, then removes and purges them and checks that
# nothing of theirs is left. Where no such root can be made it installs on this host
# instead, says so, and removes the packages again.
#   package_test.sh WORK_DIR
# WORK_DIR keeps the packages (debs/), the root's tarball and apt's downloads (root/), so
# a rerun only builds and installs again. Exit status 77: skipped, with the reason printed.
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mkdir -p "$1" && cd "$1" && pwd)
started=$SECONDS

skip() {
  echo "SKIPPED: $*"
  exit 77
}
step() { printf '\n== %s (%d s)\n' "$*" $((SECONDS - started)); }

for tool in dpkg-buildpackage dpkg-deb lintian desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps.sh installs it)"
done
dpkg-checkbuilddeps "$src/debian/control" 2>/dev/null ||
  skip "the packages' build dependencies are missing: $(dpkg-checkbuilddeps "$src/debian/control" 2>&1)"

step "Building the packages"
log=$work/package-build.log
if ! "$src/scripts/package.sh" "$work" >"$log" 2>&1; then
  tail -n 40 "$log"
  echo "FAIL: the package build failed (log: $log)"
  exit 1
fi
debs=$work/debs
shopt -s nullglob
packages=("$debs"/zvconfig_*.deb "$debs"/trelvaned_*.deb)
((${#packages[@]} == 2)) || { echo "FAIL: expected zvconfig and trelvaned in $debs"; exit 1; }
for deb in "${packages[@]}"; do
  printf '%s: %s bytes, %s kB installed\n' "$(basename "$deb")" "$(stat -c %s "$deb")" \
    "$(dpkg-deb -f "$deb" Installed-Size)"
done

step "lintian"
# Errors and warnings fail; the lower levels are shown.
lintian --fail-on error,warning --display-info --tag-display-limit 0 "${packages[@]}" &&
  echo "lintian: no error, no warning"

step "desktop-file-validate and appstreamcli validate --no-net"
contents=$work/contents
rm -rf "$contents" && mkdir -p "$contents"
for deb in "${packages[@]}"; do dpkg-deb -x "$deb" "$contents"; done
desktop-file-validate "$contents"/usr/share/applications/*.desktop
echo "desktop-file-validate: passed"
appstreamcli validate --no-net "$contents"/usr/share/metainfo/*.metainfo.xml
# The metainfo together with the desktop entry it names as launchable.
appstreamcli validate-tree --no-net "$contents"

# What runs inside the installation root (or on this host): install, run, remove, purge
# and check. $1 is "chroot" or "host"; the packages are in /tmp/zv-debs.
install_check=$(
  cat <<'SCRIPT'
set -eu
where=$1
cd /
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8
apt_get() { apt-get -y -q -o Dpkg::Use-Pty=0 -o Acquire::Languages=none "$@"; }
# Every path outside the folders of apt, dpkg, logs, caches and kernel file systems.
snapshot() {
  find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /run -o -path /tmp \
    -o -path /var/lib/apt -o -path /var/lib/dpkg -o -path /var/cache -o -path /var/log \
    -o -path /root -o -path /home -o -path /work -o -path /srv \) -prune -o -print | sort
}
# Files, links and folders whose name carries a package's name, wherever they are.
ours() {
  find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /work -o -path /tmp \
    -o -path /root/Library -o -path /var/lib/apt -o -path /var/cache/apt \) -prune -o \
    \( -iname '*zvconfig*' -o -iname '*trelvane*' \) -print | sort
}
[ "$where" = host ] || snapshot >/tmp/zv-before
ours >/tmp/zv-ours-before

echo "-- apt-get install ./zvconfig_*.deb ./trelvaned_*.deb"
[ "$where" = host ] || apt_get update >/dev/null
apt_get install --no-install-recommends /tmp/zv-debs/zvconfig_*.deb /tmp/zv-debs/trelvaned_*.deb \
  >/tmp/zv-apt.log 2>&1 || { tail -n 30 /tmp/zv-apt.log; exit 1; }
grep -E '^(Need to get|After this operation)' /tmp/zv-apt.log || true
dpkg-query -L zvconfig trelvaned | sort -u >/tmp/zv-files

echo "-- the installed programs"
QT_QPA_PLATFORM=offscreen zvconfig --version
trelvaned --help | head -n 1
trelvanectl --help | head -n 1
for page in zvconfig trelvaned trelvanectl; do man -w "$page"; done

# A user's preference files, which neither removing nor purging may touch.
mkdir -p /root/Library/Preferences
echo '<plist version="1.0"><array/></plist>' >/root/Library/Preferences/Profile.plist

echo "-- apt-get remove"
apt_get remove zvconfig trelvaned >/dev/null
left=0
while read -r path; do
  [ "$path" = /. ] && continue
  [ -e "$path" ] || [ -L "$path" ] || continue
  # Folders that were there before (/usr/bin, /lib as a link to /usr/lib, ...) stay;
  # everything else goes.
  if [ -d "$path" ]; then
    [ "$where" = host ] && continue
    grep -qxF "$(readlink -f "$path")" /tmp/zv-before && continue
  fi
  echo "left after remove: $path"
  left=1
done </tmp/zv-files
[ "$left" = 0 ] || exit 1
echo "nothing of the packages is left after remove"

echo "-- dpkg --purge"
dpkg --purge zvconfig trelvaned >/dev/null
[ "$where" = host ] || apt_get autoremove --purge >/dev/null
ours >/tmp/zv-ours-after
if ! cmp -s /tmp/zv-ours-before /tmp/zv-ours-after; then
  echo "left after purge:"
  comm -13 /tmp/zv-ours-before /tmp/zv-ours-after
  exit 1
fi
test -f /root/Library/Preferences/Profile.plist || { echo "purge removed a preference file"; exit 1; }
rm -rf /root/Library
if [ "$where" = chroot ]; then
  snapshot >/tmp/zv-after
  if ! cmp -s /tmp/zv-before /tmp/zv-after; then
    echo "the root differs from before the installation:"
    diff /tmp/zv-before /tmp/zv-after || true
    exit 1
  fi
  echo "after purge and autoremove the root is as before the installation"
else
  echo "nothing of the packages is left after purge; the preference file is kept"
fi
SCRIPT
)

# The root: Debian 12 with apt and man-db, made once and kept as a tarball.
root_dir=$work/root
tarball=$root_dir/bookworm.tar
make_tarball() {
  command -v mmdebstrap >/dev/null || { echo "mmdebstrap is not installed"; return 1; }
  [ "$(id -u)" -eq 0 ] || { echo "making and entering the root needs root here"; return 1; }
  mkdir -p "$root_dir"
  [ -f "$tarball" ] && [ -s "$tarball" ] && return 0
  rm -rf "$tarball" "$tarball.part"
  echo "making the Debian 12 root (once; kept in $tarball)"
  mmdebstrap --quiet --format=tar --variant=apt --include=man-db --skip=cleanup/apt/lists bookworm \
    "$tarball.part" "deb http://deb.debian.org/debian bookworm main" \
    "deb http://deb.debian.org/debian bookworm-updates main" \
    "deb http://deb.debian.org/debian-security bookworm-security main" \
    >"$root_dir/mmdebstrap.log" 2>&1 || { tail -n 5 "$root_dir/mmdebstrap.log"; return 1; }
  mv "$tarball.part" "$tarball"
}

step "Installing into a throwaway Debian 12 root"
if reason=$(make_tarball); then
  [ -n "$reason" ] && echo "$reason"
  root=$root_dir/tree
  rm -rf "$root" && mkdir -p "$root" "$root_dir/archives/partial"
  tar -xf "$tarball" -C "$root"
  mkdir -p "$root/tmp/zv-debs"
  cp "${packages[@]}" "$root/tmp/zv-debs/"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  # Nothing installed in the root may start a service.
  printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
  chmod 755 "$root/usr/sbin/policy-rc.d"
  # A mount namespace of its own: the mounts go when the test ends, whatever happens.
  unshare --mount --pid --fork --kill-child sh -c '
    root=$1 archives=$2 script=$3
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    mount --bind "$archives" "$root/var/cache/apt/archives"
    chroot "$root" /bin/sh -c "$script" install-check chroot' \
    zv "$root" "$root_dir/archives" "$install_check"
  rm -rf "$root"
else
  echo "NOTE: no throwaway root ($reason); installing on this host instead, and removing again"
  [ "$(id -u)" -eq 0 ] || skip "installing on this host needs root, and no root could be made: $reason"
  for pkg in zvconfig trelvaned; do
    if dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q installed; then
      skip "$pkg is already installed on this host; the check would remove it"
    fi
  done
  rm -rf /tmp/zv-debs && mkdir -p /tmp/zv-debs && cp "${packages[@]}" /tmp/zv-debs/
  own_policy=0
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    printf '#!/bin/sh\nexit 101\n' >/usr/sbin/policy-rc.d && chmod 755 /usr/sbin/policy-rc.d
    own_policy=1
  fi
  status=0
  sh -c "$install_check" install-check host || status=$?
  ((own_policy)) && rm -f /usr/sbin/policy-rc.d
  rm -rf /tmp/zv-debs
  ((status == 0)) || exit "$status"
fi

step "Passed"
