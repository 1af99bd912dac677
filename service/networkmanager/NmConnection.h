// SPDX-License-Identifier: GPL-3.0-or-later
// A ConnectionPlan as the NMConnection that AddAndActivateConnection2 takes.
#pragma once

#include <string>

#include "networkmanager/ConnectionPlan.h"

typedef struct _NMConnection NMConnection;

namespace service::networkmanager {

// A new connection (the caller owns the reference) bound to `iface`, never started by
// NetworkManager on its own; nullptr for a plan with a refusal.
NMConnection* NewConnection(const ConnectionPlan& plan, const std::string& iface);

}  // namespace service::networkmanager
