// SPDX-License-Identifier: GPL-3.0-or-later
// Watches rtnetlink's link messages so that the backend learns when its interface goes
// away and comes back.
#pragma once

#include <string>

struct nl_sock;

namespace service::supplicant {

class LinkWatch {
 public:
  LinkWatch() = default;
  ~LinkWatch();
  LinkWatch(const LinkWatch&) = delete;
  LinkWatch& operator=(const LinkWatch&) = delete;

  bool Open(std::string* error);
  int Descriptor() const;
  // Reads what arrived; the caller then looks at the interface again.
  void Drain();

 private:
  nl_sock* socket_ = nullptr;
};

// The interface's index, 0 when there is no such interface.
int InterfaceIndex(const std::string& iface);

}  // namespace service::supplicant
