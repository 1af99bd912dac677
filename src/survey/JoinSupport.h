// SPDX-License-Identifier: GPL-3.0-or-later
// Which networks the utility cannot join, told from a scan entry's information elements
// so that the survey table can say so before the user presses Connect: networks whose only
// key management is 802.1X (WPA or RSN enterprise) or SAE (WPA3-Personal).
#pragma once

#include "survey/ElementWalk.h"

enum class JoinBarrier {
  None,       // the utility can try to join
  Ieee8021X,  // 802.1X key management only
  Sae,        // SAE (WPA3-Personal) key management only
};

JoinBarrier JoinBarrierOf(const EntryElements& entry);
