// SPDX-License-Identifier: GPL-3.0-or-later
// Which networks the utility cannot join, and what Connect says when asked to join one. The
// survey table's badge and the connect refusal both come from JoinBarrierOf, so a network
// carries the badge exactly when Connect refuses it: networks whose key management is
// 802.1X only (WPA or RSN enterprise, or an RSN suite the adapter does not know) or SAE only
// (WPA3-Personal).
#pragma once

#include <optional>
#include <string>

#include "survey/ElementWalk.h"

enum class JoinBarrier {
  None,       // the utility can try to join
  Ieee8021X,  // 802.1X key management only
  Sae,        // SAE (WPA3-Personal) key management only
};

// The one decision, from the WPA kind the full element walk found.
JoinBarrier JoinBarrierOf(WpaKind kind);
// The same for an entry; runs the full element walk once.
JoinBarrier JoinBarrierOf(const EntryElements& entry);

// The alert with which Connect refuses a network, for the kinds JoinBarrierOf bars.
struct JoinRefusal {
  const char* title;
  const char* message;
};
std::optional<JoinRefusal> JoinRefusalOf(WpaKind kind);

// What a survey row shows of an entry's security: the authentication and encryption texts
// of the full element walk (encryption starting from the Privacy bit) and the badge.
struct SurveyedSecurity {
  std::string authentication;
  std::string encryption;
  JoinBarrier barrier = JoinBarrier::None;
};
SurveyedSecurity SurveyedSecurityOf(const EntryElements& entry, bool privacy);
