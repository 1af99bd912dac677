// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's place on the screen: the first size fits the screen's available area,
// and the position and size the user leaves it at are kept in the window's own settings
// (~/.config/zvconfig/zvconfig.ini) for the next start.
#pragma once

#include <QObject>
#include <QRect>
#include <QSize>

class QWidget;

// The size a window that would like `preferred` gets on a screen whose available area is
// `available`, leaving room for the window frame.
QSize FirstWindowSize(QSize preferred, QSize available);

class WindowGeometryKeeper : public QObject {
  Q_OBJECT
 public:
  // Keeps `window`'s geometry: saved whenever the window is closed.
  explicit WindowGeometryKeeper(QWidget* window);

  // Before the window is first shown: the saved geometry, or the first size centred on the
  // window's screen.
  void Restore();
  void Save() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
};
