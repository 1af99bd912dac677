// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StatusBarPresenter.h"

#include <QAccessible>
#include <QLabel>
#include <QStatusBar>

#include "platform/qt/ConnectionEvents.h"
#include "platform/qt/StatusTexts.h"

namespace status = platform::status;

// The label is added with stretch 1, so it takes the bar's spare width. Each connection has this
// presenter as its context, so no slot runs after the presenter is destroyed.
StatusBarPresenter::StatusBarPresenter(QStatusBar* bar, platform::ConnectionEvents& events,
                                       QObject* parent)
    : QObject(parent), bar_(bar), label_(new QLabel(bar)) {
  bar_->setObjectName(QStringLiteral("StatusBar"));
  bar_->setAccessibleName(QStringLiteral("StatusBar"));
  label_->setObjectName(QStringLiteral("StatusText"));
  // No fixed accessible name: the label's name is its text, the message itself.
  label_->setAccessibleDescription(QStringLiteral("Status"));
  bar_->addWidget(label_, 1);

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
  return label_->text();
}

// An empty message ends the activity and brings back the standing sentence. The scanning text
// becomes the activity. Any other text replaces the standing sentence, which stays hidden while an
// activity shows.
void StatusBarPresenter::OnStatusMessage(const QString& text) {
  if (text.isEmpty()) {
    activity_.clear();
    ShowCurrent();
  } else if (text == status::Scanning()) {
    activity_ = text;
    ShowCurrent();
    label_->repaint();  // the scan wait holds the event loop: paint the message now
  } else {
    ShowStanding(text);
  }
}

void StatusBarPresenter::ShowStanding(const QString& text) {
  standing_ = text;
  ShowCurrent();
}

// Equal text returns early, so the same message arriving twice sends no second accessibility
// event.
void StatusBarPresenter::ShowCurrent() {
  const QString& text = activity_.isEmpty() ? standing_ : activity_;
  if (text == label_->text()) return;
  label_->setText(text);
  // The event is sent after setText and names the label, so a screen reader reads the new words as
  // the label's name.
  QAccessibleEvent changed(label_, QAccessible::NameChanged);
  announce_(&changed);
}
