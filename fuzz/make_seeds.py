#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the seed corpora under fuzz/corpus/<target>/: a few well-formed inputs of each
# kind plus the malformed shapes the readers must survive. Run it again after changing it;
# the fuzzers only ever add files of their own beside these in a separate folder.
import os
import plistlib
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# ---- scan lists

WPA_PSK_TKIP = bytes([221, 22, 0x00, 0x50, 0xF2, 1, 1, 0, 0x00, 0x50, 0xF2, 2, 1, 0,
                      0x00, 0x50, 0xF2, 2, 1, 0, 0x00, 0x50, 0xF2, 2])
WPA_8021X_AES = bytes([221, 22, 0x00, 0x50, 0xF2, 1, 1, 0, 0x00, 0x50, 0xF2, 4, 1, 0,
                       0x00, 0x50, 0xF2, 4, 1, 0, 0x00, 0x50, 0xF2, 1])



def rsn(akm, pairwise=(4,), version=1):
    data = struct.pack("<H", version) + bytes([0x00, 0x0F, 0xAC, 4])
    data += struct.pack("<H", len(pairwise))
    data += b"".join(bytes([0x00, 0x0F, 0xAC, p]) for p in pairwise)
    data += struct.pack("<H", len(akm))
    data += b"".join(bytes([0x00, 0x0F, 0xAC, k]) for k in akm)
    data += bytes(2)  # capabilities
    return bytes([48, len(data)]) + data


RSN_PSK_CCMP = rsn([2])

def ies(*elements):
    fixed = bytes(8) + struct.pack("<HH", 100, 0x0011)  # timestamp, interval, capabilities
    return fixed + b"".join(elements)


def entry(ssid, mac, ie_bytes, mode=1, privacy=0, rssi=-50, length=None, ie_length=None):
    ssid = ssid.encode()
    body = struct.pack("<6s2s", mac, b"\0\0")
    body += struct.pack("<I32s", len(ssid), ssid)
    body += struct.pack("<IiI", privacy, rssi, 1)
    body += struct.pack("<IIII", 32, 100, 0, 2412000) + bytes(16)  # configuration, FH
    body += struct.pack("<I", mode)
    body += bytes([0x82, 0x84, 0x8B, 0x96, 0x0C, 0x12, 0x18, 0x24]) + bytes(8)
    body += struct.pack("<I", len(ie_bytes) if ie_length is None else ie_length)
    body += ie_bytes
    total = 4 + len(body)
    return struct.pack("<I", total if length is None else length) + body


def scan_list(entries, count=None):
    return struct.pack("<I", len(entries) if count is None else count) + b"".join(entries)


ssid_ie = bytes([0, 4]) + b"Home"
rates_ie = bytes([1, 4, 0x82, 0x84, 0x8B, 0x96])
open_entry = entry("Open", b"\x00\x11\x22\x33\x44\x01", ies(ssid_ie, rates_ie))
psk_entry = entry("Psk", b"\x00\x11\x22\x33\x44\x02", ies(ssid_ie, WPA_PSK_TKIP), privacy=1)
ent_entry = entry("Corp", b"\x00\x11\x22\x33\x44\x03", ies(WPA_8021X_AES, rates_ie), privacy=1)
adhoc_entry = entry("Adhoc", b"\x02\x11\x22\x33\x44\x04", ies(WPA_PSK_TKIP), mode=0, privacy=1)
write("fuzz_scan_list", "empty", scan_list([]))
write("fuzz_scan_list", "one_open", scan_list([open_entry]))
write("fuzz_scan_list", "mixed", scan_list([open_entry, psk_entry, ent_entry, adhoc_entry]))
write("fuzz_scan_list", "lying_count", scan_list([psk_entry], count=1000))
write("fuzz_scan_list", "lying_length", scan_list([entry("Long", b"\0" * 6, ies(), length=4000)]))
write("fuzz_scan_list", "lying_ie_length",
      scan_list([entry("Ie", b"\1" * 6, ies(WPA_PSK_TKIP), ie_length=3000), open_entry]))
