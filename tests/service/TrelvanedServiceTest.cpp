// SPDX-License-Identifier: GPL-3.0-or-later
// The running trelvaned, spoken to with the raw service protocol over its socket.
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <regex>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

#include "RunningService.h"
#include "driver/DriverRecords.h"
#include "driver/OidCatalogue.h"
#include "platform/ServiceWire.h"

namespace {

using simtest::Reply;
using simtest::RunningService;
using simtest::U32Bytes;

// Reads a path's permission bits with lstat, so a symbolic link is reported as itself and never
// through its target; if lstat fails, the EXPECT records it and the zeroed stat gives 0.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 0777;
}

// Fixture for tests that need the service up before their first step; each test gets its own
// RunningService, and SetUp stops the test at once if Start fails.
class Trelvaned : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(service_.Start()) << "trelvaned did not come up"; }
  RunningService service_;
};

TEST_F(Trelvaned, AnswersEveryCatalogueOidWithoutArguments) {
  // One catalogue entry: the OID, the output capacity offered for it, and whether it must go out
  // with OID_SET_FLAG.
  struct Oid {
    uint32_t code;
    uint32_t size;
    bool queryOnlyByFlag;  // an action sent as a set through the query operation
  };
  const Oid catalogue[] = {
      {OID_GEN_MEDIA_CONNECT_STATUS, 4, false},
      {OID_GEN_RCV_OK, 4, false},
      {OID_GEN_RCV_NO_BUFFER, 4, false},
      {OID_802_3_CURRENT_ADDRESS, 6, false},
      {OID_802_11_BSSID, 6, false},
      {OID_802_11_SSID, 36, false},
      {OID_802_11_INFRASTRUCTURE_MODE, 4, false},
      {OID_802_11_DISASSOCIATE, 4, true},
      {OID_802_11_AUTHENTICATION_MODE, 4, false},
      {OID_802_11_BSSID_LIST_SCAN, 4, true},
      {OID_802_11_WEP_STATUS, 4, false},
      {OID_802_11_ADD_KEY, 71, false},
      {OID_802_11_REMOVE_KEY, 16, false},
      {ZX_OID_802_11_QUERY_REAPPLY_REQUEST, 4, false},
      {ZX_OID_802_11_QUERY_REAPPLY_READY, 4, false},
      {OID_802_11_NETWORK_TYPES_SUPPORTED, 20, false},
      {OID_802_11_RSSI, 4, false},
      {OID_802_11_FRAGMENTATION_THRESHOLD, 4, false},
      {OID_802_11_RTS_THRESHOLD, 4, false},
      {OID_802_11_DESIRED_RATES, 8, false},
      {OID_802_11_CONFIGURATION, 32, false},
      {OID_802_11_POWER_MODE, 4, false},
      {OID_802_11_BSSID_LIST, 4096, false},
      {ZX_OID_802_11_BSSID_LIST_NEXT, 4096, false},
      {OID_802_11_STATISTICS, 100, false},
      {ZX_OID_802_11_PREAMBLE, 4, false},
      {ZX_OID_802_11_QUERY_LINK_STATUS, 16, false},
      {ZX_OID_802_11_RESET_COUNTERS, 0, true},
      {ZX_OID_802_11_RADIO, 4, false},
      {ZX_OID_802_11_PHY_MODE, 4, false},
      {ZX_OID_802_11_STA_CONFIG, 32, false},
      {ZX_OID_802_11_ADD_WPA, 71, false},
      {ZX_OID_802_11_TX_POWER_PERCENT, 4, false},
      {ZX_OID_VERSION_INFO, 4, false},
  };
  // Each OID is sent with no input bytes, so the service must answer every one without arguments,
  // with status 0 and never more output than the capacity offered.
  for (const Oid& oid : catalogue) {
    SCOPED_TRACE(testing::Message() << std::hex << "oid 0x" << oid.code);
    // Entries flagged in the table go out as code | OID_SET_FLAG; every other entry is a plain
    // query.
    const uint32_t selector = oid.queryOnlyByFlag ? oid.code | OID_SET_FLAG : oid.code;
    Reply reply = service_.Request(selector, {}, oid.size);
    ASSERT_TRUE(reply.answered);
    EXPECT_EQ(reply.status, 0);
    EXPECT_LE(reply.out.size(), oid.size);
  }
  // The scan list's first block holds the default neighbourhood.
  Reply list = service_.Query(OID_802_11_BSSID_LIST, 4096);
  // The first 32-bit word of a list block is its entry count, the same word the scan test below
  // sums across blocks; 12 is the count for the default neighbourhood.
  EXPECT_EQ(simtest::U32At(list.out, 0), 12u);
}

