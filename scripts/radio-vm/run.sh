#!/usr/bin/env bash
# Boots a virtual machine with simulated 802.11 radios (mac80211_hwsim) and real access
# points (hostapd) and runs the real-radio cases of one build inside it.
#
#   scripts/radio-vm/run.sh BUILD_DIR
#
# The VM sees the host's root read-only and chroots into it, so it runs the programs of
# BUILD_DIR as built. Downloaded and generated VM files stay in BUILD_DIR/radio-vm.
# Exit status: 0 passed, 1 failed, 77 skipped (qemu cannot run here, or the kernel package
# cannot be fetched); a skip prints why.
set -euo pipefail
src_dir=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=$(cd "${1:?usage: run.sh BUILD_DIR}" && pwd)
vm_dir=$build_dir/radio-vm
out_dir=$vm_dir/out
radios=15
# The two backends' runs in one boot can take well over half an hour on a busy 2-core host.
boot_timeout=${ZV_RADIO_VM_TIMEOUT:-3300}

skip() {
  echo "radio VM cases skipped: $*"
  exit 77
}

need_tool() { # tool package
  command -v "$1" >/dev/null || PATH=$PATH:/usr/sbin:/sbin command -v "$1" >/dev/null ||
    skip "$1 is not installed (Debian package $2)"
}

check_host() {
  need_tool qemu-system-x86_64 qemu-system-x86
  need_tool busybox busybox-static
  need_tool cpio cpio
  need_tool depmod kmod
  need_tool hostapd hostapd
  need_tool wpa_supplicant wpasupplicant
  need_tool iw iw
  need_tool rfkill rfkill
  # The initramfs has no shared libraries: busybox must be the static build.
  if ldd "$(command -v busybox)" >/dev/null 2>&1; then
    skip "busybox is dynamically linked (install busybox-static)"
  fi
  qemu-system-x86_64 -accel tcg -machine none -display none -nodefaults -S \
    -monitor none -serial none -daemonize -pidfile "$vm_dir/probe.pid" >/dev/null 2>&1 ||
    skip "qemu-system-x86_64 cannot start a TCG machine here"
  kill "$(cat "$vm_dir/probe.pid")" 2>/dev/null || true
  rm -f "$vm_dir/probe.pid"
}

# Fetches the Debian kernel package (the versioned one behind linux-image-amd64), unpacks
# it and indexes its modules. Kept between runs; a new package version replaces it.
fetch_kernel() {
  local package
  package=$(apt-cache depends linux-image-amd64 2>/dev/null |
    awk '$1 == "Depends:" && $2 ~ /^linux-image-/ { print $2; exit }')
  [ -n "$package" ] || skip "apt-cache knows no linux-image-amd64 package"
  if [ "$(cat "$vm_dir/kernel.package" 2>/dev/null)" = "$package" ]; then
    return
  fi
  rm -rf "$vm_dir/kernel" "$vm_dir/download" "$vm_dir/kernel.package"
  mkdir -p "$vm_dir/download"
  (cd "$vm_dir/download" && apt-get download -q "$package" >/dev/null 2>&1) ||
    skip "apt-get download $package failed (no package source reachable)"
  dpkg-deb -x "$vm_dir"/download/"$package"_*.deb "$vm_dir/kernel"
  rm -rf "$vm_dir/download"
  depmod -b "$vm_dir/kernel" "$(kernel_version)"
  echo "$package" >"$vm_dir/kernel.package"
}

kernel_version() { ls "$vm_dir/kernel/lib/modules"; }

# Fetches Debian's regulatory database (wireless-regdb). The kernel reads it from the
# initramfs; without it the 5 GHz access point cannot start (the built-in world domain only
# lets a radio listen there), and the guest leaves that network out, saying why.
fetch_regdb() {
  [ -f "$vm_dir/regdb/regulatory.db" ] && return
  rm -rf "$vm_dir/regdb" "$vm_dir/regdb-download"
  mkdir -p "$vm_dir/regdb-download"
  if (cd "$vm_dir/regdb-download" && apt-get download -q wireless-regdb >/dev/null 2>&1); then
    dpkg-deb -x "$vm_dir"/regdb-download/wireless-regdb_*.deb "$vm_dir/regdb-download/root"
    mkdir -p "$vm_dir/regdb"
    # The upstream database and its signature; the Debian kernel trusts the upstream key.
    cp "$vm_dir/regdb-download/root/lib/firmware/regulatory.db-upstream" "$vm_dir/regdb/regulatory.db"
    cp "$vm_dir/regdb-download/root/lib/firmware/regulatory.db.p7s-upstream" \
      "$vm_dir/regdb/regulatory.db.p7s"
  else
    echo "radio VM: apt-get download wireless-regdb failed; the 5 GHz access point is left out"
  fi
  rm -rf "$vm_dir/regdb-download"
}

