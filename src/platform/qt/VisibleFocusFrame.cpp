// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/VisibleFocusFrame.h"

#include <QApplication>
#include <QFocusFrame>
#include <QPalette>

namespace platform {

VisibleFocusFrame::VisibleFocusFrame(QObject* parent) : QObject(parent) {
  // Every focus change in the application moves the frame. The initial call frames whichever
  // control already has the focus when this object is built.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { Follow(now); });
  Follow(QApplication::focusWidget());
}

QWidget* VisibleFocusFrame::FramedWidget() const {
  return frame_ ? frame_->widget() : nullptr;
}

void VisibleFocusFrame::Follow(QWidget* focused) {
  // With no focus, or with a whole window focused, the frame is only detached, so FramedWidget
  // then returns null.
  if (focused == nullptr || focused->isWindow()) {
    if (frame_) frame_->setWidget(nullptr);
    return;
  }
  // The frame is made on first need and reused afterwards. If it is deleted, the QPointer turns
  // null and the next focus change builds a new one.
  if (!frame_) {
    frame_ = new QFocusFrame(focused);
    frame_->setObjectName(QStringLiteral("FocusFrame"));
  }
  // The style paints the frame in the window-text colour: make that the highlight.
  QPalette palette = frame_->palette();
  palette.setColor(QPalette::WindowText, focused->palette().color(QPalette::Highlight));
  frame_->setPalette(palette);
  frame_->setWidget(focused);
}

}  // namespace platform
