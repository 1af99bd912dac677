// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitor/TrafficHistoryChart.h"

#include <algorithm>

#include <QChart>
#include <QValueAxis>

#include "monitor/HistoryChartAxes.h"

// Lays out two value axes that share the age axis from MakeAgeAxis: the left frames/s axis holds
// the transmitted and received series, and the right percent axis holds retries and failures.
TrafficHistoryChart::TrafficHistoryChart(QWidget* parent) : QChartView(parent) {
  setObjectName("TrafficHistoryChart");
  setAccessibleName("TrafficHistoryChart");
  auto* chart = new QChart;
  MakeCompact(chart);
  QValueAxis* x = MakeAgeAxis(chart);
  rateAxis_ = new QValueAxis;
  // The axis spans 0 to 1 until the first Show sets its top from the data.
  rateAxis_->setRange(0, 1);
  rateAxis_->setLabelFormat("%g");
  rateAxis_->setTitleText(tr("frames/s"));
  chart->addAxis(rateAxis_, Qt::AlignLeft);
  QValueAxis* share = MakePercentAxis(chart, Qt::AlignRight, tr("%"));
  transmitted_ = std::make_unique<SegmentedSeries>(chart, tr("Transmitted frames/s"),
                                                   QColor(0x1f, 0x77, 0xb4), x, rateAxis_);
  received_ = std::make_unique<SegmentedSeries>(chart, tr("Received frames/s"),
                                                QColor(0x2c, 0xa0, 0x2c), x, rateAxis_);
  retries_ =
      std::make_unique<SegmentedSeries>(chart, tr("Retries %"), QColor(0xff, 0x7f, 0x0e), x, share);
  failures_ = std::make_unique<SegmentedSeries>(chart, tr("Failures %"), QColor(0xd6, 0x27, 0x28),
                                                x, share);
  setChart(chart);  // the view owns the chart from here on
  setRenderHint(QPainter::Antialiasing);
  setMinimumHeight(220);
  setToolTip(
      tr("Frames per second each way and the share of transmissions that needed "
         "retries or failed, over the last 5 minutes; a counter reset starts a new line."));
}

TrafficHistoryChart::~TrafficHistoryChart() = default;

void TrafficHistoryChart::Show(const TrafficHistory& history, double now) {
  const TrafficHistory::Samples& samples = history.samples();
  // Each call turns the ring's samples into line segments that cover only the last
  // kHistoryWindowSeconds before `now`, reading one field of each sample.
  const auto segmentsOf = [&](auto valueOf) {
    return HistorySegments(samples, now, kHistoryWindowSeconds, valueOf);
  };
  const auto tx = segmentsOf([](const TrafficSample& s) { return s.rates.transmittedPerSecond; });
  const auto rx = segmentsOf([](const TrafficSample& s) { return s.rates.receivedPerSecond; });
  // Only the two frames/s series set the left axis top, because the percentages sit on their own
  // axis; with no samples in the window, largest stays 0 and RateAxisTop(0) decides the top.
  double largest = 0;
  for (const auto* segments : {&tx, &rx}) {
    for (const QList<QPointF>& segment : *segments) {
      for (const QPointF& point : segment) largest = std::max(largest, point.y());
    }
  }
  // The axis is rescaled before the new points go in, so both frame series share one scale.
  rateAxis_->setRange(0, RateAxisTop(largest));
  transmitted_->Show(tx);
  received_->Show(rx);
  retries_->Show(segmentsOf([](const TrafficSample& s) { return s.rates.retryPercent; }));
  failures_->Show(segmentsOf([](const TrafficSample& s) { return s.rates.failurePercent; }));
}