TEST_F(Trelvaned, JoinsTheNetworkTheUtilitySelectsAndReportsIt) {
  // The sets of a profile for ZvOpenCafe, in the engine's order, then the link figures.
  const std::vector<uint8_t> bssid{0x00, 0x1A, 0x2B, 0x3C, 0x00, 0x01};
  for (auto [oid, value] : {std::pair{OID_802_11_INFRASTRUCTURE_MODE, 1u},
                            {ZX_OID_802_11_PREAMBLE, 2u},
                            {OID_802_11_RTS_THRESHOLD, 2347u},
                            {OID_802_11_FRAGMENTATION_THRESHOLD, 2346u},
                            {OID_802_11_AUTHENTICATION_MODE, 0u},
                            {OID_802_11_WEP_STATUS, 1u},
                            {ZX_OID_802_11_TX_POWER_PERCENT, 100u},
                            {OID_802_11_POWER_MODE, 0u}}) {
    // ASSERT rather than EXPECT, because a refused profile set would make every later check about
    // the join meaningless.
    ASSERT_EQ(service_.Set(oid, U32Bytes(value)).status, 0);
  }
  ASSERT_EQ(service_.Set(OID_802_11_BSSID, bssid).status, 0);
  // Once the BSSID set is done, the media status is expected to read 0.
  EXPECT_EQ(service_.Query(OID_GEN_MEDIA_CONNECT_STATUS, 4).out, U32Bytes(0));
  EXPECT_EQ(service_.Query(OID_802_11_BSSID, 6).out, bssid);
  Reply ssid = service_.Query(OID_802_11_SSID, 36);
  // The SSID record starts with a 4-byte length word, so the name is read from byte 4; the zero
  // bytes after the name in the 36-byte reply end the string.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ssid.out.data() + 4)), "ZvOpenCafe");
  Reply config = service_.Query(OID_802_11_CONFIGURATION, 32);
  // The 32-bit word at byte 12 of the configuration record is expected to be 2412000, a frequency
  // in kHz for the joined network.
  EXPECT_EQ(simtest::U32At(config.out, 12), 2412000u);
}

TEST_F(Trelvaned, SilentClientsDoNotHoldUpOthers) {
  std::vector<int> idle;
  // Twenty connections that never finish an open; the service must keep serving other clients
  // while these sit.
  for (int i = 0; i < 20; ++i) idle.push_back(service_.Connect());
  // One that stops half-way through a frame, too.
  const uint32_t half[2] = {wire::kOpenMagic, wire::kProtocolVersion};
  simtest::WriteAll(idle.back(), half, sizeof(half));
  Reply reply = service_.Query(ZX_OID_VERSION_INFO, 4);
  EXPECT_TRUE(reply.answered);
  // The version OID answers 0x0102, which U32Bytes lays out as 02 01 00 00.
  EXPECT_EQ(reply.out, U32Bytes(0x0102));
  for (int fd : idle) ::close(fd);
}

TEST_F(Trelvaned, IdleConnectionsAreClosedAndTheOldestMakesRoomAtTheLimit) {
  // A connection that sends nothing is closed after a short while (5 s, checked every
  // second), long before the minute it used to be held.
  const int silent = service_.Connect();
  ASSERT_GE(silent, 0);
  // 8000 ms covers the 5 s idle limit plus up to 1 s until the next check, with 2 s to spare.
  EXPECT_TRUE(simtest::ClosedByPeer(silent, 8000));
  ::close(silent);

  // As many idle connections as the service keeps: a client still gets its answer, and
  // the connection that waited longest is the one closed for it.
  std::vector<int> idle;
  // 512 idle connections fill the service's limit; the query below needs one more connection,
  // which only fits if the service closes one of these.
  for (int i = 0; i < 512; ++i) {
    const int fd = service_.Connect();
    ASSERT_GE(fd, 0) << i;
    idle.push_back(fd);
  }
  Reply reply = service_.Query(ZX_OID_VERSION_INFO, 4);
  EXPECT_TRUE(reply.answered);
  EXPECT_EQ(reply.out, U32Bytes(0x0102));
  // A connection the peer closed shows as readable, and read returns 0 on it; one still open and
  // silent gives no POLLIN within 200 ms and so counts as not closed.
  auto closedAlready = [](int fd) {
    pollfd wait{fd, POLLIN, 0};
    uint8_t byte = 0;
    return ::poll(&wait, 1, 200) == 1 && ::read(fd, &byte, 1) == 0;
  };
  // The first connection made has waited longest and must be the one dropped; the newest must
  // still be open.
  EXPECT_TRUE(closedAlready(idle.front()));
  EXPECT_FALSE(closedAlready(idle.back()));
  for (int fd : idle) ::close(fd);
}

