// SPDX-License-Identifier: GPL-3.0-or-later
// A frame drawn around whichever control has the keyboard focus, in the highlight colour,
// so that a keyboard user always sees where the next key goes.
#pragma once

#include <QObject>
#include <QPointer>

class QFocusFrame;
class QWidget;

namespace platform {

class VisibleFocusFrame : public QObject {
  Q_OBJECT
 public:
  explicit VisibleFocusFrame(QObject* parent = nullptr);
  // The control the frame surrounds now (null when none has the focus).
  QWidget* FramedWidget() const;

 private:
  void Follow(QWidget* focused);
  QPointer<QFocusFrame> frame_;  // lives beside the framed control; gone with its window
};

}  // namespace platform
