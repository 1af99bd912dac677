// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitor/HistoryChartAxes.h"

#include <cmath>

#include <QChart>
#include <QString>
#include <QValueAxis>

#include "monitor/HistoryWindow.h"

QValueAxis* MakeAgeAxis(QChart* chart) {
  auto* axis = new QValueAxis;
  axis->setRange(-kHistoryWindowSeconds, 0);
  axis->setTickCount(11);
  axis->setLabelFormat("%d");
  axis->setTitleText(QObject::tr("seconds ago"));
  chart->addAxis(axis, Qt::AlignBottom);
  return axis;
}

QValueAxis* MakePercentAxis(QChart* chart, Qt::Alignment side, const QString& title) {
  auto* axis = new QValueAxis;
  axis->setRange(0, 100);
  axis->setTickCount(6);
  axis->setLabelFormat("%d");
  axis->setTitleText(title);
  chart->addAxis(axis, side);
  return axis;
}

double RateAxisTop(double largest) {
  if (!(largest > 0)) return 1;  // also for NaN
  // The next of 1, 2, 5 times a power of ten above the largest value plus a tenth.
  const double wanted = largest * 1.1;
  const double power = std::pow(10.0, std::floor(std::log10(wanted)));
  for (double step : {1.0, 2.0, 5.0, 10.0}) {
    if (step * power >= wanted) return step * power;
  }
  return 10 * power;
}