TEST_F(Trelvaned, LoadTakesOnlyRegularFilesUpToOneMebibyte) {
  const std::string fifo = service_.Dir() + "/fifo.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // 16 bytes of JSON plus 1048576 spaces makes 1048592 bytes, 16 over the 1 MiB limit.
  const std::string large =
      service_.WriteFile("large.json", "{\"networks\": []}" + std::string(1024 * 1024, ' '));
  // 16 bytes plus 1048556 spaces makes 1048572 bytes, 4 under the limit, so a large but fitting
  // file must load.
  const std::string fits =
      service_.WriteFile("fits.json", "{\"networks\": []}" + std::string(1024 * 1024 - 20, ' '));
  struct Case {
    std::string path;
    std::string answer;
  };
  // Three paths that are not regular files, one file just over the size limit and one just under
  // it, each with the text its answer must contain.
  const Case cases[] = {
      {fifo, "is not a regular file"},
      {"/dev/zero", "is not a regular file"},
      {service_.Dir(), "is not a regular file"},
      {large, "is larger than 1048576 bytes"},
      {fits, "ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string answer = service_.Control("load " + c.path);
    EXPECT_NE(answer.find(c.answer), std::string::npos) << answer;
    // After every load, refused or not, a query must still be answered.
    EXPECT_TRUE(service_.Query(ZX_OID_VERSION_INFO, 4).answered) << "the service goes on";
  }
}

TEST_F(Trelvaned, MalformedFramesCloseTheConnectionOrFailAndNeverCrashIt) {
  // Packs 32-bit values one after another through U32Bytes, so frames use the same byte order as
  // the other requests in this file.
  auto words = [](std::initializer_list<uint32_t> values) {
    std::vector<uint8_t> bytes;
    for (uint32_t v : values) {
      auto b = U32Bytes(v);
      bytes.insert(bytes.end(), b.begin(), b.end());
    }
    return bytes;
  };
  // A valid open: magic, version 1, connection type 0.
  const std::vector<uint8_t> open = words({wire::kOpenMagic, 1, 0});
  // Puts the valid open in front of a frame, so the case gets past the open and reaches the
  // request stage.
  auto after = [&](std::vector<uint8_t> frame) {
    frame.insert(frame.begin(), open.begin(), open.end());
    return frame;
  };
  // Each case sends its bytes, then expects one open reply and a connection closed with no further
  // answer.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool openRefused;  // the open answer carries a failure status
  };
  // The first three cases break the open itself; the rest pass the open and send a request of
  // call, selector, in_size and out_capacity that breaks a limit or names no known call.
  const Case cases[] = {
      {"bad magic", words({0x12345678, 1, 0}), true},
      {"bad version", words({wire::kOpenMagic, 2, 0}), true},
      {"bad connection type", words({wire::kOpenMagic, 1, 5}), true},
      {"in_size over 4096", after(words({1, ZX_OID_VERSION_INFO, 4097, 4})), false},
      {"out_capacity over 4096", after(words({1, OID_802_11_BSSID_LIST, 0, 0xFFFFFFFF})), false},
      {"unknown call", after(words({7, 1, 0, 0})), false},
      {"too many scalar values", after(words({2, 1, 100000, 0})), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int fd = service_.Connect();
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(simtest::WriteAll(fd, c.bytes.data(), c.bytes.size()));
    wire::OpenReply opened{};
    ASSERT_TRUE(simtest::ReadExactly(fd, &opened, sizeof(opened)));
    // A bad open gets a reply with a non-zero status; a good open followed by a bad request first
    // gets status 0.
    EXPECT_EQ(opened.status != 0, c.openRefused);
    EXPECT_TRUE(simtest::ClosedByPeer(fd)) << "no answer follows; the connection closes";
    ::close(fd);
  }
  // A frame cut short by the client, then a request that still works.
  int fd = service_.Connect();
  // The frame promises 36 input bytes but carries only 8, the words 1 and 2, before the client
  // closes.
  std::vector<uint8_t> cut = after(words({1, OID_802_11_SSID | OID_SET_FLAG, 36, 0, 1, 2}));
  simtest::WriteAll(fd, cut.data(), cut.size());
  ::close(fd);
  // Setting bits 0x00000F00 makes a selector the service does not know; it gets kStatusUnsupported
  // and the connection is not dropped.
  EXPECT_EQ(service_.Query(OID_802_11_RSSI | 0x00000F00, 4).status, wire::kStatusUnsupported);
  // A PHY mode set with only 2 input bytes is answered kStatusBadSize.
  EXPECT_EQ(service_.Request(ZX_OID_802_11_PHY_MODE | OID_SET_FLAG, {1, 0}, 0).status,
            wire::kStatusBadSize);
  // The service is still serving after every case above.
  EXPECT_TRUE(service_.Query(ZX_OID_VERSION_INFO, 4).answered);
}

TEST_F(Trelvaned, JournalRecordsEveryCallAsOneJsonLine) {
  // 36 zero bytes, which the journal writes as 72 '0' hex digits.
  const std::vector<uint8_t> ssid(36, 0);
  service_.Request(OID_802_11_SSID | OID_SET_FLAG, ssid, 0);
  // The mark goes between the two connections' lines, so its place in the journal shows where the
  // first connection's lines end.
  ASSERT_EQ(service_.Control("journal-mark after-ssid"), "ok");
  service_.Query(ZX_OID_VERSION_INFO, 4);
  // The service writes a connection's close line once it sees the client gone.
  ASSERT_EQ(service_.Control("journal-mark end"), "ok");
  std::vector<std::string> lines = service_.JournalLines();
  std::vector<nlohmann::json> parsed;
  for (const std::string& line : lines) {
    auto json = nlohmann::json::parse(line, nullptr, false);
    ASSERT_FALSE(json.is_discarded()) << line;
    parsed.push_back(json);
  }
  // Eight call lines from the two connections plus the two marks make at least 10.
  ASSERT_GE(parsed.size(), 10u);

  const auto& set = parsed[1];
  // The exact text pins the key order, the selector as 0x followed by 8 upper-case hex digits, and
  // the input bytes as hex.
  EXPECT_EQ(lines[1],
            "{\"seq\":2,\"conn\":1,\"call\":\"struct\",\"selector\":\"0x0D810102\",\"set\":true,"
            "\"in_size\":36,\"out_capacity\":0,\"in\":\"" +
                std::string(72, '0') + "\",\"status\":0,\"out_size\":0,\"out\":\"\"}");
  EXPECT_EQ(set["conn"], parsed[0]["conn"]);
  // Index 4, because the first connection's open, struct, scalar and close take indices 0 to 3.
  EXPECT_EQ(parsed[4], (nlohmann::json{{"mark", "after-ssid"}}));

  // Collects each call line's call name in journal order; mark lines carry no call and are
  // skipped.
  std::string calls;
  uint64_t lastSeq = 0;
  const std::regex selector("0x[0-9A-F]{8}");
  for (const auto& line : parsed) {
    if (line.contains("mark")) continue;
    calls += line["call"].get<std::string>() + " ";
    // Sequence numbers strictly rise across both connections, with marks skipped.
    EXPECT_GT(line["seq"].get<uint64_t>(), lastSeq);
    lastSeq = line["seq"].get<uint64_t>();
    if (line.contains("selector")) {
      EXPECT_TRUE(std::regex_match(line["selector"].get<std::string>(), selector));
    }
  }
  EXPECT_EQ(calls, "open struct scalar close open struct scalar close ");
  // Index 6 is the second connection's struct call, the version query, after its open at 5.
  const auto& version = parsed[6];
  // A mark that is not UTF-8 is written with replacement characters, not a crash.
  EXPECT_EQ(service_.Control("journal-mark \xff\xfe"), "ok");
  EXPECT_FALSE(
      nlohmann::json::parse(service_.JournalLines().back(), nullptr, false).is_discarded());

  // 0x0102 as 4 little-endian bytes written in hex.
  EXPECT_EQ(version["out"], "02010000");
  EXPECT_EQ(version["set"], false);
}

TEST_F(Trelvaned, ControlCommandsUnplugPlugAndReapply) {
  // The registry folder is owner-only, and both sockets are read/write for the owner only.
  EXPECT_EQ(ModeOf(service_.Dir() + "/ioservices"), 0700u);
  EXPECT_EQ(ModeOf(service_.ServicePath()), 0600u);
  EXPECT_EQ(ModeOf(service_.ControlPath()), 0600u);

  ASSERT_EQ(service_.Set(ZX_OID_802_11_RADIO, U32Bytes(0)).status, 0);
  // Unplug removes the service socket, so the next query finds nothing to connect to.
  EXPECT_EQ(service_.Control("unplug"), "ok");
  EXPECT_NE(::access(service_.ServicePath().c_str(), F_OK), 0);
  EXPECT_FALSE(service_.Query(ZX_OID_VERSION_INFO, 4).answered);
  EXPECT_EQ(service_.Control("plug"), "ok");
  // After plug the radio reads 1 again, although it was set to 0 before unplug.
  EXPECT_EQ(service_.Query(ZX_OID_802_11_RADIO, 4).out, U32Bytes(1)) << "a fresh adapter";

  // "reapply 1" asks for one not-ready answer: the ready query answers 0 once, then 1.
  EXPECT_EQ(service_.Control("reapply 1"), "ok");
  EXPECT_EQ(service_.Query(ZX_OID_802_11_QUERY_REAPPLY_REQUEST, 4).out, U32Bytes(1));
  EXPECT_EQ(service_.Query(ZX_OID_802_11_QUERY_REAPPLY_READY, 4).out, U32Bytes(0));
  EXPECT_EQ(service_.Query(ZX_OID_802_11_QUERY_REAPPLY_READY, 4).out, U32Bytes(1));

  EXPECT_EQ(service_.Control("eeprom-error on"), "ok");
  // With the EEPROM error on, the 32-bit word at byte 28 of the station config reads 1.
  EXPECT_EQ(simtest::U32At(service_.Query(ZX_OID_802_11_STA_CONFIG, 32).out, 28), 1u);

  // Missing or wrong arguments, an unknown command and a scenario of the wrong shape each get an
  // error line with this exact text.
  EXPECT_EQ(service_.Control("reapply"), "error: usage: reapply <number of not-ready answers>");
  EXPECT_EQ(service_.Control("eeprom-error maybe"), "error: usage: eeprom-error on|off");
  EXPECT_EQ(service_.Control("fly"), "error: unknown command 'fly'");
  const std::string bad = service_.WriteFile("bad.json", R"({"networks": 3})");
  EXPECT_EQ(service_.Control("load " + bad),
            "error: scenario file " + bad + ": networks: must be an array");
}

TEST_F(Trelvaned, LoadedScenarioIsFoundByTheNextScanAcrossSeveralBlocks) {
  std::string networks;
  // 40 entries with long names, enough that the list must span several 4096-byte blocks, as the
  // check on blocks below requires.
  for (int i = 0; i < 40; ++i) {
    if (i > 0) networks += ",";
    networks += R"({"ssid": "Network-with-a-long-name-)" + std::to_string(i) +
                R"(", "bssid": "00:11:22:33:44:)" + std::to_string(10 + i) +
                R"(", "channel": 6, "security": "wpa-psk", "passphrase": "12345678"})";
  }
  const std::string file = service_.WriteFile("many.json", R"({"networks": [)" + networks + "]}");
  ASSERT_EQ(service_.Control("load " + file), "ok");
  // The scan is sent as a set through the query operation, after the load and before the list is
  // read.
  ASSERT_EQ(service_.Request(OID_802_11_BSSID_LIST_SCAN | OID_SET_FLAG, U32Bytes(0), 4).status, 0);
  uint32_t total = 0;
  size_t blocks = 0;
  // The first block comes from the list OID and each later one from the next-block OID; an empty
  // reply ends the list.
  for (uint32_t oid = OID_802_11_BSSID_LIST;; oid = ZX_OID_802_11_BSSID_LIST_NEXT) {
    Reply block = service_.Query(oid, 4096);
    ASSERT_TRUE(block.answered);
    if (block.out.empty()) break;
    ++blocks;
    // Summing each block's count word checks that all 40 networks arrive across the blocks.
    total += simtest::U32At(block.out, 0);
  }
  EXPECT_EQ(total, 40u);
  EXPECT_GE(blocks, 2u);
}

