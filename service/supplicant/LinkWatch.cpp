// SPDX-License-Identifier: GPL-3.0-or-later
#include "supplicant/LinkWatch.h"

#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netlink/netlink.h>
#include <netlink/socket.h>

namespace service::supplicant {
namespace {

// Each message is accepted unparsed; its arrival alone makes the caller look at the interface
// again.
int Ignore(nl_msg*, void*) {
  return NL_OK;
}

}  // namespace

// if_nametoindex gives 0 when no interface has that name.
int InterfaceIndex(const std::string& iface) {
  return static_cast<int>(if_nametoindex(iface.c_str()));
}

LinkWatch::~LinkWatch() {
  if (socket_ != nullptr) nl_socket_free(socket_);
}

bool LinkWatch::Open(std::string* error) {
  socket_ = nl_socket_alloc();
  if (socket_ == nullptr) {
    *error = "cannot allocate a netlink socket";
    return false;
  }
  // Multicast link notifications do not answer any request of ours, so sequence checking is turned
  // off.
  nl_socket_disable_seq_check(socket_);
  nl_socket_modify_cb(socket_, NL_CB_VALID, NL_CB_CUSTOM, Ignore, nullptr);
  // The socket must be non-blocking for Drain to end. On any failure the socket is freed and
  // nulled, so Descriptor returns -1 and the destructor frees nothing.
  if (nl_connect(socket_, NETLINK_ROUTE) != 0 ||
      nl_socket_add_membership(socket_, RTNLGRP_LINK) != 0 ||
      nl_socket_set_nonblocking(socket_) != 0) {
    *error = "cannot watch the network interfaces";
    nl_socket_free(socket_);
    socket_ = nullptr;
    return false;
  }
  return true;
}

int LinkWatch::Descriptor() const {
  return socket_ != nullptr ? nl_socket_get_fd(socket_) : -1;
}

// A LinkWatch that was never opened, or whose Open failed, reads nothing.
void LinkWatch::Drain() {
  if (socket_ == nullptr) return;
  // Non-blocking: stops with NLE_AGAIN once everything is read.
  while (nl_recvmsgs_default(socket_) >= 0) {
  }
}

}  // namespace service::supplicant
