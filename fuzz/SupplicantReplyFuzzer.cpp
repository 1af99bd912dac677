// SPDX-License-Identifier: GPL-3.0-or-later
// The radio backend's request handling against a stand-in wpa_supplicant that says whatever
// the input says. The input is a list of records separated by 0x1E: "<..." records are
// events, "!xy" records are requests to the backend (x picks the request, y its variant),
// every other record is the next reply to whatever command comes. Every answer must fit the
// capacity asked for, every scan-list block must hold whole entries, and the backend must
// stay in step: a reply is never taken for a later command's.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FakeSupplicant.h"
#include "FuzzCheck.h"
#include "OidLayer.h"
#include "driver/DriverRecords.h"
#include "driver/OidCatalogue.h"
#include "platform/ServiceWire.h"
#include "supplicant/RadioBackend.h"

namespace {

using radiotest::FakeSupplicant;
using service::OidReply;
using service::supplicant::RadioBackend;

struct Rig {
  std::string dir;
  std::unique_ptr<FakeSupplicant> supplicant;
  std::unique_ptr<RadioBackend> backend;
  std::unique_ptr<service::OidLayer> layer;  // the requests, as the service loop hands them on
};

Rig& TheRig() {
  static Rig rig = [] {
    Rig made;
    char pattern[] = "/tmp/fuzz-wpa-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) __builtin_trap();
    made.dir = pattern;
    made.supplicant = std::make_unique<FakeSupplicant>(made.dir, "lo");
    // Between scripts it answers as a quiet, healthy wpa_supplicant: a list of one network,
    // and sweeps that end at once, so that no input waits for a sweep that never ends.
    made.supplicant->Reply("BSS FIRST",
                           "id=0\nbssid=02:00:00:00:01:00\nfreq=2412\nie=00036c6162\n");
    made.supplicant->EventAfter("SCAN", "CTRL-EVENT-SCAN-RESULTS ");
    if (!made.supplicant->Start()) __builtin_trap();
    service::supplicant::RadioOptions options;
    options.iface = "lo";
    options.controlDir = made.dir;
    options.sysfsRoot = made.dir + "/sys";
    made.backend = std::make_unique<RadioBackend>(options);
    std::string error;
    if (!made.backend->Start(&error)) __builtin_trap();
    made.layer = std::make_unique<service::OidLayer>(*made.backend);
    return made;
  }();
  return rig;
}

std::vector<uint8_t> U32(uint32_t value) {
  std::vector<uint8_t> bytes(4);
  std::memcpy(bytes.data(), &value, 4);
  return bytes;
}

std::vector<uint8_t> SsidRecord(uint8_t variant) {
  NDIS_802_11_SSID ssid{};
  ssid.SsidLength = variant % 2 == 0 ? 3 : 0;
  std::memcpy(ssid.Ssid, "lab", 3);
  std::vector<uint8_t> bytes(sizeof(ssid));
  std::memcpy(bytes.data(), &ssid, sizeof(ssid));
  return bytes;
}

// A scan-list block: a count, then entries whose lengths stay inside the block.
void CheckScanBlock(const OidReply& reply) {
  if (reply.status != wire::kStatusSuccess || reply.out.empty()) return;
  FUZZ_CHECK(reply.out.size() >= sizeof(uint32_t));
  uint32_t count = 0;
  std::memcpy(&count, reply.out.data(), sizeof(count));
  size_t offset = sizeof(uint32_t);
  for (uint32_t i = 0; i < count; ++i) {
    FUZZ_CHECK(offset + sizeof(NDIS_WLAN_BSSID_EX) <= reply.out.size());
    NDIS_WLAN_BSSID_EX entry{};
    std::memcpy(&entry, reply.out.data() + offset, sizeof(entry));
    FUZZ_CHECK(entry.Length >= sizeof(entry) && offset + entry.Length <= reply.out.size());
    FUZZ_CHECK(entry.Ssid.SsidLength <= sizeof(entry.Ssid.Ssid));
    offset += entry.Length;
  }
}

void Request(service::OidLayer& backend, uint8_t which, uint8_t variant) {
  OidReply reply;
  uint32_t capacity = 4096;
  switch (which % 8) {
    case 0:
      reply = backend.Handle(OID_802_11_BSSID_LIST_SCAN | OID_SET_FLAG, U32(0).data(), 4, 0);
      break;
    case 1:
      reply = backend.Handle(OID_802_11_BSSID_LIST, nullptr, 0, capacity);
      CheckScanBlock(reply);
      break;
    case 2:
      reply = backend.Handle(ZX_OID_802_11_BSSID_LIST_NEXT, nullptr, 0, capacity);
      CheckScanBlock(reply);
      break;
    case 3: {
      const auto ssid = SsidRecord(variant);
      reply = backend.Handle(OID_802_11_SSID | OID_SET_FLAG, ssid.data(),
                             static_cast<uint32_t>(ssid.size()), 0);
      break;
    }
    case 4:
      capacity = 16;
      reply = backend.Handle(ZX_OID_802_11_QUERY_LINK_STATUS, nullptr, 0, capacity);
      break;
    case 5:
      capacity = 4;
      reply = backend.Handle(OID_802_11_RSSI, nullptr, 0, capacity);
      break;
    case 6:
      reply = backend.Handle(OID_802_11_DISASSOCIATE | OID_SET_FLAG, nullptr, 0, 0);
      break;
    default:
      capacity = 36;
      reply = backend.Handle(OID_802_11_SSID, nullptr, 0, capacity);
      break;
  }
  FUZZ_CHECK(reply.out.size() <= capacity);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Rig& rig = TheRig();
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> replies;
  std::vector<std::string> steps;  // events and requests, in order
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\x1e', start);
    if (end == std::string::npos) end = text.size();
    std::string record = text.substr(start, end - start);
    if (record.starts_with("<") || record.starts_with("!")) {
      steps.push_back(std::move(record));
    } else {
      replies.push_back(std::move(record));
    }
    start = end + 1;
  }
  rig.supplicant->ClearCommands();  // the record of commands would only grow
  rig.supplicant->Script(std::move(replies));
  for (const std::string& step : steps) {
    if (step[0] == '<') {
      rig.supplicant->Event(step.substr(1));
      rig.backend->ServiceEvents();
    } else {
      Request(*rig.layer, step.size() > 1 ? static_cast<uint8_t>(step[1]) : 0,
              step.size() > 2 ? static_cast<uint8_t>(step[2]) : 0);
    }
  }
  // Whatever the script left unused, nothing of it answers the next input's commands.
  rig.supplicant->Script({});
  rig.backend->ServiceEvents();
  return 0;
}