TEST_F(Trelvaned, StopsCleanlyOnSigtermAndTheControlTool) {
  // trelvanectl speaks the control socket for people and scripts.
  const std::string ctl = RunningService::Program("trelvanectl");
  // Each command runs trelvanectl against this service's control socket; a non-zero exit status
  // marks a refused command.
  const std::string prefix = ctl + " --control " + service_.ControlPath() + " ";
  EXPECT_EQ(std::system((prefix + "journal-mark hello >/dev/null").c_str()), 0);
  EXPECT_NE(std::system((prefix + "bogus >/dev/null").c_str()), 0);

  // Termination must end the process with exit status 0 and remove both socket files.
  EXPECT_EQ(service_.Terminate(), 0);
  EXPECT_NE(::access(service_.ServicePath().c_str(), F_OK), 0);
  EXPECT_NE(::access(service_.ControlPath().c_str(), F_OK), 0);
}

TEST(TrelvanedStart, ReplacesAStaleSocketButNotALiveService) {
  RunningService service;
  // The registry folder is made here because no service has started yet to make it.
  ASSERT_EQ(::mkdir((service.Dir() + "/ioservices").c_str(), 0700), 0);
  // A socket file left behind by a service that died.
  int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, service.ServicePath().c_str());
  ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ::close(stale);

  // Start must replace the stale file and then serve.
  ASSERT_TRUE(service.Start());
  EXPECT_TRUE(service.Query(ZX_OID_VERSION_INFO, 4).answered);

  std::string errors;
  // A second run while the first still serves exits 1 with this message.
  EXPECT_EQ(service.RunToExit({}, &errors), 1);
  EXPECT_NE(errors.find("in use by a running service"), std::string::npos) << errors;
}

