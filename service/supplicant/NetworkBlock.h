// SPDX-License-Identifier: GPL-3.0-or-later
// The wpa_supplicant network that a join asks for, from the settings the utility has set:
// the SET_NETWORK fields, or the reason the join cannot be made on this stack.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Adapter.h"
#include "Scenario.h"
#include "WpaKey.h"
#include "supplicant/JoinTracker.h"

namespace service::supplicant {

// What a join asks for is the adapter's own vocabulary (Adapter.h).
using service::JoinSettings;
using service::JoinTarget;

struct NetworkBlock {
  // (field, value) in the order they are set; values are already in wpa_supplicant's form.
  std::vector<std::pair<std::string, std::string>> fields;
  std::optional<JoinFailure> refusal;  // set: nothing is sent, the join fails
};

NetworkBlock BuildNetworkBlock(const JoinSettings& settings, const JoinTarget& target);

// Whether a field's value is secret and must never be written to a log.
bool IsSecretField(const std::string& field);

}  // namespace service::supplicant
