// SPDX-License-Identifier: GPL-3.0-or-later
#include "networkmanager/NmClient.h"

#include <NetworkManager.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include <glib-unix.h>
#include <net/if.h>
#include <sys/eventfd.h>

#include "networkmanager/NmConnection.h"

namespace service::networkmanager {
namespace {

// Access point properties such as the strength change without a signal of the device;
// they are read again this often.
constexpr unsigned kRefreshMilliseconds = 1000;
// How long Stop() lets the deactivation of the service's own join take.
constexpr unsigned kStopGraceMilliseconds = 2000;

// Accepts exactly six colon-separated groups of at most two hex digits each. The trailing %c makes
// sscanf return 7 when anything follows, so "00:11:22:33:44:55" parses but "00:11:22:33:44:55x" is
// rejected. A null text gives nullopt.
std::optional<MacAddress> ParseHardwareAddress(const char* text) {
  if (text == nullptr) return std::nullopt;
  MacAddress mac{};
  unsigned bytes[6];
  char tail = 0;
  if (std::sscanf(text, "%2x:%2x:%2x:%2x:%2x:%2x%c", &bytes[0], &bytes[1], &bytes[2], &bytes[3],
                  &bytes[4], &bytes[5], &tail) != 6) {
    return std::nullopt;
  }
  for (size_t i = 0; i < mac.size(); ++i) mac[i] = static_cast<uint8_t>(bytes[i]);
  return mac;
}

// Returns nullopt for a null access point or one whose BSSID does not parse. Such an access point
// is therefore left out of both the scan list and the active access point. The SSID is cut to 32
// bytes, and an access point without an SSID keeps an empty one.
std::optional<AccessPointFacts> FactsOf(NMAccessPoint* ap) {
  if (ap == nullptr) return std::nullopt;
  auto bssid = ParseHardwareAddress(nm_access_point_get_bssid(ap));
  if (!bssid) return std::nullopt;
  AccessPointFacts facts;
  facts.bssid = *bssid;
  if (GBytes* ssid = nm_access_point_get_ssid(ap)) {
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(ssid, &size));
    if (data != nullptr) facts.ssid.assign(data, std::min<gsize>(size, 32));
  }
  facts.frequencyMhz = nm_access_point_get_frequency(ap);
  facts.strength = nm_access_point_get_strength(ap);
  facts.adhoc = nm_access_point_get_mode(ap) == NM_802_11_MODE_ADHOC;
  facts.flags = nm_access_point_get_flags(ap);
  facts.wpaFlags = nm_access_point_get_wpa_flags(ap);
  facts.rsnFlags = nm_access_point_get_rsn_flags(ap);
  facts.maxBitrateKbps = nm_access_point_get_max_bitrate(ap);
  return facts;
}

// An action NetworkManager refused, to standard error; the error is freed.
void Complain(const char* action, GError* failure) {
  std::fprintf(stderr, "trelvaned: NetworkManager refused %s: %s\n", action,
               failure != nullptr ? failure->message : "no reason given");
  g_clear_error(&failure);
}

// The same access points, by BSSID, in the same order.
bool SameNetworks(const std::vector<AccessPointFacts>& a, const std::vector<AccessPointFacts>& b) {
  // The four-iterator std::equal also compares lengths, so lists of different sizes always differ.
  // Only BSSID and SSID are compared: a change in strength or frequency alone leaves two lists
  // equal.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const AccessPointFacts& x, const AccessPointFacts& y) {
                      return x.bssid == y.bssid && x.ssid == y.ssid;
                    });
}

// Presence here is the same test NmAdapter::Present applies. Publish compares it across snapshots
// to decide whether to wake the service.
bool Present(const DeviceSnapshot& snapshot) {
  return snapshot.nmRunning && snapshot.managed;
}

}  // namespace

// The eventfd is non-blocking, so DrainEvents can read until it is empty. If creation fails,
// eventFd_ is -1 and Start reports the errno.
NmClient::NmClient(std::string iface)
    : iface_(std::move(iface)), eventFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

// Stop joins the loop thread before the context is released. The context is kept until here
// because Post may still be called with it after the loop has ended.
NmClient::~NmClient() {
  Stop();
  if (context_ != nullptr) g_main_context_unref(context_);
  if (eventFd_ >= 0) ::close(eventFd_);
}

