// SPDX-License-Identifier: GPL-3.0-or-later
// Everything the main window's form brings to life: the window with its tab pages, the
// shared alert panel, user defaults and driver access, the task queue, and every page and
// dialog controller with its outlets set and awakeFromNib called. The program creates one;
// tests create their own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/TaskQueue.h"
#include "pages/AppContext.h"

class QMainWindow;
class ManagerNotice;
class StatusBarPresenter;
class WindowGeometryKeeper;
namespace Ui {
class MainWindow;
}
namespace platform {
class ConnectionEvents;
class QtAlertPanel;
class VisibleFocusFrame;
}  // namespace platform

class MainWindowObjects {
 public:
  struct Options {
    // Alerts go here instead of to a message box on the window (tests record them).
    platform::AlertPanel* alerts = nullptr;
    // The user-defaults domain file; empty for the standard domain.
    std::string defaultsPath;
    // What Ctrl+Q does; empty to quit the application.
    std::function<void()> quit;
  };

  MainWindowObjects();
  explicit MainWindowObjects(const Options& options);
  ~MainWindowObjects();
  MainWindowObjects(const MainWindowObjects&) = delete;
  MainWindowObjects& operator=(const MainWindowObjects&) = delete;

  QMainWindow* window() const { return window_.get(); }
  const Outlets& outlets() const { return outlets_; }
  AppContext& context() { return context_; }
  platform::ConnectionEvents& events() { return *events_; }
  StatusBarPresenter& statusBar() { return *statusBar_; }
  platform::VisibleFocusFrame& focusFrame() { return *focusFrame_; }

  // Shows the window where it was left last time, or at a first size that fits the screen.
  void Show();

 private:
  void CreateControllers();
  void InsertPages();
  void ConnectOutlets();
  void Awake();
  void InstallWindowBehaviour(const Options& options);
  // The 2-second scan wait: the window keeps painting and says that it scans.
  void ScanWait(uint32_t ticks);

  std::unique_ptr<Ui::MainWindow> ui_;
  std::unique_ptr<QMainWindow> window_;
  std::unique_ptr<platform::QtAlertPanel> windowAlerts_;  // when no other panel is given
  platform::AlertPanel& alerts_;
  std::unique_ptr<platform::UserDefaults> defaults_;
  std::unique_ptr<ZX7100Access> adapter_;
  std::unique_ptr<platform::ConnectionEvents> events_;
  AppContext context_;
  TaskQueue taskQueue_;
  Outlets outlets_;
  // Children of the window.
  StatusBarPresenter* statusBar_ = nullptr;
  ManagerNotice* managerNotice_ = nullptr;
  WindowGeometryKeeper* geometry_ = nullptr;
  platform::VisibleFocusFrame* focusFrame_ = nullptr;
};
