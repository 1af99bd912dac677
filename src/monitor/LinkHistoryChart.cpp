// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitor/LinkHistoryChart.h"

#include <QChart>
#include <QScatterSeries>
#include <QValueAxis>

#include "monitor/HistoryChartAxes.h"

namespace {

// Event marks sit just below the top of the percentage axis, above the lines.
constexpr double kEventMarkHeight = 104;

}  // namespace

// The order matters here. The axes must exist before the line series attach to them. setChart must
// run before AddEventSeries, because that method reaches the chart through chart().
LinkHistoryChart::LinkHistoryChart(QWidget* parent) : QChartView(parent) {
  setObjectName("LinkHistoryChart");
  setAccessibleName("LinkHistoryChart");
  auto* chart = new QChart;
  MakeCompact(chart);
  QValueAxis* x = MakeAgeAxis(chart);
  QValueAxis* y = MakePercentAxis(chart, Qt::AlignLeft, tr("%"));
  // Widens the 0 to 100 range that MakePercentAxis set, leaving space above 100 for the event
  // marks drawn at 104.
  y->setRange(0, 112);  // room above 100 % for the event marks
  xAxis_ = x;
  yAxis_ = y;
  // The line series get the chart pointer directly, because the view does not hold the chart until
  // setChart below.
  signal_ = std::make_unique<SegmentedSeries>(chart, tr("Signal strength"),
                                              QColor(0x1f, 0x77, 0xb4), x, y);
  quality_ =
      std::make_unique<SegmentedSeries>(chart, tr("Link quality"), QColor(0x2c, 0xa0, 0x2c), x, y);
  setChart(chart);  // the view owns the chart from here on
  joined_ = AddEventSeries(tr("Joined"), QColor(0x2c, 0xa0, 0x2c));
  lost_ = AddEventSeries(tr("Link lost"), QColor(0xd6, 0x27, 0x28));
  roamed_ = AddEventSeries(tr("Roamed"), QColor(0xff, 0x7f, 0x0e));
  setRenderHint(QPainter::Antialiasing);
  setMinimumHeight(220);
  setToolTip(
      tr("Signal strength and link quality over the last 5 minutes; triangles mark "
         "joining, losing the link and roaming to another access point."));
}

LinkHistoryChart::~LinkHistoryChart() = default;

// Depends on xAxis_, yAxis_ and the view's chart already being set.
QScatterSeries* LinkHistoryChart::AddEventSeries(const QString& name, const QColor& color) {
  auto* series = new QScatterSeries;
  series->setName(name);
  series->setColor(color);
  series->setBorderColor(color);
  series->setMarkerSize(9);
  series->setMarkerShape(QScatterSeries::MarkerShapeTriangle);
  chart()->addSeries(series);
  series->attachAxis(xAxis_);
  series->attachAxis(yAxis_);
  return series;
}

QScatterSeries* LinkHistoryChart::EventSeries(LinkEventKind kind) const {
  switch (kind) {
    case LinkEventKind::Joined:
      return joined_;
    case LinkEventKind::Lost:
      return lost_;
    case LinkEventKind::Roamed:
      return roamed_;
  }
  // Reached only for a value outside the three listed kinds.
  return joined_;
}

void LinkHistoryChart::Show(const LinkHistory& history, double now) {
  // Each quantity is cut into lines wherever a sample starts a segment, so gaps in the link and
  // roams show as breaks.
  signal_->Show(HistorySegments(history.samples(), now, kHistoryWindowSeconds,
                                [](const LinkSample& s) { return double(s.signal); }));
  quality_->Show(HistorySegments(history.samples(), now, kHistoryWindowSeconds,
                                 [](const LinkSample& s) { return double(s.quality); }));

  QList<QPointF> joined, lost, roamed;
  const LinkHistory::Events& events = history.events();
  for (std::size_t i = 0; i < events.size(); ++i) {
    // Events keep the time they were recorded. As now moves on, older ones fall outside the window
    // and are skipped even while they are still in the ring.
    const double age = events[i].time - now;
    if (age < -kHistoryWindowSeconds) continue;
    const QPointF mark(age, kEventMarkHeight);
    switch (events[i].kind) {
      case LinkEventKind::Joined:
        joined.append(mark);
        break;
      case LinkEventKind::Lost:
        lost.append(mark);
        break;
      case LinkEventKind::Roamed:
        roamed.append(mark);
        break;
    }
  }
  // replace drops the previous marks, so each call redraws the events in full from the history.
  joined_->replace(joined);
  lost_->replace(lost);
  roamed_->replace(roamed);
}

// Reads the points back from the scatter series, which gives what the chart shows after the last
// Show.
QList<QPointF> LinkHistoryChart::EventPoints(LinkEventKind kind) const {
  return EventSeries(kind)->points();
}
