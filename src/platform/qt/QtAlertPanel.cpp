// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtAlertPanel.h"

#include <QMessageBox>
#include <QPushButton>

namespace platform {

void QtAlertPanel::Run(const std::string& title, const std::string& message) {
  QMessageBox box(parent_);
  box.setIcon(QMessageBox::Warning);
  box.setWindowTitle(QString::fromStdString(title));
  box.setText(QString::fromStdString(title));
  box.setInformativeText(QString::fromStdString(message));
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
}

bool QtAlertPanel::Confirm(const std::string& question, const std::string& acceptLabel) {
  QMessageBox box(parent_);
  box.setIcon(QMessageBox::Question);
  box.setWindowTitle(QString::fromStdString(question));
  box.setText(QString::fromStdString(question));
  QPushButton* accept =
      box.addButton(QString::fromStdString(acceptLabel), QMessageBox::DestructiveRole);
  QPushButton* cancel = box.addButton(QMessageBox::Cancel);
  box.setDefaultButton(cancel);
  box.setEscapeButton(cancel);
  box.exec();
  return box.clickedButton() == accept;
}

}  // namespace platform
