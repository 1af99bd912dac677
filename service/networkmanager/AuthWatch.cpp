// SPDX-License-Identifier: GPL-3.0-or-later
#include "networkmanager/AuthWatch.h"

#include <linux/nl80211.h>
#include <netlink/genl/ctrl.h>
#include <netlink/genl/genl.h>
#include <netlink/msg.h>
#include <netlink/netlink.h>

namespace service::networkmanager {
namespace {

constexpr uint8_t kFrameControlAuthentication = 0xB0;  // management frame, subtype 11
constexpr size_t kManagementHeaderSize = 24;
// 24 + 4 = 28. The status fills bytes 28 and 29, so a frame needs at least 30 bytes.
constexpr size_t kStatusOffset = kManagementHeaderSize + 4;  // after algorithm and sequence

// Carries the interface filter into OnEvent and collects the refusals across every message that
// one ReadRefusals call reads.
struct ReadContext {
  int ifindex = 0;
  std::vector<uint16_t> refusals;
};

// Always returns NL_SKIP, so no event stops nl_recvmsgs. Events for other interfaces, or with
// unparsable attributes, leave the refusals unchanged.
int OnEvent(nl_msg* msg, void* arg) {
  auto* context = static_cast<ReadContext*>(arg);
  auto* header = static_cast<genlmsghdr*>(nlmsg_data(nlmsg_hdr(msg)));
  nlattr* table[NL80211_ATTR_MAX + 1] = {};
  if (nla_parse(table, NL80211_ATTR_MAX, genlmsg_attrdata(header, 0), genlmsg_attrlen(header, 0),
                nullptr) != 0) {
    return NL_SKIP;
  }
  nlattr* ifindex = table[NL80211_ATTR_IFINDEX];
  // The length check keeps nla_get_u32 from reading past a short attribute.
  if (ifindex == nullptr || nla_len(ifindex) < 4 ||
      static_cast<int>(nla_get_u32(ifindex)) != context->ifindex) {
    return NL_SKIP;
  }
  std::optional<uint16_t> status;
  // An authenticate event carries the access point's raw answer frame, while a connect event
  // carries the status as its own attribute.
  if (header->cmd == NL80211_CMD_AUTHENTICATE && table[NL80211_ATTR_FRAME] != nullptr) {
    nlattr* frame = table[NL80211_ATTR_FRAME];
    status = AuthenticationStatus(std::span(static_cast<const uint8_t*>(nla_data(frame)),
                                            static_cast<size_t>(nla_len(frame))));
  } else if (header->cmd == NL80211_CMD_CONNECT && table[NL80211_ATTR_STATUS_CODE] != nullptr &&
             nla_len(table[NL80211_ATTR_STATUS_CODE]) >= 2) {
    status = nla_get_u16(table[NL80211_ATTR_STATUS_CODE]);
  }
  // Status 0 is success and is not recorded.
  if (status && *status != 0) context->refusals.push_back(*status);
  return NL_SKIP;
}

}  // namespace

std::optional<uint16_t> AuthenticationStatus(std::span<const uint8_t> frame) {
  if (frame.size() < kStatusOffset + 2 || frame[0] != kFrameControlAuthentication) {
    return std::nullopt;
  }
  // Little-endian: the bytes 0x01 0x00 give 1.
  return static_cast<uint16_t>(frame[kStatusOffset] | frame[kStatusOffset + 1] << 8);
}

AuthWatch::~AuthWatch() {
  if (socket_ != nullptr) nl_socket_free(socket_);
}

// Multicast events answer no request of ours, hence no sequence check. Non-blocking lets
// ReadRefusals stop once the socket is drained. Any failure frees the socket, so Descriptor
// reports -1.
bool AuthWatch::Open() {
  socket_ = nl_socket_alloc();
  if (socket_ == nullptr) return false;
  nl_socket_disable_seq_check(socket_);
  const int group = genl_connect(socket_) == 0
                        ? genl_ctrl_resolve_grp(socket_, "nl80211", NL80211_MULTICAST_GROUP_MLME)
                        : -1;
  if (group < 0 || nl_socket_add_membership(socket_, group) != 0 ||
      nl_socket_set_nonblocking(socket_) != 0) {
    nl_socket_free(socket_);
    socket_ = nullptr;
    return false;
  }
  return true;
}

int AuthWatch::Descriptor() const {
  return socket_ != nullptr ? nl_socket_get_fd(socket_) : -1;
}

std::vector<uint16_t> AuthWatch::ReadRefusals(int ifindex) {
  ReadContext context;
  context.ifindex = ifindex;
  // Without a socket from Open, or without callbacks, there is nothing to read.
  if (socket_ == nullptr) return {};
  nl_cb* callbacks = nl_cb_alloc(NL_CB_DEFAULT);
  if (callbacks == nullptr) return {};
  nl_cb_set(callbacks, NL_CB_VALID, NL_CB_CUSTOM, OnEvent, &context);
  // Non-blocking: every message waiting is read, then the read ends.
  while (nl_recvmsgs(socket_, callbacks) >= 0) {
  }
  nl_cb_put(callbacks);
  return context.refusals;
}

}  // namespace service::networkmanager
