// SPDX-License-Identifier: GPL-3.0-or-later
// One quantity of a history chart drawn as separate lines for separate stretches of time
// (a gap in the link, a counter reset): a small pool of line series in one chart, reused
// at every redraw, with a single entry in the legend. The pool never holds more than
// kMaxSegmentLines series, so the chart's memory stays bounded however often the link drops.
#pragma once

#include <cstddef>
#include <vector>

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>

class QAbstractAxis;
class QChart;
class QLineSeries;

// Line series per quantity at most. Each costs a chart item and a hidden legend marker (some
// 15 kB); stretches beyond this share a line (see JoinOldestSegments).
inline constexpr std::size_t kMaxSegmentLines = 8;

// At most `lines` segments: when there are more, the oldest ones become one, joined across
// their gaps, and the newest keep their gaps. No point is lost or reordered.
std::vector<QList<QPointF>> JoinOldestSegments(std::vector<QList<QPointF>> segments,
                                               std::size_t lines);

class SegmentedSeries {
 public:
  SegmentedSeries(QChart* chart, const QString& name, const QColor& color, QAbstractAxis* xAxis,
                  QAbstractAxis* yAxis);

  // Draws each segment as its own line, up to kMaxSegmentLines (the oldest then share the
  // first); series beyond the segments are emptied.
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