# The initramfs: static busybox, the modules that reach the host's root over 9p, /init and
# its settings (the host paths the VM works with).
make_initramfs() {
  local root=$vm_dir/initramfs version module_dir
  version=$(kernel_version)
  module_dir=$vm_dir/kernel/lib/modules/$version/kernel
  rm -rf "$root"
  mkdir -p "$root"/{bin,sbin,etc,proc,sys,dev,host,modules,lib/firmware}
  [ ! -d "$vm_dir/regdb" ] || cp "$vm_dir"/regdb/* "$root/lib/firmware/"
  cp "$(command -v busybox)" "$root/bin/busybox"
  ln -s busybox "$root/bin/sh"
  for module in virtio_ring virtio virtio_pci_legacy_dev virtio_pci_modern_dev virtio_pci \
    netfs fscache 9pnet 9pnet_virtio 9p; do
    cp "$(find "$module_dir" -name "$module.ko")" "$root/modules/"
  done
  echo "virtio_ring virtio virtio_pci_legacy_dev virtio_pci_modern_dev virtio_pci" \
    "netfs fscache 9pnet 9pnet_virtio 9p" >"$root/modules/order"
  install -m 0755 "$src_dir/scripts/radio-vm/init" "$root/init"
  install -m 0755 "$src_dir/scripts/radio-vm/modprobe-helper" "$root/sbin/modprobe-helper"
  # The timing cases take several minutes of the emulated machine: the test command leaves
  # them out, ZV_RADIO_TIMINGS=1 runs them for the README's tables.
  local default_filter=-RadioTimings.*:RadioNmcliTimings.*
  [ "${ZV_RADIO_TIMINGS:-0}" = 0 ] || default_filter=
  cat >"$root/etc/radio-vm.conf" <<CONF
kernel_root='$vm_dir/kernel'
src_dir='$src_dir'
build_dir='$build_dir'
out_dir='$out_dir'
radios=$radios
radio_filter='${ZV_RADIO_FILTER:-$default_filter}'
radio_wpa_filter='${ZV_RADIO_WPA_FILTER:-${ZV_RADIO_FILTER:-$default_filter}}'
radio_phases='${ZV_RADIO_PHASES:-wpa_supplicant networkmanager}'
CONF
  (cd "$root" && find . | cpio -o -H newc --quiet | gzip -1) >"$vm_dir/initramfs.gz"
}

boot() {
  local version
  version=$(kernel_version)
  rm -rf "$out_dir"
  mkdir -p "$out_dir"
  timeout --foreground "$boot_timeout" qemu-system-x86_64 -accel tcg -m 1024 -smp 2 \
    -nodefaults -no-reboot -display none -serial stdio -monitor none \
    -kernel "$vm_dir/kernel/boot/vmlinuz-$version" -initrd "$vm_dir/initramfs.gz" \
    -append "console=ttyS0 quiet loglevel=1 panic=-1" \
    -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
    -virtfs local,path="$out_dir",mount_tag=results,security_model=none ||
    echo "qemu ended with status $?"
}

case $build_dir/ in
/tmp/* | /run/*)
  # The guest mounts its own /tmp and /run over the host's, so it would not see this build.
  echo "radio VM: skipped: the build directory $build_dir is under /tmp or /run, which the VM replaces with its own; build elsewhere to run the real-radio cases"
  exit 77
  ;;
esac
mkdir -p "$vm_dir"
check_host
fetch_kernel
fetch_regdb
make_initramfs
boot
if [ ! -f "$out_dir/status" ]; then
  echo "radio VM: the guest ended without a result"
  exit 1
fi
cat "$out_dir"/timings*.txt 2>/dev/null || true
status=$(cat "$out_dir/status")
echo "radio VM: guest status $status"
[ "$status" = 0 ]
