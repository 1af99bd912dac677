// SPDX-License-Identifier: GPL-3.0-or-later
#include "networkmanager/NmConnection.h"

#include <NetworkManager.h>
#include <cstdio>

namespace service::networkmanager {
namespace {

// The GBytes gets its size from the string rather than from a terminator, so SSID bytes are copied
// whole, including any NUL bytes; the caller drops the reference when done.
GBytes* BytesOf(const std::string& text) {
  return g_bytes_new(text.data(), text.size());
}

// Seventeen characters of upper-case, colon-separated hex plus the terminator fill the 18-byte
// buffer exactly; for example, 02:00:00:00:01:00.
std::string BssidText(const MacAddress& bssid) {
  char text[18];
  std::snprintf(text, sizeof(text), "%02X:%02X:%02X:%02X:%02X:%02X", bssid[0], bssid[1], bssid[2],
                bssid[3], bssid[4], bssid[5]);
  return text;
}

// Every call generates a fresh UUID, so each join adds a new profile named "zvconfig " plus the
// SSID. The profile is bound to the interface, and autoconnect is off, so NetworkManager starts it
// only when it is activated.
NMSetting* GeneralSetting(const ConnectionPlan& plan, const std::string& iface) {
  char* uuid = nm_utils_uuid_generate();
  const std::string id = "zvconfig " + plan.ssid;
  NMSetting* setting = nm_setting_connection_new();
  g_object_set(setting, NM_SETTING_CONNECTION_ID, id.c_str(), NM_SETTING_CONNECTION_UUID, uuid,
               NM_SETTING_CONNECTION_TYPE, NM_SETTING_WIRELESS_SETTING_NAME,
               NM_SETTING_CONNECTION_INTERFACE_NAME, iface.c_str(),
               NM_SETTING_CONNECTION_AUTOCONNECT, FALSE, nullptr);
  g_free(uuid);
  return setting;
}

NMSetting* WirelessSetting(const ConnectionPlan& plan) {
  NMSetting* setting = nm_setting_wireless_new();
  GBytes* ssid = BytesOf(plan.ssid);
  g_object_set(setting, NM_SETTING_WIRELESS_SSID, ssid, NM_SETTING_WIRELESS_MODE,
               plan.adhoc ? NM_SETTING_WIRELESS_MODE_ADHOC : NM_SETTING_WIRELESS_MODE_INFRA,
               NM_SETTING_WIRELESS_HIDDEN, plan.hidden ? TRUE : FALSE, nullptr);
  // The setting keeps its own reference to the SSID bytes, so this reference can go once the
  // property is set.
  g_bytes_unref(ssid);
  // An ad hoc network is pinned to the 2.4 GHz band ("bg") on the plan's channel; an
  // infrastructure join leaves band and channel to NetworkManager.
  if (plan.adhoc) {
    g_object_set(setting, NM_SETTING_WIRELESS_BAND, "bg", NM_SETTING_WIRELESS_CHANNEL,
                 static_cast<guint>(plan.channel), nullptr);
  }
  // When the plan names a BSSID, the connection is locked to that one access point.
  if (plan.bssid) {
    g_object_set(setting, NM_SETTING_WIRELESS_BSSID, BssidText(*plan.bssid).c_str(), nullptr);
  }
  return setting;
}

NMSetting* SecuritySetting(const ConnectionPlan& plan) {
  NMSetting* setting = nm_setting_wireless_security_new();
  auto* security = NM_SETTING_WIRELESS_SECURITY(setting);
  // WEP uses key management "none" and the key type that takes the key as given rather than as a
  // passphrase. Slots with an empty key are skipped, so only the keys the plan carries are set.
  if (plan.security == Security::kWep) {
    g_object_set(setting, NM_SETTING_WIRELESS_SECURITY_KEY_MGMT, "none",
                 NM_SETTING_WIRELESS_SECURITY_AUTH_ALG, plan.wepSharedKey ? "shared" : "open",
                 NM_SETTING_WIRELESS_SECURITY_WEP_KEY_TYPE, NM_WEP_KEY_TYPE_KEY,
                 NM_SETTING_WIRELESS_SECURITY_WEP_TX_KEYIDX, plan.wepTxKeyIndex, nullptr);
    for (guint slot = 0; slot < plan.wepKeysHex.size(); ++slot) {
      if (!plan.wepKeysHex[slot].empty()) {
        nm_setting_wireless_security_set_wep_key(security, slot, plan.wepKeysHex[slot].c_str());
      }
    }
    return setting;
  }
  // For WPA the plan's PSK goes in as hex text; proto and pairwise follow the plan's rsn and ccmp
  // flags.
  g_object_set(setting, NM_SETTING_WIRELESS_SECURITY_KEY_MGMT, "wpa-psk",
               NM_SETTING_WIRELESS_SECURITY_PSK, plan.pskHex.c_str(), nullptr);
  nm_setting_wireless_security_add_proto(security, plan.rsn ? "rsn" : "wpa");
  nm_setting_wireless_security_add_pairwise(security, plan.ccmp ? "ccmp" : "tkip");
  // Networks with AES pairwise keys often keep a TKIP group key for older stations.
  if (plan.ccmp) nm_setting_wireless_security_add_group(security, "ccmp");
  // TKIP is always an allowed group cipher, so the group list is "ccmp, tkip" for CCMP plans and
  // "tkip" alone otherwise.
  nm_setting_wireless_security_add_group(security, "tkip");
  return setting;
}

// The utility joins the network; the address comes the way the desktop's networking gets
// it, by DHCP (an ad hoc network has no server: link-local addresses there).
NMSetting* IpSetting(bool ipv6, bool adhoc) {
  NMSetting* setting = ipv6 ? nm_setting_ip6_config_new() : nm_setting_ip4_config_new();
  const char* method =
      ipv6 ? (adhoc ? NM_SETTING_IP6_CONFIG_METHOD_LINK_LOCAL : NM_SETTING_IP6_CONFIG_METHOD_AUTO)
           : (adhoc ? NM_SETTING_IP4_CONFIG_METHOD_LINK_LOCAL : NM_SETTING_IP4_CONFIG_METHOD_AUTO);
  g_object_set(setting, NM_SETTING_IP_CONFIG_METHOD, method, nullptr);
  return setting;
}

}  // namespace

// A refused plan yields nullptr, and nothing is built or sent.
NMConnection* NewConnection(const ConnectionPlan& plan, const std::string& iface) {
  if (plan.refusal) return nullptr;
  NMConnection* connection = nm_simple_connection_new();
  // nm_connection_add_setting takes over the reference that each helper returns, so none is
  // released here.
  nm_connection_add_setting(connection, GeneralSetting(plan, iface));
  nm_connection_add_setting(connection, WirelessSetting(plan));
  // An open network gets no security setting at all.
  if (plan.security != Security::kOpen) {
    nm_connection_add_setting(connection, SecuritySetting(plan));
  }
  // Both an IPv4 and an IPv6 setting are always added.
  nm_connection_add_setting(connection, IpSetting(false, plan.adhoc));
  nm_connection_add_setting(connection, IpSetting(true, plan.adhoc));
  return connection;
}

}  // namespace service::networkmanager
