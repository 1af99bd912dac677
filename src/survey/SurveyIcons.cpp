// SPDX-License-Identifier: GPL-3.0-or-later
#include "survey/SurveyIcons.h"

#include <algorithm>

#include <QPainter>
#include <QPixmap>

namespace {

// Width and height in pixels of every survey icon; the four bars and the badge are laid out to fit
// inside it.
constexpr int kIconSize = 16;

}  // namespace

// Integer division truncates toward zero and clamp keeps the result in 0..4: 50 % gives 49 / 20 =
// 2 bars, 100 % gives 4, and 0 % gives -1 / 20 = 0.
int SignalBarCount(int percent) {
  // 0-20 % none, 21-40 % one, 41-60 % two, 61-80 % three, above 80 % four.
  return std::clamp((percent - 1) / 20, 0, kMaxSignalBars);
}

QIcon SignalBarsIcon(int litBars) {
  QPixmap picture(kIconSize, kIconSize);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  const int barWidth = 3;
  for (int bar = 0; bar < kMaxSignalBars; ++bar) {
    const int height = 4 + bar * 3;
    // Bars are 4, 7, 10 and 13 pixels tall, bottom-aligned one pixel above the edge, and start at
    // x = 1, 5, 9 and 13, so the last ends at pixel 15.
    const QRect rect(1 + bar * (barWidth + 1), kIconSize - 1 - height, barWidth, height);
    // Bars below litBars are green and the rest grey, so a count of 0 or less lights none and 4 or
    // more lights all.
    painter.fillRect(rect, bar < litBars ? QColor(0x2c, 0x7b, 0x2c) : QColor(0xc8, 0xc8, 0xc8));
  }
  return QIcon(picture);
}

QIcon CannotJoinBadge() {
  QPixmap picture(kIconSize, kIconSize);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0xc6, 0x28, 0x28));
  // Red disc inset one pixel on each side; the white bar drawn next is 8 pixels wide on rows 7 and
  // 8.
  painter.drawEllipse(QRectF(1, 1, kIconSize - 2, kIconSize - 2));
  painter.setBrush(Qt::white);
  painter.drawRect(QRectF(4, 7, kIconSize - 8, 2));  // a "no entry" sign
  return QIcon(picture);
}
