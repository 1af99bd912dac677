// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtAlertPanel.h"

#include <QMessageBox>
#include <QPushButton>

namespace platform {

namespace {

void FillAlert(QMessageBox& box, const std::string& title, const std::string& message) {
  box.setIcon(QMessageBox::Warning);
  box.setWindowTitle(QString::fromStdString(title));
  box.setText(QString::fromStdString(title));
  box.setInformativeText(QString::fromStdString(message));
  box.setStandardButtons(QMessageBox::Ok);
}

}  // namespace

void QtAlertPanel::Run(const std::string& title, const std::string& message) {
  QMessageBox box(parent_);
  FillAlert(box, title, message);
  box.exec();
}

void QtAlertPanel::Notify(const std::string& title, const std::string& message) {
  // Not modal: the run-loop timers skip their ticks while a modal session runs, and a
  // notice must not stop them. The box deletes itself when the user presses OK.
  auto* box = new QMessageBox(parent_);
  FillAlert(*box, title, message);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box->show();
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
