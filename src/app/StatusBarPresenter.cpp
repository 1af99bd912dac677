// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StatusBarPresenter.h"

#include <QLabel>
#include <QStatusBar>

#include "platform/qt/ConnectionEvents.h"
#include "platform/qt/StatusTexts.h"

namespace status = platform::status;

StatusBarPresenter::StatusBarPresenter(QStatusBar* bar, platform::ConnectionEvents& events,
                                       QObject* parent)
    : QObject(parent), bar_(bar), standing_(new QLabel(bar)) {
  bar_->setObjectName(QStringLiteral("StatusBar"));
  bar_->setAccessibleName(QStringLiteral("StatusBar"));
  standing_->setObjectName(QStringLiteral("StatusText"));
  standing_->setAccessibleName(QStringLiteral("StatusText"));
  // A temporary message hides the normal widgets, so the activity shows over this label.
  bar_->addWidget(standing_, 1);

  connect(&events, &platform::ConnectionEvents::statusMessage, this,
          &StatusBarPresenter::OnStatusMessage);
  connect(&events, &platform::ConnectionEvents::joining, this,
          [this](const QString& ssid) { ShowStanding(status::Joining(ssid)); });
  connect(&events, &platform::ConnectionEvents::joined, this,
          [this](const QString& ssid) { ShowStanding(status::Connected(ssid)); });
  connect(&events, &platform::ConnectionEvents::joinFailed, this,
          [this](const QString& ssid, const QString& reason) {
            ShowStanding(status::CouldNotJoin(ssid, reason));
          });
  connect(&events, &platform::ConnectionEvents::linkLost, this,
          [this](const QString& ssid) { ShowStanding(status::Disconnected(ssid)); });
}

QString StatusBarPresenter::Text() const {
  const QString activity = bar_->currentMessage();
  return activity.isEmpty() ? standing_->text() : activity;
}

void StatusBarPresenter::OnStatusMessage(const QString& text) {
  if (text.isEmpty()) {
    bar_->clearMessage();
  } else if (text == status::Scanning()) {
    bar_->showMessage(text);
    bar_->repaint();  // the scan wait holds the event loop: paint the message now
  } else {
    ShowStanding(text);
  }
}

void StatusBarPresenter::ShowStanding(const QString& text) {
  standing_->setText(text);
}