TEST(TrelvanedStart, RemovesEntriesOfOtherUsersFromItsRegistry) {
  // Giving the entry to another user needs root.
  if (::getuid() != 0) GTEST_SKIP() << "needs root to give an entry to another user";
  RunningService service;
  const std::string registry = service.Dir() + "/ioservices";
  // chmod after mkdir, since the process umask may have cleared bits from the mode passed to
  // mkdir.
  ASSERT_EQ(::mkdir(registry.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(registry.c_str(), 0777), 0);
  const std::string foreign = registry + "/Trelvane-7";
  // An entry this user owns, kept beside the foreign one.
  const std::string own = service.WriteFile("ioservices/notes", "mine");
  ::close(::open(foreign.c_str(), O_CREAT | O_WRONLY, 0600));
  // uid and gid 65534 make the entry belong to another user.
  ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);

  ASSERT_TRUE(service.Start());
  EXPECT_NE(::access(foreign.c_str(), F_OK), 0) << "the foreign entry is gone";
  EXPECT_EQ(::access(own.c_str(), F_OK), 0) << "our own entries stay";
  // Start also narrows the registry back to 0700.
  EXPECT_EQ(ModeOf(registry), 0700u);
}

TEST(TrelvanedStart, MalformedScenarioStopsItWithTheFileAndTheFault) {
  RunningService service;
  const std::string file = service.WriteFile(
      "broken.json", R"({"networks": [{"ssid": "a", "bssid": "001122334455", "channel": 0}]})");
  std::string errors;
  EXPECT_EQ(service.RunToExit({"--scenario", file}, &errors), 1);
  EXPECT_EQ(errors, "trelvaned: scenario file " + file +
                        ": networks[0].channel: must be between 1 and 14\n");

  // A missing scenario file fails the same way, and neither failed run publishes the service
  // socket.
  EXPECT_EQ(service.RunToExit({"--scenario", service.Dir() + "/missing.json"}, &errors), 1);
  EXPECT_NE(errors.find("missing.json: cannot be read"), std::string::npos) << errors;
  EXPECT_NE(::access(service.ServicePath().c_str(), F_OK), 0) << "nothing was published";
}

}  // namespace

