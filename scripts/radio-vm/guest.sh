#!/usr/bin/env bash
# Runs inside the radio VM's chroot: brings up the access points of networks.tsv (hostapd)
# and the ad hoc peer in the network namespace "ap", leaves the station radio (wlan0) in
# the VM's own namespace, joins every network with wpa_cli as the baseline, then runs the
# real-radio test program of the build twice: as root against trelvaned's wpa_supplicant
# backend, then as a desktop user against its NetworkManager backend, with NetworkManager
# managing wlan0 (networkmanager-lib.sh).
#
#   guest.sh BUILD_DIR OUT_DIR [GTEST_FILTER [PHASES [WPA_GTEST_FILTER]]]
#
# PHASES lists the phases to run, "wpa_supplicant networkmanager" by default;
# WPA_GTEST_FILTER, when given, replaces GTEST_FILTER in the wpa_supplicant phase.
set -uo pipefail
build_dir=$1
out_dir=$2
filter=${3:-}
phases=" ${4:-wpa_supplicant networkmanager} "
wpa_filter=${5:-$filter}
here=$(cd "$(dirname "$0")" && pwd)
export ZV_RADIO_OUT=$out_dir
. "$here/radio-lib.sh"
. "$here/networkmanager-lib.sh"

exec > >(tee "$out_dir/guest.log") 2>&1
echo "radio VM: kernel $(uname -r), $(ls /sys/class/ieee80211 | wc -l) radios"
ip link set lo up
ZV_RADIO_NETWORKS=$(usable_network_table "$here/networks.tsv")
export ZV_RADIO_NETWORKS
start_neighbourhood || { echo "radio VM: the access points did not start"; exit 1; }

failures=0
"$here/baseline.sh" || failures=$((failures + 1))

cases=$build_dir/bin/radio_cases
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export QT_QPA_PLATFORM=offscreen
# Adds a negative pattern to a gtest filter.
without() { # FILTER PATTERN
  case $1 in
  '') echo "-$2" ;;
  *-*) echo "$1:$2" ;;
  *) echo "$1-$2" ;;
  esac
}
if [ -e "$radio_tmp/adhoc-unusable" ]; then
  filter=$(without "$filter" '*AdHoc*')
  wpa_filter=$(without "$wpa_filter" '*AdHoc*')
fi
gtest_filter=()
[ -z "$filter" ] || gtest_filter=("--gtest_filter=$filter")
wpa_gtest_filter=()
[ -z "$wpa_filter" ] || wpa_gtest_filter=("--gtest_filter=$wpa_filter")

# Prints the cases of a run's report that ran, failed and were skipped (with why).
case_summary() { # PHASE XML
  [ -f "$2" ] || return 0
  awk -v phase="$1" '
    /<testcase / {
      match($0, /name="[^"]*"/); name = substr($0, RSTART + 6, RLENGTH - 7)
      match($0, /classname="[^"]*"/); suite = substr($0, RSTART + 11, RLENGTH - 12)
      current = suite "." name; state[current] = "ran"; order[++n] = current
    }
    /<failure/ { state[current] = "FAILED" }
    /<skipped/ {
      why = ""
      if (match($0, /message="[^"]*"/)) why = substr($0, RSTART + 9, RLENGTH - 10)
      sub(/.*&#x0A;/, "", why)  # the source line gtest puts before the reason
      gsub(/&apos;/, "\047", why); gsub(/&quot;/, "\"", why); gsub(/&lt;/, "<", why)
      gsub(/&gt;/, ">", why); gsub(/&amp;/, "\\&", why)
      state[current] = "skipped (" why ")"
    }
    END { for (i = 1; i <= n; ++i) printf "cases %s: %-60s %s\n", phase, order[i], state[order[i]] }' "$2"
}

echo "radio VM: wpa_supplicant phase"
if [[ $phases != *" wpa_supplicant "* ]]; then
  echo "radio VM: wpa_supplicant phase skipped: not asked for (ZV_RADIO_PHASES)"
elif [ -x "$cases" ]; then
  mkdir -p -m 0700 /tmp/xdg
  XDG_RUNTIME_DIR=/tmp/xdg ZV_RADIO_VIA=wpa_supplicant \
    "$cases" "${wpa_gtest_filter[@]}" --gtest_output=xml:"$out_dir/radio_cases.xml" ||
    failures=$((failures + 1))
  case_summary wpa_supplicant "$out_dir/radio_cases.xml"
else
  echo "radio VM: $cases is not built; only the baseline ran"
fi

echo "radio VM: NetworkManager phase"
if [[ $phases != *" networkmanager "* ]]; then
  echo "radio VM: NetworkManager phase skipped: not asked for (ZV_RADIO_PHASES)"
elif ! command -v NetworkManager >/dev/null || [ ! -x /usr/lib/polkit-1/polkitd ]; then
  echo "radio VM: NetworkManager phase skipped: network-manager or polkitd is not installed (scripts/install-deps.sh)"
elif ! start_network_manager_stack; then
  failures=$((failures + 1))
else
  "$here/nm-baseline.sh" || failures=$((failures + 1))
  if [ -x "$cases" ]; then
    # The user's run writes where it may; its results are copied to the results share.
    nm_out=$radio_tmp/nm-out
    install -d -o "$test_uid" -g "$test_uid" "$nm_out"
    [ ! -f "$out_dir/survey-wpa_supplicant.txt" ] || cp "$out_dir/survey-wpa_supplicant.txt" "$nm_out/"
    saved_connections >"$out_dir/nm-saved-before.txt" 2>&1
    as_test_user env ZV_RADIO_VIA=networkmanager ZV_RADIO_OUT="$nm_out" \
      ZV_RADIO_NETWORKS="$ZV_RADIO_NETWORKS" ASAN_OPTIONS="$ASAN_OPTIONS" \
      QT_QPA_PLATFORM=offscreen PATH="$PATH" \
      "$cases" "${gtest_filter[@]}" --gtest_output=xml:"$nm_out/radio_cases_nm.xml" ||
      failures=$((failures + 1))
    saved_connections >"$out_dir/nm-saved-after.txt" 2>&1
    cp "$nm_out"/* "$out_dir/" 2>/dev/null
    case_summary networkmanager "$out_dir/radio_cases_nm.xml"
    if cmp -s "$out_dir/nm-saved-before.txt" "$out_dir/nm-saved-after.txt"; then
      echo "networkmanager: the saved connections are byte for byte the same after the cases ($(ls "$nm_connections" | wc -l) keyfiles)"
    else
      echo "networkmanager: the saved connections changed during the cases:"
      diff "$out_dir/nm-saved-before.txt" "$out_dir/nm-saved-after.txt"
      failures=$((failures + 1))
    fi
  fi
  ((failures == 0)) || tail -n 80 "$radio_tmp/NetworkManager.log"
fi
exit $((failures > 0))
