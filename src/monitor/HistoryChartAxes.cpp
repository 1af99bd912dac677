// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitor/HistoryChartAxes.h"

#include <cmath>

#include <QChart>
#include <QLegend>
#include <QMargins>
#include <QString>
#include <QValueAxis>

#include "monitor/HistoryWindow.h"

QValueAxis* MakeAgeAxis(QChart* chart) {
  auto* axis = new QValueAxis;
  // With the 300-second window the axis runs from -300 on the left to 0, which is now, on the
  // right.
  axis->setRange(-kHistoryWindowSeconds, 0);
  axis->setTickType(QValueAxis::TicksDynamic);
  // Anchoring the ticks at 0 with a 30-second step puts ticks at 0, -30, ... -300, so the labels
  // count back from now.
  axis->setTickAnchor(0);
  axis->setTickInterval(30);
  axis->setLabelFormat("%d s");
  chart->addAxis(axis, Qt::AlignBottom);
  return axis;
}

void MakeCompact(QChart* chart) {
  // Thin margins and square corners leave most of the half-page to the plot.
  chart->setMargins(QMargins(2, 2, 2, 2));
  chart->setBackgroundRoundness(0);
  chart->legend()->setAlignment(Qt::AlignBottom);
}

QValueAxis* MakePercentAxis(QChart* chart, Qt::Alignment side, const QString& title) {
  auto* axis = new QValueAxis;
  axis->setRange(0, 100);
  axis->setTickType(QValueAxis::TicksDynamic);
  axis->setTickAnchor(0);
  // Ticks at 0, 20, 40, 60, 80 and 100.
  axis->setTickInterval(20);
  axis->setLabelFormat("%d");
  axis->setTitleText(title);
  chart->addAxis(axis, side);
  return axis;
}

double RateAxisTop(double largest) {
  // The negated comparison catches zero, negative values and NaN, because every comparison with
  // NaN is false.
  if (!(largest > 0)) return 1;  // also for NaN
  // The next of 1, 2, 5 times a power of ten above the largest value plus a tenth.
  const double wanted = largest * 1.1;
  // Example: largest 42 gives wanted 46.2 and power 10, and the steps try 10, 20 and then 50, so
  // the top is 50. Largest 90 gives wanted 99, and only step 10 reaches it, so the top is 100.
  const double power = std::pow(10.0, std::floor(std::log10(wanted)));
  for (double step : {1.0, 2.0, 5.0, 10.0}) {
    if (step * power >= wanted) return step * power;
  }
  // Returns the same value as the loop's last step.
  return 10 * power;
}
