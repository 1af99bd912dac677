// SPDX-License-Identifier: GPL-3.0-or-later
// How much history the Link Status and Statistics charts keep: the last 5 minutes of the
// pages' 2-second refreshes.
#pragma once

#include <cstddef>

inline constexpr double kHistoryWindowSeconds = 300.0;
inline constexpr double kHistoryRefreshSeconds = 2.0;
inline constexpr std::size_t kHistoryCapacity =
    static_cast<std::size_t>(kHistoryWindowSeconds / kHistoryRefreshSeconds);
