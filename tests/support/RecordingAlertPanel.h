// SPDX-License-Identifier: GPL-3.0-or-later
// An alert panel that records each alert instead of showing it and returns at once, as if
// the user had pressed "OK" straight away; questions are recorded apart and answered with
// `confirmAnswer`.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/AlertPanel.h"

namespace zvtest {

class RecordingAlertPanel : public platform::AlertPanel {
 public:
  struct Alert {
    std::string title;
    std::string message;
    bool operator==(const Alert&) const = default;
  };

  void Run(const std::string& title, const std::string& message) override {
    alerts.push_back({title, message});
    if (onAlert) onAlert(alerts.back());
  }

  // A notice is recorded like an alert.
  void Notify(const std::string& title, const std::string& message) override {
    Run(title, message);
  }

  bool Confirm(const std::string& question, const std::string& acceptLabel) override {
    questions.push_back({question, acceptLabel});
    return confirmAnswer;
  }

  // Every alert so far, oldest first.
  std::vector<Alert> alerts;
  // Every question so far (the question and its accepting button), and the answer given.
  std::vector<Alert> questions;
  bool confirmAnswer = true;
  // Called after an alert is recorded (e.g. to look at the program's state at that moment).
  std::function<void(const Alert&)> onAlert;
};

}  // namespace zvtest
