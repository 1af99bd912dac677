// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitor/SegmentedSeries.h"

#include <QChart>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPen>

SegmentedSeries::SegmentedSeries(QChart* chart, const QString& name, const QColor& color,
                                 QAbstractAxis* xAxis, QAbstractAxis* yAxis)
    : chart_(chart), name_(name), color_(color), xAxis_(xAxis), yAxis_(yAxis) {
  AddSeries();  // the one that carries the legend entry, even before the first sample
}

QLineSeries* SegmentedSeries::AddSeries() {
  auto* series = new QLineSeries;
  series->setName(name_);
  series->setPen(QPen(color_, 2));
  chart_->addSeries(series);
  series->attachAxis(xAxis_);
  series->attachAxis(yAxis_);
  if (!series_.empty()) {
    for (QLegendMarker* marker : chart_->legend()->markers(series)) marker->setVisible(false);
  }
  series_.push_back(series);
  return series;
}

void SegmentedSeries::Show(const std::vector<QList<QPointF>>& segments) {
  while (series_.size() < segments.size()) AddSeries();
  for (std::size_t i = 0; i < series_.size(); ++i) {
    if (i < segments.size()) {
      series_[i]->replace(segments[i]);
    } else if (series_[i]->count() > 0) {
      series_[i]->clear();
    }
  }
}

QList<QPointF> SegmentedSeries::Points() const {
  QList<QPointF> points;
  for (const QLineSeries* series : series_) points += series->points();
  return points;
}
