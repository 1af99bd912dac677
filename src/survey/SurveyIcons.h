// SPDX-License-Identifier: GPL-3.0-or-later
// The small pictures of the survey table: signal bars beside the signal figure, and the
// badge of a network the utility cannot join. Drawn here, so they need no image files.
#pragma once

#include <QIcon>

inline constexpr int kMaxSignalBars = 4;

// 0 to 4 lit bars for a signal percentage: one per full 20 % above the first 20 %.
int SignalBarCount(int percent);
QIcon SignalBarsIcon(int litBars);
QIcon CannotJoinBadge();
