// SPDX-License-Identifier: GPL-3.0-or-later
// The alert panel of the desktop: a modal message box with one "OK" button, or with a
// destructive choice and "Cancel"; a notice is the same box without modality.
#pragma once

#include <string>

#include <QPointer>
#include <QWidget>

#include "platform/AlertPanel.h"

namespace platform {

class QtAlertPanel : public AlertPanel {
 public:
  explicit QtAlertPanel(QWidget* parent = nullptr) : parent_(parent) {}
  void SetParent(QWidget* parent) { parent_ = parent; }
  void Run(const std::string& title, const std::string& message) override;
  void Notify(const std::string& title, const std::string& message) override;
  bool Confirm(const std::string& question, const std::string& acceptLabel) override;

 private:
  QPointer<QWidget> parent_;
};

}  // namespace platform
