// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/KeyboardShortcuts.h"

#include <map>
#include <utility>

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMainWindow>
#include <QShortcut>
#include <QTabWidget>

#include "pages/AppContext.h"
#include "profiles/ProfilePageController.h"
#include "survey/SiteSurveyPageController.h"

namespace {

// Runs an action when a key without modifiers (Keypad aside) reaches a table, instead of
// the table's own use of it.
class RowKeys : public QObject {
 public:
  // The filter is parented to the view, so it is deleted with the table. The map is keyed by
  // Qt::Key values.
  RowKeys(QAbstractItemView* view, std::map<int, std::function<void()>> actions)
      : QObject(view), actions_(std::move(actions)) {
    view->installEventFilter(this);
  }

 protected:
  // Only key presses are handled here; other events go to the base filter. Any modifier other than
  // Keypad passes the key on unhandled, so Ctrl+Enter keeps the table's own behaviour. Returning
  // true after the action keeps the table from also acting on the key.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    const auto action = actions_.find(key->key());
    if (action == actions_.end()) return false;
    action->second();
    return true;
  }

 private:
  std::map<int, std::function<void()>> actions_;
};

// Each shortcut is a child of the window and fires while focus is anywhere in that window. The
// window is the connection's context, so the action cannot run once the window is gone.
void Shortcut(QWidget* window, const QKeySequence& keys, std::function<void()> action) {
  auto* shortcut = new QShortcut(keys, window);
  shortcut->setContext(Qt::WindowShortcut);
  QObject::connect(shortcut, &QShortcut::activated, window, std::move(action));
}

// Moves `step` pages on, wrapping around at both ends.
void StepTab(QTabWidget* tabs, int step) {
  const int count = tabs->count();
  if (count == 0) return;
  // Adding count keeps the sum non-negative before the modulo. With 6 pages, stepping back from
  // page 0 gives (0 - 1 + 6) % 6 = 5, the last page, and stepping on from page 5 gives (5 + 1 + 6)
  // % 6 = 0.
  tabs->setCurrentIndex((tabs->currentIndex() + step + count) % count);
}

}  // namespace

void InstallKeyboardShortcuts(const Outlets& outlets, std::function<void()> quit) {
  QMainWindow* window = outlets.mainWindow;
  // Without a window nothing is bound, Ctrl+Q included.
  if (window == nullptr) return;

  Shortcut(window, QKeySequence(Qt::CTRL | Qt::Key_Q), std::move(quit));
  if (QTabWidget* tabs = outlets.TabView) {
    Shortcut(window, QKeySequence(Qt::CTRL | Qt::Key_Tab), [tabs] { StepTab(tabs, 1); });
    // Shift+Tab reaches the program as Backtab; both spellings are bound.
    Shortcut(window, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
             [tabs] { StepTab(tabs, -1); });
    Shortcut(window, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
             [tabs] { StepTab(tabs, -1); });
    Shortcut(window, QKeySequence(Qt::CTRL | Qt::Key_PageDown), [tabs] { StepTab(tabs, 1); });
    Shortcut(window, QKeySequence(Qt::CTRL | Qt::Key_PageUp), [tabs] { StepTab(tabs, -1); });
  }

  // Tab moves between controls, never between a table's cells.
  for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>()) {
    view->setTabKeyNavigation(false);
  }

  // Row keys are installed only when both the controller and the table with that object name
  // exist; if either is missing, that table's keys are skipped without notice.
  if (SiteSurveyPageController* survey = outlets.SiteSurveyPage) {
    if (auto* table = window->findChild<QAbstractItemView*>(QStringLiteral("ApList"))) {
      auto connect = [survey] { survey->OnConnect(); };
      new RowKeys(table, {{Qt::Key_Return, connect}, {Qt::Key_Enter, connect}});
    }
  }
  if (ProfilePageController* profiles = outlets.ProfilePage) {
    if (auto* table = window->findChild<QAbstractItemView*>(QStringLiteral("profileList"))) {
      auto activate = [profiles] { profiles->OnActivate(); };
      new RowKeys(table, {{Qt::Key_Return, activate},
                          {Qt::Key_Enter, activate},
                          {Qt::Key_Delete, [profiles] { profiles->OnDelete(); }}});
    }
  }
}
