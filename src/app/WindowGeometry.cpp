// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowGeometry.h"

#include <algorithm>

#include <QEvent>
#include <QScreen>
#include <QWidget>

#include "platform/qt/UiSettings.h"

namespace {

const QString kGeometryKey = QStringLiteral("MainWindow/geometry");
// Title bar and borders that the window manager adds around the window, with room to spare:
// whether the window manager puts the frame or the window itself at the position asked
// for, the whole frame stays on the screen.
constexpr QSize kFrameAllowance(16, 64);

}  // namespace

QSize FirstWindowSize(QSize preferred, QSize available) {
  const QSize room = (available - kFrameAllowance).expandedTo(QSize(1, 1));
  return preferred.boundedTo(room);
}

WindowGeometryKeeper::WindowGeometryKeeper(QWidget* window) : QObject(window), window_(window) {
  window_->installEventFilter(this);
}

void WindowGeometryKeeper::Restore() {
  const QByteArray saved = platform::OpenUiSettings()->value(kGeometryKey).toByteArray();
  // restoreGeometry brings a window saved on a screen that is gone back onto this one.
  if (!saved.isEmpty() && window_->restoreGeometry(saved)) return;

  const QScreen* screen = window_->screen();
  if (screen == nullptr) return;
  const QRect available = screen->availableGeometry();
  const QSize size = FirstWindowSize(window_->size(), available.size());
  window_->resize(size);
  window_->move(available.topLeft() + QPoint((available.width() - size.width()) / 2,
                                             (available.height() - size.height()) / 2));
}

void WindowGeometryKeeper::Save() const {
  auto settings = platform::OpenUiSettings();
  settings->setValue(kGeometryKey, window_->saveGeometry());
  settings->sync();
}

bool WindowGeometryKeeper::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::Close) Save();
  return QObject::eventFilter(watched, event);
}
