// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/ResponsiveWait.h"

#include <algorithm>
#include <thread>

#include <QCoreApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>

namespace platform {

namespace {

// Shows the busy cursor for as long as it lives.
class BusyCursor {
 public:
  BusyCursor() : shown_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
    if (shown_) QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
  }
  ~BusyCursor() {
    if (shown_) QGuiApplication::restoreOverrideCursor();
  }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  bool shown_;
};

}  // namespace

void WaitKeepingWindowsPainted(std::chrono::milliseconds duration) {
  using Clock = std::chrono::steady_clock;
  constexpr auto kSlice = std::chrono::milliseconds(15);
  // Window-system events that are not user input (exposures, resizes) and posted paint
  // requests go through; key and mouse events stay queued, and no timer fires.
  constexpr QEventLoop::ProcessEventsFlags kPaintOnly =
      QEventLoop::ExcludeUserInputEvents | QEventLoop::X11ExcludeTimers;

  const BusyCursor busy;
  const Clock::time_point deadline = Clock::now() + duration;
  for (Clock::time_point now = Clock::now(); now < deadline; now = Clock::now()) {
    if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents(kPaintOnly);
    std::this_thread::sleep_for(std::min<Clock::duration>(kSlice, deadline - Clock::now()));
  }
}

}  // namespace platform
