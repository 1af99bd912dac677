// SPDX-License-Identifier: GPL-3.0-or-later
// The Link Status page's chart: signal strength and link quality over the last 5 minutes,
// with marks where the link came up, went down or moved to another access point.
#pragma once

#include <memory>

#include <QChartView>

#include "monitor/LinkHistory.h"
#include "monitor/SegmentedSeries.h"

class QScatterSeries;

class LinkHistoryChart : public QChartView {
  Q_OBJECT
 public:
  explicit LinkHistoryChart(QWidget* parent = nullptr);
  ~LinkHistoryChart() override;

  // Redraws the chart from `history` as it stands at `now` (same clock as the samples).
  void Show(const LinkHistory& history, double now);

  QList<QPointF> SignalPoints() const { return signal_->Points(); }
  QList<QPointF> QualityPoints() const { return quality_->Points(); }
  // The marks of one kind of event, at their ages in seconds.
  QList<QPointF> EventPoints(LinkEventKind kind) const;

 private:
  QScatterSeries* AddEventSeries(const QString& name, const QColor& color);
  QScatterSeries* EventSeries(LinkEventKind kind) const;

  std::unique_ptr<SegmentedSeries> signal_;
  std::unique_ptr<SegmentedSeries> quality_;
  QScatterSeries* joined_ = nullptr;  // the event series are owned by the chart
  QScatterSeries* lost_ = nullptr;
  QScatterSeries* roamed_ = nullptr;
  QAbstractAxis* xAxis_ = nullptr;
  QAbstractAxis* yAxis_ = nullptr;
};
