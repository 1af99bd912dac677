// SPDX-License-Identifier: GPL-3.0-or-later
// The status bar as assistive technology meets it: the words it shows are its label's
// accessible text, and every change is announced.
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

#include "app/StatusBarPresenter.h"
#include "platform/qt/ConnectionEvents.h"
#include "platform/qt/StatusTexts.h"

namespace {

namespace status = platform::status;

struct Announcement {
  QObject* object;
  QAccessible::Event type;
};

// A plain function of QAccessible's update-handler form: it records into this list while a
// test runs.
std::vector<Announcement>* recorded = nullptr;

void RecordAnnouncement(QAccessibleEvent* event) {
  if (recorded != nullptr) recorded->push_back({event->object(), event->type()});
}

class StatusBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    recorded = &announcements;
    // Qt passes events to an installed update handler only while a screen reader is
    // active, which a test machine has not; the presenter takes the recorder directly.
    presenter.SetAnnouncer(RecordAnnouncement);
    window.show();
  }
  void TearDown() override { recorded = nullptr; }

  QLabel* Label() { return window.statusBar()->findChild<QLabel*>("StatusText"); }
  QString AccessibleName() {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(Label());
    return face != nullptr ? face->text(QAccessible::Name) : QString("<no interface>");
  }
  int AnnouncementsOfTheLabel() {
    int count = 0;
    for (const Announcement& a : announcements) {
      const bool change = a.type == QAccessible::NameChanged || a.type == QAccessible::ValueChanged;
      if (a.object == Label() && change) ++count;
    }
    return count;
  }

  std::vector<Announcement> announcements;
  QMainWindow window;
  platform::ConnectionEvents events;
  StatusBarPresenter presenter{window.statusBar(), events};
};

TEST_F(StatusBarTest, everyMessageIsTheLabelsAccessibleTextAndIsAnnounced) {
  const struct {
    const char* what;
    std::function<void(platform::ConnectionEvents&)> happen;
    QString shown;
  } steps[] = {
      {"radio off", [](auto& e) { emit e.statusMessage(status::RadioOff()); }, status::RadioOff()},
      {"joining", [](auto& e) { emit e.joining("ZvHome"); }, status::Joining("ZvHome")},
      {"scan starts", [](auto& e) { emit e.statusMessage(status::Scanning()); },
       status::Scanning()},
      {"scan ends", [](auto& e) { emit e.statusMessage(QString()); }, status::Joining("ZvHome")},
      {"joined", [](auto& e) { emit e.joined("ZvHome"); }, status::Connected("ZvHome")},
      {"join failed", [](auto& e) { emit e.joinFailed("ZvCafe", status::OutOfRange()); },
       status::CouldNotJoin("ZvCafe", status::OutOfRange())},
      {"link lost", [](auto& e) { emit e.linkLost("ZvCafe"); }, status::Disconnected("ZvCafe")},
  };
  ASSERT_NE(Label(), nullptr);
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    announcements.clear();
    step.happen(events);
    EXPECT_EQ(presenter.Text().toStdString(), step.shown.toStdString());
    EXPECT_EQ(AccessibleName().toStdString(), step.shown.toStdString());
    EXPECT_TRUE(Label()->isVisible()) << "assistive technology skips hidden labels";
    EXPECT_EQ(AnnouncementsOfTheLabel(), 1);
  }
}

TEST_F(StatusBarTest, anUnchangedMessageIsNotAnnouncedAgain) {
  emit events.statusMessage(status::RadioOff());
  announcements.clear();
  emit events.statusMessage(status::RadioOff());
  EXPECT_EQ(AnnouncementsOfTheLabel(), 0);
  EXPECT_EQ(AccessibleName().toStdString(), status::RadioOff().toStdString());
}

}  // namespace