write("fuzz_scan_list", "truncated", scan_list([open_entry, psk_entry])[:200])
write("fuzz_scan_list", "no_ies", scan_list([entry("Bare", b"\2" * 6, b"", length=104)]))
write("fuzz_scan_list", "element_past_end",
      scan_list([entry("Cut", b"\3" * 6, ies(bytes([221, 200]) + WPA_PSK_TKIP[2:]))]))
rsn_entries = [
    entry("Wpa2", b"\x00\x11\x22\x33\x44\x05", ies(ssid_ie, RSN_PSK_CCMP), privacy=1),
    entry("Wpa2Corp", b"\x00\x11\x22\x33\x44\x06", ies(rsn([1], (2, 4))), privacy=1),
    entry("Sae", b"\x00\x11\x22\x33\x44\x07", ies(rsn([8])), privacy=1),
    entry("Both", b"\x00\x11\x22\x33\x44\x08", ies(RSN_PSK_CCMP, WPA_PSK_TKIP), privacy=1),
]
write("fuzz_scan_list", "rsn", scan_list(rsn_entries))
# An RSN element cut inside its key-management suite, one whose pairwise count runs past
# it, and one that claims more bytes than the IE area holds.
huge_count = bytearray(RSN_PSK_CCMP)
huge_count[8:10] = b"\xff\xff"
write("fuzz_scan_list", "rsn_damaged",
      scan_list([entry("Cut", b"\4" * 6, ies(bytes([48, 16]) + RSN_PSK_CCMP[2:18]), privacy=1),
                 entry("Count", b"\5" * 6, ies(bytes(huge_count)), privacy=1),
                 entry("Past", b"\6" * 6, ies(bytes([48, 90]) + RSN_PSK_CCMP[2:]), privacy=1)]))

# ---- property lists

def profile(name, ssid, auth="0", encry="1", wpa=""):
    entry = {
        "Profile Name": name, "SSID": ssid, "Channel": "6", "Network Type": "1",
        "Authentication Type": auth, "Encryption Type": encry, "Preamble Type": "0",
        "Power Save Mode": "0", "AC Power CAM": "0", "RTS Threshold": "2347",
        "Fragmentation Threshold": "2346", "Tx Power": "0", "WEPKeyUse": "0",
        "WPAPSK": wpa, "BSSID": "", "Hidden": "0",
    }
    for n in range(1, 5):
        entry["WEPKey%d" % n] = ""
        entry["WEPKey%d Type" % n] = "0"
    return entry


home = profile("Home", "ZvOpen")
work = profile("Work", "ZvPsk", auth="4", encry="4", wpa="secret passphrase")
active = dict(home, **{"Active Profile Flag": "YES", "Selected": "0"})
write("fuzz_profile_store", "domain.plist",
      plistlib.dumps({"Profiles": [home, work], "Profile Setting": [active]}))
write("fuzz_profile_store", "records.plist", plistlib.dumps([home, work]))
write("fuzz_profile_store", "records_binary.plist",
      plistlib.dumps([home, work], fmt=plistlib.FMT_BINARY))
write("fuzz_profile_store", "hand_edited.plist",
      plistlib.dumps({"Profiles": [home, "note", 7, {"Channel": 11, "SSID": True}],
                      "Profile Setting": "not a list"}))
write("fuzz_profile_store", "empty_root.plist", plistlib.dumps({}))
write("fuzz_profile_store", "truncated.plist", plistlib.dumps([home, work])[:300])

settings = {"Tx Rate": "0", "BG Protection": "0", "Tx Burst": "1", "Ad Hoc Use OFDM": "0",
            "Wireless Mode": "3"}
write("fuzz_advanced_settings", "settings.plist", plistlib.dumps([settings]))
write("fuzz_advanced_settings", "foreign_elements.plist",
      plistlib.dumps([settings, {"Owner": "someone else"}, "text", 12]))
