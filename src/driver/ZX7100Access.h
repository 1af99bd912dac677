// SPDX-License-Identifier: GPL-3.0-or-later
// The program's only way to the adapter. Every request finds the driver's service, opens
// one connection, makes one structure call followed by the method-1 call, and closes
// everything again; no handle survives between requests.
//
// One deadline bounds each whole request. When a timeout latch is attached, a request that
// runs out of time trips it and every later request fails at once until its owner resets
// it. A registry or service that is not trusted (see platform/IOService.h) is "no device";
// the reason goes to the distrust report once, until a trusted service answers again.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/AlertPanel.h"
#include "platform/IOService.h"

class RequestTimeoutLatch;

class ZX7100Access {
 public:
  // Receives a sentence saying why the driver service was not trusted.
  using DistrustReport = std::function<void(const std::string& why)>;

  // `replyTimeout` bounds each request as a whole: connect, open, call and method 1.
  explicit ZX7100Access(platform::AlertPanel& alerts, std::chrono::milliseconds replyTimeout =
                                                          platform::kDefaultServiceReplyTimeout);
  ~ZX7100Access();
  ZX7100Access(const ZX7100Access&) = delete;
  ZX7100Access& operator=(const ZX7100Access&) = delete;

  std::chrono::milliseconds ReplyTimeout() const { return replyTimeout_; }

  // Both may be null/empty (the default): no latch, reasons dropped.
  void SetTimeoutLatch(RequestTimeoutLatch* latch) { timeoutLatch_ = latch; }
  void SetDistrustReport(DistrustReport report) { distrustReport_ = std::move(report); }
  // Told the OID of every set that failed; nothing is told by default.
  using SetFailureReport = std::function<void(uint32_t oid)>;
  void SetSetFailureReport(SetFailureReport report) { setFailureReport_ = std::move(report); }

  // Finds the last registered service of the driver class into currentDevice/dataService.
  bool SearchDevice();
  // Opens a connection to dataService and waits for the service to accept it.
  bool OpenConnectToDevice();
  // Releases every handle that is set.
  void CloseConnectToDevice();

  // Query: on success the buffer holds the answer and *pReturn its length; on failure the
  // buffer and *pReturn are left untouched. `length` is at most 4,096.
  bool OidQueryInformation(uint32_t oid, void* buffer, uint32_t length, uint32_t* pReturn);
  // Set: OID_SET_FLAG is ORed in; sent exactly once whatever `retry` says. *pReturn is the
  // answer capacity offered (0 when null); nothing that comes back is looked at.
  bool OidSetInformation(uint32_t oid, void* buffer, uint32_t length, uint32_t* pReturn,
                         uint32_t retry);

  // Checks the EEPROM (alert and NO on a version error), probes the network types, scans
  // and fetches the scan list.
  bool InitCard();
  // Sets G_bSupportAMode when the adapter lists 5 GHz OFDM among its first four types.
  void CheckPhyMode();
  // Asks for a scan and blocks for 2 seconds while the driver performs it; does not block
  // when the service gave no answer to the request.
  void RescanBssidList();
  // How the 2-second scan wait is spent (`ticks` of the 60 Hz clock); a plain sleep
  // unless the program gives a wait that keeps its window painted.
  using ScanWait = std::function<void(uint32_t ticks)>;
  void SetScanWait(ScanWait wait) { scanWait_ = std::move(wait); }
  // Fetches the whole scan list into a new G_pBssidList. Only well-formed entries are
  // kept (Length from 104 up, inside its block); blocks that no longer fit end the fetch.
  void QueryBssidList();
  // Signal level in dBm to a percentage 0..100.
  uint32_t ConvertRssiToSignalQuality(int32_t rssi) const;

 private:
  // The answer of the open travels with the request's call instead of costing a round trip
  // of its own; a refused open then fails the call.
  bool OpenConnectionForRequest();
  bool Request(uint32_t selector, void* buffer, uint32_t length, uint32_t* pReturn,
               bool keepAnswer);
  // Opens dataService; notes a distrusted peer, a trusted one and a timeout.
  bool Open(platform::OpenReply openReply);
  // True when an earlier request of this piece of work ran out of time.
  bool TimedOutAlready() const;
  // Trips the latch when `result` says the request ran out of time.
  void NoteResult(platform::IOReturn result);
  // Reports `why` unless it is the reason reported last.
  void ReportDistrust(const std::string& why);

  platform::AlertPanel& alerts_;
  std::chrono::milliseconds replyTimeout_;
  ScanWait scanWait_;
  RequestTimeoutLatch* timeoutLatch_ = nullptr;
  DistrustReport distrustReport_;
  SetFailureReport setFailureReport_;
  std::string lastDistrust_;
  // Whether the last request's connection carried whole answers (of any status).
  bool lastRequestAnswered_ = false;

  // Handles of the request in progress; all empty between requests.
  platform::MasterPort masterPort;
  platform::MatchingDictionaryRef devicesMatch;
  platform::IoIterator iter;
  platform::IoService device;
  platform::IoService currentDevice;
  platform::IoService dataService;
  platform::IoConnect dataPort;
};