namespace {

// The service's entry appears only once it accepts connections: a client that connects as
// soon as it sees the file (as the test fixtures and the benchmark do) is never refused.
TEST(TrelvanedStartUp, EntryAcceptsConnectionsAsSoonAsItAppears) {
  // Ten fresh starts, because a service that published its entry before listening would be refused
  // only some of the time.
  for (int round = 0; round < 10; ++round) {
    RunningService service;
    ASSERT_TRUE(service.Start()) << "round " << round;
    const int fd = service.Connect();
    EXPECT_GE(fd, 0) << "round " << round;
    if (fd >= 0) ::close(fd);
    // The entry's path with "~" appended must not exist once start is done.
    EXPECT_NE(::access((service.ServicePath() + "~").c_str(), F_OK), 0) << "left behind";
  }
}

}  // namespace

namespace {

TEST(TrelvanedJournal, IsPrivateAndNeverFollowsALink) {
  RunningService service;
  // A link planted at the journal's name would have the service write wherever it points.
  const std::string target = service.Dir() + "/elsewhere";
  // A dangling symbolic link at the journal path; its target does not exist yet.
  ASSERT_EQ(::symlink(target.c_str(), service.JournalPath().c_str()), 0);
  std::string errors;
  // The service must refuse the journal and exit 1, and the link's target must still not exist
  // afterwards.
  EXPECT_EQ(service.RunToExit({"--journal", service.JournalPath()}, &errors), 1);
  EXPECT_NE(errors.find("journal"), std::string::npos) << errors;
  EXPECT_NE(::access(target.c_str(), F_OK), 0) << "the link was followed";

  // With the link gone, the journal is created as a private file with mode 0600.
  ASSERT_EQ(::unlink(service.JournalPath().c_str()), 0);
  ASSERT_TRUE(service.Start());
  EXPECT_EQ(ModeOf(service.JournalPath()), 0600u);
}

TEST_F(Trelvaned, PublishesItselfAgainWhenItsSocketFileIsGone) {
  // Logging out removes the runtime folder and the registry with it.
  std::filesystem::remove_all(service_.Dir() + "/ioservices");
  bool back = false;
  // Polls up to 50 times at 100 ms intervals, five seconds in all.
  for (int i = 0; i < 50 && !back; ++i) {
    back = ::access(service_.ServicePath().c_str(), F_OK) == 0;
    if (!back) ::usleep(100000);
  }
  ASSERT_TRUE(back) << "the service was not published again";
  EXPECT_TRUE(service_.Query(ZX_OID_VERSION_INFO, 4).answered);
  EXPECT_EQ(ModeOf(service_.Dir() + "/ioservices"), 0700u);
}

// Whether a process of `uid` that reaches the service socket gets an answer to its open.
bool AnsweredFor(uid_t uid, const std::string& path) {
  // The child takes on uid and reports back by exit code: 2 if it cannot switch, 3 if it cannot
  // connect, 1 if no open reply comes, 0 if answered.
  const pid_t child = ::fork();
  if (child == 0) {
    // setgid must come before setuid, because after root is given up the process can no longer
    // change its group; the gid is set to the uid's value.
    if (::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(2);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copying one byte fewer than sun_path holds keeps the zeroed last byte as the terminator.
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) ::_exit(3);
    const wire::OpenRequest open{wire::kOpenMagic, wire::kProtocolVersion, 0};
    wire::OpenReply reply{};
    // _exit in the child skips atexit handlers and the stdio buffers it inherited from the fork,
    // so the test framework's teardown runs only in the parent.
    const bool answered = simtest::WriteAll(fd, &open, sizeof(open)) &&
                          simtest::ReadExactly(fd, &reply, sizeof(reply));
    ::_exit(answered ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 2) << "could not become uid " << uid;
  EXPECT_NE(WEXITSTATUS(status), 3) << "could not reach the socket";
  // Only exit code 0 counts as answered.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(Trelvaned, AnswersOnlyItsOwnUserAndRoot) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  // The folder and socket modes keep other users out; opened up here, the service's own
  // check of the peer is what remains.
  ASSERT_EQ(::chmod(service_.Dir().c_str(), 0755), 0);
  ASSERT_EQ(::chmod((service_.Dir() + "/ioservices").c_str(), 0755), 0);
  ASSERT_EQ(::chmod(service_.ServicePath().c_str(), 0666), 0);
  // The other uid reaches the socket but must get no open answer; root must get one.
  EXPECT_FALSE(AnsweredFor(65534, service_.ServicePath()));
  EXPECT_TRUE(AnsweredFor(0, service_.ServicePath()));
}

}  // namespace