write("fuzz_advanced_settings", "numbers.plist",
      plistlib.dumps([{"Tx Rate": 5, "BG Protection": 1.9, "Tx Burst": True,
                       "Ad Hoc Use OFDM": "  -7x", "Wireless Mode": "99999999999"}]))
write("fuzz_advanced_settings", "binary.plist", plistlib.dumps([settings], fmt=plistlib.FMT_BINARY))
write("fuzz_advanced_settings", "not_an_array.plist", plistlib.dumps({"Tx Rate": "1"}))

# ---- hostile property lists: nesting far too deep, shared objects standing for a huge tree

def length_head(kind, length):
    if length < 15:
        return bytes([(kind << 4) | length])
    width = 0 if length < 0x100 else 1 if length < 0x10000 else 2
    return bytes([(kind << 4) | 0xF, 0x10 | width]) + length.to_bytes(1 << width, "big")


def binary_list(objects, offset_size=4):
    """objects: (head bytes, [references], tail bytes); object 0 is the root."""
    ref_size = 1 if len(objects) <= 0x100 else 2 if len(objects) <= 0x10000 else 4
    data = bytearray(b"bplist00")
    offsets = []
    for head, refs, tail in objects:
        offsets.append(len(data))
        data += head + b"".join(r.to_bytes(ref_size, "big") for r in refs) + tail
    table = len(data)
    data += b"".join(o.to_bytes(offset_size, "big") for o in offsets)
    data += bytes(6) + bytes([offset_size, ref_size])
    data += struct.pack(">QQQ", len(objects), 0, table)
    return bytes(data)


def text(value):
    return (length_head(0x5, len(value)), [], value.encode())


def chain(levels, copies, offset_size):
    """`levels` arrays, each holding the next one `copies` times, around one text."""
    objects = [(length_head(0xA, copies), [level + 1] * copies, b"") for level in range(levels)]
    return binary_list(objects + [text("x")], offset_size)


def deep_xml(depth):
    return (b'<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">' +
            b"<array>" * depth + b"<string>deep</string>" + b"</array>" * depth + b"</plist>\n")


def fan_out(references):
    keys = list(home.keys())
    objects = [(length_head(0xA, references), [1] * references, b""),
               (length_head(0xD, len(keys)),
                list(range(2, 2 + len(keys))) + [2 + len(keys)] * len(keys), b"")]
    objects += [text(k) for k in keys] + [text("0")]
    return binary_list(objects)


for target in ("fuzz_profile_store", "fuzz_advanced_settings"):
    write(target, "deep_binary.plist", chain(30000, 1, 4))  # about 210 KB
    write(target, "doubling_binary.plist", chain(30, 2, 1))  # 163 bytes
    write(target, "fan_out_binary.plist", fan_out(20000))
    write(target, "deep_xml_65.plist", deep_xml(65))
    write(target, "deep_xml_64.plist", deep_xml(64))

# ---- driver service requests (first byte: size of the pieces the stream arrives in)

OID_SET = 0x00800000
OPEN = struct.pack("<III", 0x564C5254, 1, 0)


def struct_call(selector, payload=b"", capacity=0):
    return struct.pack("<IIII", 1, selector, len(payload), capacity) + payload


def method_one():
    return struct.pack("<IIII", 2, 1, 0, 0)


def request(selector, payload=b"", capacity=0):
    return struct_call(selector, payload, capacity) + method_one()


def u32(value):
    return struct.pack("<I", value)


def ssid(text):
    text = text.encode()
    return struct.pack("<I32s", len(text), text)


queries = [0x00010114, 0x0D010120, 0x0D010121, 0x0D710111, 0x0D010203, 0x0D010206,
           0x0D710102, 0x0D020212, 0x0D710119, 0x01010102, 0x0D010101, 0x0D010102,
           0x0D010211, 0x0D71010C, 0x0D710108]
for oid in queries:
    write("fuzz_service_requests", "query_%08X" % oid, b"\0" + OPEN + request(oid, capacity=4096))

scan = OPEN + request(0x0D01011A | OID_SET) + request(0x0D010217, capacity=4096) + \
    request(0x0D010218, capacity=4096)
