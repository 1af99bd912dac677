// SPDX-License-Identifier: GPL-3.0-or-later
#include "networkmanager/NmProbe.h"

#include <NetworkManager.h>

namespace service::networkmanager {

bool NetworkManagerManages(const std::string& iface) {
  // A context of its own, so that nothing of the probe stays behind on the caller's.
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  bool manages = false;
  if (NMClient* client = nm_client_new(nullptr, nullptr)) {
    NMDevice* device = nm_client_get_nm_running(client)
                           ? nm_client_get_device_by_iface(client, iface.c_str())
                           : nullptr;
    manages = device != nullptr && NM_IS_DEVICE_WIFI(device) && nm_device_get_managed(device);
    g_object_unref(client);
    while (g_main_context_iteration(context, FALSE)) {
    }
  }
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  return manages;
}

}  // namespace service::networkmanager