// Blocks until Run reports through the promise: an empty string means libnm is ready, anything
// else is the error. The promise lives on this stack, which is sound because Run touches it only
// before its loop starts. On failure the thread is joined and running_ stays false, so a later
// Stop does nothing.
bool NmClient::Start(std::string* error) {
  if (eventFd_ < 0) {
    *error = std::string("eventfd: ") + std::strerror(errno);
    return false;
  }
  std::promise<std::string> ready;
  std::future<std::string> outcome = ready.get_future();
  thread_ = std::thread([this, &ready] { Run(&ready); });
  const std::string why = outcome.get();
  if (!why.empty()) {
    thread_.join();
    *error = "NetworkManager: " + why;
    return false;
  }
  running_ = true;
  return true;
}

// exchange(false) makes a second Stop return at once. Quitting is posted to the loop thread after
// DeactivateOwn, so the deactivation request is sent first. The quit timer waits 2000 ms only when
// a join of this service existed, otherwise 0 ms.
void NmClient::Stop() {
  if (!running_.exchange(false)) return;
  Post([this] {
    const bool leaving = own_ != nullptr;
    DeactivateOwn();
    // The deactivation's reply needs the loop a little longer.
    GSource* quit = g_timeout_source_new(leaving ? kStopGraceMilliseconds : 0);
    g_source_set_callback(
        quit,
        [](gpointer loop) -> gboolean {
          g_main_loop_quit(static_cast<GMainLoop*>(loop));
          return G_SOURCE_REMOVE;
        },
        loop_, nullptr);
    g_source_attach(quit, context_);
    g_source_unref(quit);
  });
  thread_.join();
}

// The loop thread: all libnm objects are created, used and released on this thread's own context,
// pushed as thread default so libnm attaches its sources there.
void NmClient::Run(std::promise<std::string>* ready) {
  context_ = g_main_context_new();
  g_main_context_push_thread_default(context_);
  GError* failure = nullptr;
  client_ = nm_client_new(nullptr, &failure);
  if (client_ == nullptr) {
    ready->set_value(failure != nullptr ? failure->message : "no client");
    g_clear_error(&failure);
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
    context_ = nullptr;
    return;
  }
  loop_ = g_main_loop_new(context_, FALSE);
  // A change in whether NetworkManager runs or in either wireless switch may change which device
  // is followed, so these changes all go through FollowDevice.
  for (const char* property :
       {"notify::" NM_CLIENT_NM_RUNNING, "notify::" NM_CLIENT_WIRELESS_ENABLED,
        "notify::" NM_CLIENT_WIRELESS_HARDWARE_ENABLED}) {
    g_signal_connect(client_, property, G_CALLBACK(OnClientChanged), this);
  }
  g_signal_connect(client_, NM_CLIENT_DEVICE_ADDED, G_CALLBACK(OnDeviceListChanged), this);
  g_signal_connect(client_, NM_CLIENT_DEVICE_REMOVED, G_CALLBACK(OnDeviceListChanged), this);
  // The refresh timer republishes every second because access point properties change without a
  // device signal. It stays attached until the loop ends.
  GSource* refresh = g_timeout_source_new(kRefreshMilliseconds);
  g_source_set_callback(
      refresh,
      [](gpointer self) -> gboolean {
        static_cast<NmClient*>(self)->Publish();
        return G_SOURCE_CONTINUE;
      },
      this, nullptr);
  g_source_attach(refresh, context_);
  GSource* auth = nullptr;
  // Without the nl80211 watch no refused authentication is ever reported, so FailedJoin falls back
  // to the device's StateReason alone.
  if (authWatch_.Open()) {
    auth = g_unix_fd_source_new(authWatch_.Descriptor(), G_IO_IN);
    g_source_set_callback(auth, G_SOURCE_FUNC(+[](gint, GIOCondition, gpointer self) -> gboolean {
                            static_cast<NmClient*>(self)->ReadAuthRefusals();
                            return G_SOURCE_CONTINUE;
                          }),
                          this, nullptr);
    g_source_attach(auth, context_);
  } else {
    std::fprintf(stderr,
                 "trelvaned: no nl80211 events; a refused authentication reads as a wrong key\n");
  }
  // The device is found and published before Start is released, so Start's first Snapshot already
  // sees it.
  FollowDevice();
  ready->set_value("");

  g_main_loop_run(loop_);

  g_source_destroy(refresh);
  g_source_unref(refresh);
  if (auth != nullptr) {
    g_source_destroy(auth);
    g_source_unref(auth);
  }
  if (device_ != nullptr) {
    g_signal_handlers_disconnect_by_data(device_, this);
    g_object_unref(device_);
    device_ = nullptr;
  }
  g_clear_object(&own_);
  g_signal_handlers_disconnect_by_data(client_, this);
  g_clear_object(&client_);
  // Let libnm finish its own clean-up on this context.
  while (g_main_context_iteration(context_, FALSE)) {
  }
  g_main_loop_unref(loop_);
  loop_ = nullptr;
  // The context itself lives as long as this object: Post() may still name it.
  g_main_context_pop_thread_default(context_);
}