write("fuzz_service_requests", "scan_and_list", b"\0" + scan)
write("fuzz_service_requests", "scan_in_pieces", b"\x07" + scan)

join_open = OPEN + request(0x0D010108 | OID_SET, u32(1)) + request(0x0D010118 | OID_SET, u32(0)) + \
    request(0x0D01011B | OID_SET, u32(1)) + request(0x0D010102 | OID_SET, ssid("ZvOpen")) + \
    request(0x00010114, capacity=4)
write("fuzz_service_requests", "join_open", b"\0" + join_open)

wep_key = struct.pack("<III6s2s8s32s11s", 76, 0x80000000, 5, b"\xff" * 6, b"\0\0", bytes(8),
                      b"abcde", bytes(11))
write("fuzz_service_requests", "add_key",
      b"\0" + OPEN + request(0x0D01011D | OID_SET, wep_key) +
      request(0x0D01011E | OID_SET, struct.pack("<II6s2s", 16, 0, b"\xff" * 6, b"\0\0")))
write("fuzz_service_requests", "config_and_settings",
      b"\0" + OPEN + request(0x0D010211 | OID_SET, struct.pack("<IIII", 32, 100, 0, 2437000) +
                             bytes(16)) +
      request(0x0D710111 | OID_SET, bytes(32)) + request(0x0D010210 | OID_SET, bytes(8)) +
      request(0x0D710108 | OID_SET, u32(0)) + request(0x0D710118 | OID_SET, u32(50)) +
      request(0x0D710103 | OID_SET))
write("fuzz_service_requests", "bad_open", b"\0" + struct.pack("<III", 1, 2, 3) + request(0x00010114))
write("fuzz_service_requests", "oversized",
      b"\0" + OPEN + struct.pack("<IIII", 1, 0x0D010102 | OID_SET, 5000, 0))
write("fuzz_service_requests", "scalar_values",
      b"\x03" + OPEN + struct.pack("<IIII", 2, 9, 2, 4) + bytes(16) + method_one())

# ---- the radio backend against a stand-in wpa_supplicant: records split by 0x1E; "<" an
# event, "!xy" a request (x: 0 scan, 1 list, 2 list-next, 3 join, 4 link status, 5 RSSI,
# 6 disassociate, 7 SSID), anything else the next reply.

RS = b"\x1e"


def bss(id_, bssid, freq, ies):
    return b"id=%d\nbssid=%s\nfreq=%d\nbeacon_int=100\ncapabilities=0x0411\nlevel=-40\n" \
        b"tsf=0000000016909060\nie=%s\n" % (id_, bssid, freq, ies)


LAB = bss(0, b"02:00:00:00:01:00", 2412, b"00036c6162010482848b96")
write("fuzz_supplicant_replies", "scan_then_list",
      RS.join([b"!0", b"OK\n", b"<CTRL-EVENT-SCAN-RESULTS ", LAB,
               bss(4, b"02:00:00:00:02:00", 5825, b"0003636830"), b"", b"!1", b"!2"]))
write("fuzz_supplicant_replies", "repeated_and_unreadable",
      RS.join([b"<CTRL-EVENT-SCAN-RESULTS ", LAB, LAB, b"id=5\nbssid=02:00:00:00:05:00\nie=0",
               b"id=5\n", b"", b"!1"]))
write("fuzz_supplicant_replies", "join_and_connect",
      RS.join([b"!3\x00", b"4294967296\n", b"!3\x00", b"7\n", b"OK\n", b"OK\n", b"OK\n",
               b"<CTRL-EVENT-CONNECTED - Connection to 02:00:00:00:01:00 completed [id=7]",
               b"bssid=02:00:00:00:01:00\nfreq=2412\nssid=lab\nwpa_state=COMPLETED\n",
               b"!4", b"RSSI=-50\nLINKSPEED=5\n", b"!5", b"!7", b"!6"]))
write("fuzz_supplicant_replies", "terminating",
      RS.join([b"<CTRL-EVENT-TERMINATING", b"!1", b"!0"]))
