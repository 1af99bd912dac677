// SPDX-License-Identifier: GPL-3.0-or-later
// Makes a dialog with key fields ready to type into: OK is the default button, every time
// the dialog (or one of its tab pages) is shown the first enabled field takes the focus,
// and the keys are masked until the "Show keys" box is ticked.
#pragma once

#include <vector>

#include <QObject>

class QBoxLayout;
class QCheckBox;
class QDialog;
class QLineEdit;
class QPushButton;

class KeyDialogKeyboard : public QObject {
  Q_OBJECT
 public:
  // `fields`: the fields that may take the focus, in order; `keyFields`: those holding keys
  // (masked). The "Show keys" box goes first into `buttonRow`.
  KeyDialogKeyboard(QDialog* dialog, QPushButton* ok, QBoxLayout* buttonRow,
                    std::vector<QLineEdit*> fields, std::vector<QLineEdit*> keyFields);

  QCheckBox* ShowKeys() const { return showKeys_; }
  // Gives the focus to the first field that is enabled and on the page in front; to OK when
  // there is none.
  void FocusFirstField();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowKeysInClear(bool clear);

  QDialog* dialog_;
  QPushButton* ok_;
  std::vector<QLineEdit*> fields_;
  std::vector<QLineEdit*> keyFields_;
  QCheckBox* showKeys_;
};