// Runs the action on the loop thread. When called from that thread itself,
// g_main_context_invoke_full runs it directly. The function is moved to the heap and deleted by
// the destroy notify after it has run. With no context (Start failed), the action is dropped.
void NmClient::Post(std::function<void()> action) {
  if (context_ == nullptr) return;
  auto* heap = new std::function<void()>(std::move(action));
  g_main_context_invoke_full(
      context_, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// The signal trampolines only forward to member functions, with the NmClient passed as user data.
void NmClient::OnClientChanged(void*, void*, void* self) {
  static_cast<NmClient*>(self)->FollowDevice();
}

void NmClient::OnDeviceListChanged(NMClient*, NMDevice*, void* self) {
  static_cast<NmClient*>(self)->FollowDevice();
}

void NmClient::OnDeviceChanged(void*, void*, void* self) {
  static_cast<NmClient*>(self)->Publish();
}

void NmClient::OnStateChanged(NMDevice*, unsigned newState, unsigned, unsigned reason, void* self) {
  static_cast<NmClient*>(self)->OnDeviceState(newState, reason);
}

// Follows the named interface only while NetworkManager runs and only if it is a Wi-Fi device. On
// a change, the old device's handlers are disconnected and its reference dropped before the new
// one is referenced and connected. Publish runs in every case, so switch changes reach the
// snapshot.
void NmClient::FollowDevice() {
  NMDevice* found = nm_client_get_nm_running(client_)
                        ? nm_client_get_device_by_iface(client_, iface_.c_str())
                        : nullptr;
  if (found != nullptr && !NM_IS_DEVICE_WIFI(found)) found = nullptr;
  if (found != device_) {
    if (device_ != nullptr) {
      g_signal_handlers_disconnect_by_data(device_, this);
      g_object_unref(device_);
    }
    device_ = found != nullptr ? NM_DEVICE(g_object_ref(found)) : nullptr;
    if (device_ != nullptr) {
      g_signal_connect(device_, "state-changed", G_CALLBACK(OnStateChanged), this);
      for (const char* signal :
           {"notify::" NM_DEVICE_WIFI_ACTIVE_ACCESS_POINT, "notify::" NM_DEVICE_WIFI_LAST_SCAN,
            "notify::" NM_DEVICE_MANAGED, "notify::" NM_DEVICE_HW_ADDRESS}) {
        g_signal_connect(device_, signal, G_CALLBACK(OnDeviceChanged), this);
      }
      g_signal_connect(device_, "access-point-added", G_CALLBACK(OnDeviceChanged), this);
      g_signal_connect(device_, "access-point-removed", G_CALLBACK(OnDeviceChanged), this);
    }
  }
  Publish();
}

// The snapshot is built outside the lock from libnm state, which only this thread touches, and
// then swapped in under the lock. listGeneration rises only when lastScan or the BSSID/SSID list
// changes. For example, strengths moving from 60 to 70 between scans keep the old list and
// generation, so NmAdapter does not rebuild its networks.
void NmClient::Publish() {
  DeviceSnapshot next;
  next.nmRunning = nm_client_get_nm_running(client_);
  next.wirelessEnabled = nm_client_wireless_get_enabled(client_);
  next.wirelessHardwareEnabled = nm_client_wireless_hardware_get_enabled(client_);
  if (device_ != nullptr) {
    auto* wifi = NM_DEVICE_WIFI(device_);
    next.managed = nm_device_get_managed(device_);
    next.state = nm_device_get_state(device_);
    next.stateReason = nm_device_get_state_reason(device_);
    next.hwAddress = ParseHardwareAddress(nm_device_get_hw_address(device_));
    next.activeAccessPoint = FactsOf(nm_device_wifi_get_active_access_point(wifi));
    next.lastScan = nm_device_wifi_get_last_scan(wifi);
    const GPtrArray* aps = nm_device_wifi_get_access_points(wifi);
    for (guint i = 0; aps != nullptr && i < aps->len; ++i) {
      if (auto facts = FactsOf(static_cast<NMAccessPoint*>(g_ptr_array_index(aps, i)))) {
        next.accessPoints.push_back(std::move(*facts));
      }
    }
  }
  bool presenceChanged = false;
  {
    std::lock_guard lock(mutex_);
    // The list changes as an adapter's does: with a scan's results, or when networks come or
    // go; a strength that moved in between waits for the next scan.
    if (next.lastScan == snapshot_.lastScan &&
        SameNetworks(next.accessPoints, snapshot_.accessPoints)) {
      // The old list is kept whole, old strengths included, so the readings match the generation
      // the adapter already holds.
      next.accessPoints = std::move(snapshot_.accessPoints);
      next.listGeneration = snapshot_.listGeneration;
    } else {
      next.listGeneration = snapshot_.listGeneration + 1;
    }
    presenceChanged = Present(next) != Present(snapshot_);
    snapshot_ = std::move(next);
  }
  // Only a change in presence wakes the service thread, and the write happens outside the lock.
  // Other changes are picked up at the next request's Snapshot.
  if (presenceChanged) Signal();
}

// if_nametoindex gives 0 when the interface is gone. Each reported status reaches the watch under
// the lock that LastJoin reads with.
void NmClient::ReadAuthRefusals() {
  const int ifindex = static_cast<int>(::if_nametoindex(iface_.c_str()));
  const std::vector<uint16_t> refusals = authWatch_.ReadRefusals(ifindex);
  std::lock_guard lock(mutex_);
  for (uint16_t status : refusals) join_.AuthenticationRefused(status);
}

// Adds 1 to the eventfd counter. The result is ignored: on a full counter the wake-up is already
// pending.
void NmClient::Signal() {
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t written = ::write(eventFd_, &one, sizeof(one));
}

// Reads until the non-blocking read fails, which resets the counter to zero.
void NmClient::DrainEvents() {
  uint64_t count = 0;
  while (::read(eventFd_, &count, sizeof(count)) > 0) {
  }
}

DeviceSnapshot NmClient::Snapshot() const {
  std::lock_guard lock(mutex_);
  return snapshot_;
}

JoinResult NmClient::LastJoin() const {
  std::lock_guard lock(mutex_);
  return join_.Result();
}

// The join watch sees the state before Publish, so a result and its snapshot move together.
void NmClient::OnDeviceState(uint32_t newState, uint32_t reason) {
  {
    std::lock_guard lock(mutex_);
    join_.DeviceStateChanged(newState, reason);
  }
  Publish();
}

void NmClient::RequestScan() {
  Post([this] {
    if (device_ == nullptr) return;
    nm_device_wifi_request_scan_async(
        NM_DEVICE_WIFI(device_), nullptr,
        [](GObject* source, GAsyncResult* result, gpointer) {
          GError* failure = nullptr;
          if (!nm_device_wifi_request_scan_finish(NM_DEVICE_WIFI(source), result, &failure)) {
            Complain("the scan", failure);
          }
        },
        nullptr);
  });
}

// Marked as started on the caller's thread, so LastJoin reads kJoining at once. The plan is copied
// into the action because the caller's copy may be gone when the loop runs it.
void NmClient::Join(const ConnectionPlan& plan) {
  {
    std::lock_guard lock(mutex_);
    join_.Started(plan.Keyed());
  }
  Post([this, plan] { StartJoin(plan); });
}

// Records the refusal before leaving, so Left does not overwrite it: Left keeps the last result.
void NmClient::Refuse(JoinFailure reason) {
  {
    std::lock_guard lock(mutex_);
    join_.Refused(reason);
  }
  // The old link goes, as it would on the adapter.
  LeaveOwnJoin();
}

// Runs on the loop thread. A missing device reads as a refused request through OnActivated.
// activationsInFlight_ counts add-and-activate calls still awaiting their answer.
void NmClient::StartJoin(const ConnectionPlan& plan) {
  leaveWhenActivated_ = false;
  if (device_ == nullptr) {
    OnActivated(nullptr, "the device is gone");
    return;
  }
  NMConnection* connection = NewConnection(plan, iface_);
  ++activationsInFlight_;
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  // Never saved: the user's own NetworkManager connections are not created, changed or
  // removed, and NetworkManager forgets this one when it is deactivated.
  g_variant_builder_add(&options, "{sv}", "persist", g_variant_new_string("volatile"));
  // Ended by NetworkManager when this service leaves the bus, as the adapter's link ends
  // with its driver.
  g_variant_builder_add(&options, "{sv}", "bind-activation", g_variant_new_string("dbus-client"));
  nm_client_add_and_activate_connection2(
      client_, connection, device_, nullptr, g_variant_builder_end(&options), nullptr,
      [](GObject* source, GAsyncResult* result, gpointer self) {
        GError* failure = nullptr;
        NMActiveConnection* active = nm_client_add_and_activate_connection2_finish(
            NM_CLIENT(source), result, nullptr, &failure);
        static_cast<NmClient*>(self)->OnActivated(active,
                                                  failure != nullptr ? failure->message : nullptr);
        g_clear_error(&failure);
      },
      this);
  g_object_unref(connection);
}

// Every answer, success or failure, lowers the in-flight count, which never goes below zero. A
// failed request marks the join refused with an unknown reason. A success replaces the reference
// to any earlier activation.
void NmClient::OnActivated(NMActiveConnection* active, const char* error) {
  if (activationsInFlight_ > 0) --activationsInFlight_;
  if (active == nullptr) {
    std::fprintf(stderr, "trelvaned: NetworkManager refused the join: %s\n",
                 error != nullptr ? error : "no reason given");
    std::lock_guard lock(mutex_);
    join_.Refused(JoinFailure::kUnknown);
    return;
  }
  g_clear_object(&own_);
  own_ = active;  // the finish call handed us its reference
  // Left before NetworkManager answered: leave it now.
  if (leaveWhenActivated_ && activationsInFlight_ == 0) DeactivateOwn();
}

// The watch is told at once, so the link's end is not read as a network failure. The deactivation
// itself is posted to the loop thread.
void NmClient::LeaveOwnJoin() {
  {
    std::lock_guard lock(mutex_);
    join_.Left();
  }
  Post([this] { DeactivateOwn(); });
}

// Sets leaveWhenActivated_ whenever activations are pending, so a leave asked for during a join
// takes effect when its answer comes. own_ is cleared whether or not a deactivation was sent.
void NmClient::DeactivateOwn() {
  leaveWhenActivated_ = activationsInFlight_ > 0;
  if (own_ == nullptr) return;
  // Only while NetworkManager still lists it: a connection that ended is gone, and its path
  // may by now name someone else's.
  const GPtrArray* actives = nm_client_get_active_connections(client_);
  bool listed = false;
  for (guint i = 0; actives != nullptr && i < actives->len; ++i) {
    // Compared by object pointer against libnm's current list of active connections.
    listed |= g_ptr_array_index(actives, i) == own_;
  }
  if (listed) {
    nm_client_deactivate_connection_async(
        client_, own_, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer) {
          GError* failure = nullptr;
          if (!nm_client_deactivate_connection_finish(NM_CLIENT(source), result, &failure)) {
            Complain("leaving the join", failure);
          }
        },
        nullptr);
  }
  g_clear_object(&own_);
}

// Switching off marks the join as left, so the drop of the link that follows keeps the last
// result. Switching on leaves the watch alone. The property is set asynchronously on the loop
// thread, and a refusal is only logged.
void NmClient::SetWirelessEnabled(bool on) {
  if (!on) {
    std::lock_guard lock(mutex_);
    join_.Left();
  }
  Post([this, on] {
    nm_client_dbus_set_property(
        client_, NM_DBUS_PATH, NM_DBUS_INTERFACE, "WirelessEnabled", g_variant_new_boolean(on), -1,
        nullptr,
        [](GObject* source, GAsyncResult* result, gpointer) {
          GError* failure = nullptr;
          if (!nm_client_dbus_set_property_finish(NM_CLIENT(source), result, &failure)) {
            Complain("switching the radio", failure);
          }
        },
        nullptr);
  });
}

}  // namespace service::networkmanager
