// SPDX-License-Identifier: GPL-3.0-or-later
// The axes both history charts share: age in seconds along the bottom, percentages or
// rates up the sides.
#pragma once

#include <Qt>

class QChart;
class QString;
class QValueAxis;

// Bottom axis: seconds before now, from the start of the history window to 0.
QValueAxis* MakeAgeAxis(QChart* chart);
// A side axis from 0 to 100.
QValueAxis* MakePercentAxis(QChart* chart, Qt::Alignment side, const QString& title);
// Compact frame for a chart in the lower half of a page: no title, no rounded background,
// legend along the bottom.
void MakeCompact(QChart* chart);
// A rounded top for a rate axis that shows `largest` with some room (at least 1).
double RateAxisTop(double largest);
