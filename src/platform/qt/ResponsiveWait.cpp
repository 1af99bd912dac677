// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/ResponsiveWait.h"

#include <algorithm>
#include <thread>

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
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

// Delivers the paint and layout requests that are waiting, and nothing else.
//
// Why not QCoreApplication::processEvents: every event loop pass, whatever its flags, first
// delivers all posted events, and posted events include queued calls (QTimer::singleShot(0),
// queued connections, and the D-Bus calls QtDBus hands to this thread, among them the tray
// menu's clicks). Any of them may talk to the driver. Paint and layout requests are posted
// events too, but their handlers only draw and place widgets; asking for them by type
// leaves every other posted event queued, in its order, for after the wait. Window-system
// events (the window manager's pings, exposures) are read only by an event loop pass, so
// they wait as well; the scan wait is short enough for that.
void DeliverPaintRequests() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

}  // namespace

void WaitKeepingWindowsPainted(std::chrono::milliseconds duration) {
  using Clock = std::chrono::steady_clock;
  constexpr auto kSlice = std::chrono::milliseconds(15);

  const BusyCursor busy;
  const Clock::time_point deadline = Clock::now() + duration;
  for (Clock::time_point now = Clock::now(); now < deadline; now = Clock::now()) {
    if (QCoreApplication::instance() != nullptr) DeliverPaintRequests();
    std::this_thread::sleep_for(std::min<Clock::duration>(kSlice, deadline - Clock::now()));
  }
}

}  // namespace platform
