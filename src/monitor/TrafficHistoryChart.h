// SPDX-License-Identifier: GPL-3.0-or-later
// The Statistics page's chart: frames per second each way and the retry and failure share
// of transmissions over the last 5 minutes, a new line after every counter reset.
#pragma once

#include <memory>

#include <QChartView>

#include "monitor/SegmentedSeries.h"
#include "monitor/TrafficHistory.h"

class QValueAxis;

class TrafficHistoryChart : public QChartView {
  Q_OBJECT
 public:
  explicit TrafficHistoryChart(QWidget* parent = nullptr);
  ~TrafficHistoryChart() override;

  // Redraws the chart from `history` as it stands at `now` (same clock as the samples).
  void Show(const TrafficHistory& history, double now);

  QList<QPointF> TransmittedPoints() const { return transmitted_->Points(); }
  QList<QPointF> ReceivedPoints() const { return received_->Points(); }
  QList<QPointF> RetryPoints() const { return retries_->Points(); }
  QList<QPointF> FailurePoints() const { return failures_->Points(); }

 private:
  QValueAxis* rateAxis_ = nullptr;  // owned by the chart
  std::unique_ptr<SegmentedSeries> transmitted_;
  std::unique_ptr<SegmentedSeries> received_;
  std::unique_ptr<SegmentedSeries> retries_;
  std::unique_ptr<SegmentedSeries> failures_;
};
