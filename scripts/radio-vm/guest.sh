#!/usr/bin/env bash
# Runs inside the radio VM's chroot: brings up the access points of networks.tsv (hostapd)
# and the ad hoc peer in the network namespace "ap", leaves the station radio (wlan0) in
# the VM's own namespace, joins every network with wpa_cli as the baseline, then runs the
# real-radio test program of the build.
#
#   guest.sh BUILD_DIR OUT_DIR
set -uo pipefail
build_dir=$1
out_dir=$2
here=$(cd "$(dirname "$0")" && pwd)
export ZV_RADIO_NETWORKS=$here/networks.tsv
export ZV_RADIO_OUT=$out_dir
. "$here/radio-lib.sh"

exec > >(tee "$out_dir/guest.log") 2>&1
echo "radio VM: kernel $(uname -r), $(ls /sys/class/ieee80211 | wc -l) radios"
ip link set lo up
start_neighbourhood || { echo "radio VM: the access points did not start"; exit 1; }

failures=0
"$here/baseline.sh" || failures=$((failures + 1))

cases=$build_dir/bin/radio_cases
if [ -x "$cases" ]; then
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
  export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=/tmp/xdg
  mkdir -p -m 0700 /tmp/xdg
  "$cases" --gtest_output=xml:"$out_dir/radio_cases.xml" || failures=$((failures + 1))
else
  echo "radio VM: $cases is not built; only the baseline ran"
fi
exit $((failures > 0))
