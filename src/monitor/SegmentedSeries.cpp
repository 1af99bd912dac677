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
  // Only this first series keeps its legend marker.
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
    // Later series hide their legend markers, so each quantity has one legend entry however many
    // lines it uses.
    for (QLegendMarker* marker : chart_->legend()->markers(series)) marker->setVisible(false);
  }
  series_.push_back(series);
  return series;
}

std::vector<QList<QPointF>> JoinOldestSegments(std::vector<QList<QPointF>> segments,
                                               std::size_t lines) {
  // A limit of 0 means no limit. Example: 10 segments with 8 lines gives a surplus of 2, so
  // segments 1 and 2 are appended to segment 0 and erased, leaving 8.
  if (lines == 0 || segments.size() <= lines) return segments;
  const std::size_t surplus = segments.size() - lines;
  for (std::size_t i = 1; i <= surplus; ++i) segments.front() += segments[i];
  segments.erase(segments.begin() + 1, segments.begin() + 1 + static_cast<std::ptrdiff_t>(surplus));
  return segments;
}

void SegmentedSeries::Show(const std::vector<QList<QPointF>>& allSegments) {
  const std::vector<QList<QPointF>> segments = JoinOldestSegments(allSegments, kMaxSegmentLines);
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
  // Concatenates the series in pool order, which is oldest segment first.
  for (const QLineSeries* series : series_) points += series->points();
  return points;
}
