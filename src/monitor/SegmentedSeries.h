// SPDX-License-Identifier: GPL-3.0-or-later
// One quantity of a history chart drawn as separate lines for separate stretches of time
// (a gap in the link, a counter reset): a small pool of line series in one chart, reused
// at every redraw, with a single entry in the legend.
#pragma once

#include <vector>

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>

class QAbstractAxis;
class QChart;
class QLineSeries;

class SegmentedSeries {
 public:
  SegmentedSeries(QChart* chart, const QString& name, const QColor& color, QAbstractAxis* xAxis,
                  QAbstractAxis* yAxis);

  // Draws each segment as its own line; series beyond the segments are emptied.
  void Show(const std::vector<QList<QPointF>>& segments);
  // The points the chart holds now, all segments in order (for tests and summaries).
  QList<QPointF> Points() const;

 private:
  QLineSeries* AddSeries();

  QChart* chart_;
  QString name_;
  QColor color_;
  QAbstractAxis* xAxis_;
  QAbstractAxis* yAxis_;
  std::vector<QLineSeries*> series_;  // owned by the chart
};

// Splits the samples of a history ring into segments of chart points: x is the sample's age
// in seconds (negative, `now` is 0), y what `valueOf` reads. Samples older than the history
// window are left out; a sample that starts a segment begins a new line.
template <typename Ring, typename ValueOf>
std::vector<QList<QPointF>> HistorySegments(const Ring& ring, double now, double windowSeconds,
                                            ValueOf valueOf) {
  std::vector<QList<QPointF>> segments;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const auto& sample = ring[i];
    const double age = sample.time - now;
    if (age < -windowSeconds) continue;
    if (segments.empty() || sample.startsSegment) segments.emplace_back();
    segments.back().append(QPointF(age, valueOf(sample)));
  }
  return segments;
}
