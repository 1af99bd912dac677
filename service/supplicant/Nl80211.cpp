// SPDX-License-Identifier: GPL-3.0-or-later
#include "supplicant/Nl80211.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <linux/nl80211.h>
#include <netlink/genl/ctrl.h>
#include <netlink/genl/genl.h>
#include <netlink/msg.h>
#include <netlink/netlink.h>

namespace service::supplicant {
namespace {

// The adapter's full transmit power in mBm (hundredths of a dBm); TxPowerLimitMbm takes its shares
// below this.
constexpr int32_t kFullPowerMbm = 2000;  // 20 dBm
// The kernel's value for a threshold that is switched off; KernelThreshold answers it for any NDIS
// value at or above the off value.
constexpr uint32_t kThresholdOff = UINT32_MAX;

// Filled in by the callbacks below while Execute keeps receiving; the loop runs for as long as
// `error` stays positive.
struct Outcome {
  int error = 1;  // 1 while waiting, then 0 or a negative errno
};

// The kernel's error message carries 0 for a plain acknowledgement or a negative errno, and ends
// the wait with that value.
int OnError(sockaddr_nl*, nlmsgerr* err, void* arg) {
  static_cast<Outcome*>(arg)->error = err->error;
  return NL_STOP;
}

// The end of a dump, such as the station list, counts as success; returning NL_SKIP leaves the
// rest of the batch to libnl.
int OnFinish(nl_msg*, void* arg) {
  static_cast<Outcome*>(arg)->error = 0;
  return NL_SKIP;
}

// An acknowledgement ends a request that is not a dump with success.
int OnAck(nl_msg*, void* arg) {
  static_cast<Outcome*>(arg)->error = 0;
  return NL_STOP;
}

// The message's top-level attributes, indexed by type; absent ones stay null.
void ParseTopLevel(nl_msg* msg, nlattr** table) {
  // The attributes follow the generic netlink header directly, because nl80211 adds no family
  // header of its own (the 0 arguments).
  auto* header = static_cast<genlmsghdr*>(nlmsg_data(nlmsg_hdr(msg)));
  nla_parse(table, NL80211_ATTR_MAX, genlmsg_attrdata(header, 0), genlmsg_attrlen(header, 0),
            nullptr);
}

// Runs on each valid reply to GET_INTERFACE. The optional stays empty when the MAC is absent or
// not 6 bytes long, and InterfaceMac then passes that empty value on.
int ParseMac(nl_msg* msg, void* context) {
  nlattr* table[NL80211_ATTR_MAX + 1] = {};
  ParseTopLevel(msg, table);
  if (table[NL80211_ATTR_MAC] != nullptr && nla_len(table[NL80211_ATTR_MAC]) == 6) {
    auto* mac = static_cast<std::optional<MacAddress>*>(context);
    MacAddress value{};
    std::memcpy(value.data(), nla_data(table[NL80211_ATTR_MAC]), 6);
    *mac = value;
  }
  return NL_SKIP;
}

// Prefers the 64-bit attribute when the kernel sends it, then the 32-bit one, and 0 when neither
// is there; -1 means that width has no attribute. The length checks keep a short attribute from
// being read past its end.
uint64_t Counter(nlattr** info, int u32Attribute, int u64Attribute) {
  if (u64Attribute >= 0 && info[u64Attribute] != nullptr && nla_len(info[u64Attribute]) >= 8) {
    return nla_get_u64(info[u64Attribute]);
  }
  if (u32Attribute >= 0 && info[u32Attribute] != nullptr && nla_len(info[u32Attribute]) >= 4) {
    return nla_get_u32(info[u32Attribute]);
  }
  return 0;
}

// Runs once for each station in the dump. The counters add up across peers, while signal and
// bitrate keep the highest value seen.
int ParseStation(nl_msg* msg, void* context) {
  nlattr* table[NL80211_ATTR_MAX + 1] = {};
  ParseTopLevel(msg, table);
  if (table[NL80211_ATTR_STA_INFO] == nullptr) return NL_SKIP;
  nlattr* info[NL80211_STA_INFO_MAX + 1] = {};
  if (nla_parse_nested(info, NL80211_STA_INFO_MAX, table[NL80211_ATTR_STA_INFO], nullptr) != 0) {
    return NL_SKIP;
  }
  auto* sum = static_cast<StationCounters*>(context);
  sum->rxBytes += Counter(info, NL80211_STA_INFO_RX_BYTES, NL80211_STA_INFO_RX_BYTES64);
  sum->txBytes += Counter(info, NL80211_STA_INFO_TX_BYTES, NL80211_STA_INFO_TX_BYTES64);
  sum->rxPackets += Counter(info, NL80211_STA_INFO_RX_PACKETS, -1);
  sum->txPackets += Counter(info, NL80211_STA_INFO_TX_PACKETS, -1);
  sum->txRetries += Counter(info, NL80211_STA_INFO_TX_RETRIES, -1);
  sum->txFailed += Counter(info, NL80211_STA_INFO_TX_FAILED, -1);
  sum->beaconLoss += Counter(info, NL80211_STA_INFO_BEACON_LOSS, -1);
  sum->rxDropped += Counter(info, -1, NL80211_STA_INFO_RX_DROP_MISC);
  if (info[NL80211_STA_INFO_SIGNAL] != nullptr && nla_len(info[NL80211_STA_INFO_SIGNAL]) >= 1) {
    // The signal arrives as a u8 that holds a signed dBm value: 0xC4 becomes -60. value_or(dbm)
    // lets the first station set the starting value.
    const int32_t dbm = static_cast<int8_t>(nla_get_u8(info[NL80211_STA_INFO_SIGNAL]));
    sum->signalDbm = std::max(sum->signalDbm.value_or(dbm), dbm);
  }
  if (info[NL80211_STA_INFO_TX_BITRATE] != nullptr) {
    nlattr* rate[NL80211_RATE_INFO_MAX + 1] = {};
    if (nla_parse_nested(rate, NL80211_RATE_INFO_MAX, info[NL80211_STA_INFO_TX_BITRATE], nullptr) ==
        0) {
      uint32_t value = 0;
      // The 32-bit rate comes first because the 16-bit field cannot hold high rates. Both are in
      // 100 kbit/s units.
      if (rate[NL80211_RATE_INFO_BITRATE32] != nullptr) {
        value = nla_get_u32(rate[NL80211_RATE_INFO_BITRATE32]);
      } else if (rate[NL80211_RATE_INFO_BITRATE] != nullptr) {
        value = nla_get_u16(rate[NL80211_RATE_INFO_BITRATE]);
      }
      sum->txBitrate100k = std::max(sum->txBitrate100k, value);
    }
  }
  return NL_SKIP;
}

}  // namespace

int32_t TxPowerLimitMbm(uint32_t percent) {
  // The clamp keeps log10 finite, since 0% would give minus infinity. Example: 50% gives
  // 10·log10(0.5) = -3.0103 dBm, which is -301 mBm, so the limit is 1699 mBm; 1% gives -20 dBm, so
  // 0 mBm.
  percent = std::clamp<uint32_t>(percent, 1, 100);
  const double dbm = 10.0 * std::log10(percent / 100.0);
  return kFullPowerMbm + static_cast<int32_t>(std::lround(dbm * 100.0));
}

Nl80211::~Nl80211() {
  Close();
}

bool Nl80211::Open(std::string* error) {
  // Opening again first drops any earlier socket and family id.
  Close();
  socket_ = nl_socket_alloc();
  if (socket_ == nullptr || genl_connect(socket_) != 0) {
    *error = "cannot open a generic netlink socket";
    Close();
    return false;
  }
  // Every message NewMessage builds carries this numeric family id; a negative value means nl80211
  // is missing.
  family_ = genl_ctrl_resolve(socket_, "nl80211");
  if (family_ < 0) {
    *error = "the kernel has no nl80211";
    Close();
    return false;
  }
  return true;
}

// Returns to the unopened state, and NewMessage then refuses to build a message because socket_ is
// null.
void Nl80211::Close() {
  if (socket_ != nullptr) nl_socket_free(socket_);
  socket_ = nullptr;
  family_ = -1;
}

// Answers nullptr when the socket is closed or building the message fails, and Execute turns that
// into -ENOMEM.
nl_msg* Nl80211::NewMessage(uint8_t command, int flags, int ifindex) {
  if (socket_ == nullptr) return nullptr;
  nl_msg* msg = nlmsg_alloc();
  if (msg == nullptr) return nullptr;
  if (genlmsg_put(msg, NL_AUTO_PORT, NL_AUTO_SEQ, family_, 0, flags, command, 0) == nullptr ||
      nla_put_u32(msg, NL80211_ATTR_IFINDEX, static_cast<uint32_t>(ifindex)) != 0) {
    nlmsg_free(msg);
    return nullptr;
  }
  return msg;
}

// Execute owns `msg`: each path frees it, the null case included, and the callback set is released
// before it returns.
int Nl80211::Execute(nl_msg* msg, int (*parse)(nl_msg*, void*), void* context) {
  if (msg == nullptr) return -ENOMEM;
  nl_cb* callbacks = nl_cb_alloc(NL_CB_DEFAULT);
  if (callbacks == nullptr) {
    nlmsg_free(msg);
    return -ENOMEM;
  }
  Outcome outcome;
  int result = nl_send_auto(socket_, msg);
  nlmsg_free(msg);
  if (result < 0) {
    nl_cb_put(callbacks);
    return -EIO;
  }
  nl_cb_err(callbacks, NL_CB_CUSTOM, OnError, &outcome);
  nl_cb_set(callbacks, NL_CB_FINISH, NL_CB_CUSTOM, OnFinish, &outcome);
  nl_cb_set(callbacks, NL_CB_ACK, NL_CB_CUSTOM, OnAck, &outcome);
  if (parse != nullptr) nl_cb_set(callbacks, NL_CB_VALID, NL_CB_CUSTOM, parse, context);
  // Receives until a callback settles the outcome. A receive error while still waiting ends the
  // request with -EIO.
  while (outcome.error > 0) {
    if (nl_recvmsgs(socket_, callbacks) < 0 && outcome.error > 0) outcome.error = -EIO;
  }
  nl_cb_put(callbacks);
  return outcome.error;
}

std::optional<MacAddress> Nl80211::InterfaceMac(int ifindex) {
  std::optional<MacAddress> mac;
  if (Execute(NewMessage(NL80211_CMD_GET_INTERFACE, 0, ifindex), ParseMac, &mac) != 0) {
    return std::nullopt;
  }
  return mac;
}

std::optional<StationCounters> Nl80211::Stations(int ifindex) {
  StationCounters sum;
  // `sum` starts at zero, so a dump with no stations succeeds with all counters at 0 and no
  // signal.
  if (Execute(NewMessage(NL80211_CMD_GET_STATION, NLM_F_DUMP, ifindex), ParseStation, &sum) != 0) {
    return std::nullopt;
  }
  return sum;
}

// Example: fragmentation (off 2346, even) turns 1001 into 1000 and 3000 into UINT32_MAX; RTS (off
// 2347) keeps 0 as 0.
uint32_t KernelThreshold(uint32_t ndisValue, uint32_t off, bool even) {
  if (ndisValue >= off) return kThresholdOff;
  return even ? ndisValue & ~1u : ndisValue;
}

int Nl80211::SetRtsThreshold(int ifindex, uint32_t bytes) {
  nl_msg* msg = NewMessage(NL80211_CMD_SET_WIPHY, 0, ifindex);
  // When NewMessage fails, msg is null and Execute answers -ENOMEM.
  if (msg != nullptr) nla_put_u32(msg, NL80211_ATTR_WIPHY_RTS_THRESHOLD, bytes);
  return Execute(msg, nullptr, nullptr);
}

int Nl80211::SetFragmentationThreshold(int ifindex, uint32_t bytes) {
  nl_msg* msg = NewMessage(NL80211_CMD_SET_WIPHY, 0, ifindex);
  if (msg != nullptr) nla_put_u32(msg, NL80211_ATTR_WIPHY_FRAG_THRESHOLD, bytes);
  return Execute(msg, nullptr, nullptr);
}

int Nl80211::SetTxPowerLimit(int ifindex, int32_t mbm) {
  nl_msg* msg = NewMessage(NL80211_CMD_SET_WIPHY, 0, ifindex);
  if (msg != nullptr) {
    // NL80211_TX_POWER_LIMITED makes the level a ceiling; the signed mBm value travels in a u32
    // attribute.
    nla_put_u32(msg, NL80211_ATTR_WIPHY_TX_POWER_SETTING, NL80211_TX_POWER_LIMITED);
    nla_put_u32(msg, NL80211_ATTR_WIPHY_TX_POWER_LEVEL, static_cast<uint32_t>(mbm));
  }
  return Execute(msg, nullptr, nullptr);
}

int Nl80211::SetPowerSave(int ifindex, bool on) {
  nl_msg* msg = NewMessage(NL80211_CMD_SET_POWER_SAVE, 0, ifindex);
  if (msg != nullptr) {
    nla_put_u32(msg, NL80211_ATTR_PS_STATE, on ? NL80211_PS_ENABLED : NL80211_PS_DISABLED);
  }
  return Execute(msg, nullptr, nullptr);
}

int Nl80211::SetLegacyRates(int ifindex, const std::vector<uint8_t>& rates) {
  nl_msg* msg = NewMessage(NL80211_CMD_SET_TX_BITRATE_MASK, 0, ifindex);
  if (msg == nullptr) return -ENOMEM;
  // The nesting is TX_RATES, then the 2.4 GHz band, then the LEGACY byte list. A failure here
  // frees the message itself because Execute is never reached.
  nlattr* all = nla_nest_start(msg, NL80211_ATTR_TX_RATES);
  nlattr* band = all != nullptr ? nla_nest_start(msg, NL80211_BAND_2GHZ) : nullptr;
  if (band == nullptr ||
      nla_put(msg, NL80211_TXRATE_LEGACY, static_cast<int>(rates.size()), rates.data()) != 0) {
    nlmsg_free(msg);
    return -ENOMEM;
  }
  // The nests are closed from the innermost outward so that each nest's length covers what it
  // contains.
  nla_nest_end(msg, band);
  nla_nest_end(msg, all);
  return Execute(msg, nullptr, nullptr);
}

}  // namespace service::supplicant
