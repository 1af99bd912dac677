// SPDX-License-Identifier: GPL-3.0-or-later
// NetworkManager as the driver service sees it, through libnm, the client library nmcli and
// the desktop's network applets use: it keeps a client-side cache of NetworkManager's
// objects that D-Bus signals keep current, so reading a device or access point property
// never waits on the bus, and it handles the D-Bus calls and their replies for us.
//
// libnm runs on a thread of its own with its own GMainContext. Its signals (device state,
// access points coming and going, the active access point, WirelessEnabled) refresh a
// snapshot that the service thread reads under a mutex, so every request is answered at
// once, whatever NetworkManager is doing. Actions (a scan, a join, leaving the join,
// the radio switch) are posted to that thread; no request waits for their replies.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Adapter.h"
#include "networkmanager/ApElements.h"
#include "networkmanager/AuthWatch.h"
#include "networkmanager/ConnectionPlan.h"
#include "networkmanager/JoinWatch.h"

typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;
typedef struct _NMClient NMClient;
typedef struct _NMDevice NMDevice;
typedef struct _NMActiveConnection NMActiveConnection;

namespace service::networkmanager {

// The wireless device and its neighbourhood as NetworkManager last reported them.
struct DeviceSnapshot {
  bool nmRunning = false;
  bool managed = false;  // NetworkManager has a Wi-Fi device of the interface's name and manages it
  uint32_t state = 0;    // NMDeviceState
  uint32_t stateReason = 0;
  std::optional<MacAddress> hwAddress;
  std::optional<AccessPointFacts> activeAccessPoint;
  std::vector<AccessPointFacts> accessPoints;
  int64_t lastScan = -1;        // NetworkManager's LastScan (CLOCK_BOOTTIME ms), -1 for none
  uint64_t listGeneration = 0;  // counts changes of accessPoints
  bool wirelessEnabled = true;
  bool wirelessHardwareEnabled = true;
};

class NmClient {
 public:
  explicit NmClient(std::string iface);
  ~NmClient();
  NmClient(const NmClient&) = delete;
  NmClient& operator=(const NmClient&) = delete;

  // Starts the libnm thread and waits for its first view of NetworkManager. False when the
  // system bus cannot be reached; NetworkManager itself may come and go.
  bool Start(std::string* error);
  // Ends the join this service made, then the thread.
  void Stop();

  DeviceSnapshot Snapshot() const;
  JoinResult LastJoin() const;
  // Readable when the snapshot's presence (NetworkManager running, the device managed) may
  // have changed; DrainEvents() empties it.
  int EventDescriptor() const { return eventFd_; }
  void DrainEvents();

  void RequestScan();
  // A join for a plan without refusal; the result follows in LastJoin().
  void Join(const ConnectionPlan& plan);
  // A join refused before NetworkManager was asked.
  void Refuse(JoinFailure reason);
  // Deactivates the connection this service activated, if it is still active; no other.
  // Its end is not a failed join.
  void LeaveOwnJoin();
  void SetWirelessEnabled(bool on);

 private:
  void Run(std::promise<std::string>* ready);
  void Post(std::function<void()> action);
  // On the libnm thread.
  void FollowDevice();
  void Publish();
  void StartJoin(const ConnectionPlan& plan);
  void DeactivateOwn();
  void OnDeviceState(uint32_t newState, uint32_t reason);
  void OnActivated(NMActiveConnection* active, const char* error);
  void Signal();
  void ReadAuthRefusals();

  static void OnClientChanged(void* object, void* property, void* self);
  static void OnDeviceListChanged(NMClient* client, NMDevice* device, void* self);
  static void OnStateChanged(NMDevice* device, unsigned newState, unsigned oldState,
                             unsigned reason, void* self);
  static void OnDeviceChanged(void* object, void* arg, void* self);

  const std::string iface_;
  int eventFd_ = -1;
  std::thread thread_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  std::atomic<bool> running_ = false;

  // Owned by the libnm thread.
  NMClient* client_ = nullptr;
  NMDevice* device_ = nullptr;
  AuthWatch authWatch_;
  NMActiveConnection* own_ = nullptr;  // the join this service activated last
  int activationsInFlight_ = 0;        // joins asked for and not yet answered
  bool leaveWhenActivated_ = false;    // the join was left before it was answered

  mutable std::mutex mutex_;
  DeviceSnapshot snapshot_;
  JoinWatch join_;
};

}  // namespace service::networkmanager
