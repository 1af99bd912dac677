// SPDX-License-Identifier: GPL-3.0-or-later
#include "survey/JoinSupport.h"

#include "driver/DriverRecords.h"
#include "engine/WirelessTables.h"

namespace {

constexpr const char* kWpaEnterpriseAlert = "WPA-Enterprise isn't supported yet!!!";
constexpr const char* kWpa2EnterpriseAlert = "WPA2-Enterprise isn't supported yet!!!";
constexpr const char* kWpa3SaeAlert = "WPA3-SAE isn't supported.";
constexpr const char* kWpa3SaeMessage =
    "This network accepts only WPA3-SAE, which this adapter cannot use. Nothing was sent to "
    "the adapter.";

}  // namespace

// The two enterprise kinds, WPA with 802.1X and WPA2, both map to Ieee8021X, and SAE-only maps to
// Sae. Every pre-shared-key, ad hoc or unprotected kind can be joined. A value outside the listed
// cases falls to the final return and also counts as joinable.
JoinBarrier JoinBarrierOf(WpaKind kind) {
  switch (kind) {
    case WpaKind::Wpa8021X:
    case WpaKind::Wpa2:
      return JoinBarrier::Ieee8021X;
    case WpaKind::Wpa3Sae:
      return JoinBarrier::Sae;
    case WpaKind::None:
    case WpaKind::WpaPsk:
    case WpaKind::WpaNone:
    case WpaKind::Wpa2Psk:
      break;
  }
  return JoinBarrier::None;
}

JoinBarrier JoinBarrierOf(const EntryElements& entry) {
  return JoinBarrierOf(WpaKindOfEntry(entry));
}

// Goes through JoinBarrierOf so the refusal and the survey badge cannot disagree. For Ieee8021X
// the kind picks the WPA or the WPA2 title and the message stays empty. The trailing nullopt is
// reached only by a barrier value outside the three cases.
std::optional<JoinRefusal> JoinRefusalOf(WpaKind kind) {
  switch (JoinBarrierOf(kind)) {
    case JoinBarrier::None:
      return std::nullopt;
    case JoinBarrier::Ieee8021X:
      return JoinRefusal{kind == WpaKind::Wpa8021X ? kWpaEnterpriseAlert : kWpa2EnterpriseAlert,
                         ""};
    case JoinBarrier::Sae:
      return JoinRefusal{kWpa3SaeAlert, kWpa3SaeMessage};
  }
  return std::nullopt;
}

SurveyedSecurity SurveyedSecurityOf(const EntryElements& entry, bool privacy) {
  SurveyedSecurity security{kAuthenticationUnknown, privacy
                                                        ? strAryEncryption[Ndis802_11WEPEnabled]
                                                        : strAryEncryption[Ndis802_11WEPDisabled]};
  // The walk is handed both texts to refine. The unknown authentication and the encryption text
  // taken from the Privacy bit stand wherever it changes nothing.
  WalkElementsFull(entry, security.authentication, security.encryption);
  // The badge follows from the same walk's result: one walk, one set of trace lines.
  security.barrier = JoinBarrierOf(WpaKindFromAuthentication(security.authentication));
  return security;
}
