// SPDX-License-Identifier: GPL-3.0-or-later
// The scan wait keeps the window painting, shows the busy cursor, and holds timers back
// until it is over.
#include <chrono>

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include "platform/qt/ResponsiveWait.h"
#include "support/EventLoop.h"

namespace {

// Records, at each paint, whether the busy cursor was showing.
class PaintProbe : public QWidget {
 public:
  int paints = 0;
  bool busyWhilePainting = false;

 protected:
  void paintEvent(QPaintEvent*) override {
    ++paints;
    const QCursor* cursor = QGuiApplication::overrideCursor();
    busyWhilePainting = cursor != nullptr && cursor->shape() == Qt::BusyCursor;
  }
};

TEST(ResponsiveWait, PaintsWithTheBusyCursorAndHoldsTimersBack) {
  PaintProbe window;
  window.resize(120, 80);
  window.show();
  zvtest::RunEventLoopFor(100);

  int ticks = 0;
  QTimer timer;
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start();

  const int paintsBefore = window.paints;
  window.update();
  platform::WaitKeepingWindowsPainted(std::chrono::milliseconds(300));
  EXPECT_GT(window.paints, paintsBefore) << "the window painted during the wait";
  EXPECT_TRUE(window.busyWhilePainting);
  EXPECT_EQ(ticks, 0) << "no timer fired during the wait";
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the busy cursor is gone after it";

  zvtest::RunEventLoopFor(100);
  EXPECT_GT(ticks, 0) << "timers run again afterwards";
}

}  // namespace
