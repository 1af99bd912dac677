// SPDX-License-Identifier: GPL-3.0-or-later
#include "survey/KeyDialogKeyboard.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

// The dialog is this object's parent, so the event filter and connections last as long as the
// dialog does. The check box gets its place only when insertWidget puts it into the button row.
KeyDialogKeyboard::KeyDialogKeyboard(QDialog* dialog, QPushButton* ok, QBoxLayout* buttonRow,
                                     std::vector<QLineEdit*> fields,
                                     std::vector<QLineEdit*> keyFields)
    : QObject(dialog),
      dialog_(dialog),
      ok_(ok),
      fields_(std::move(fields)),
      keyFields_(std::move(keyFields)),
      showKeys_(new QCheckBox(tr("Show &keys"))) {
  showKeys_->setObjectName(QStringLiteral("ShowKeys"));
  showKeys_->setAccessibleName(QStringLiteral("ShowKeys"));
  buttonRow->insertWidget(0, showKeys_);
  connect(showKeys_, &QCheckBox::toggled, this, &KeyDialogKeyboard::ShowKeysInClear);
  // Applied once by hand because toggled fires only on a change, and the box starts unchecked.
  ShowKeysInClear(false);

  ok_->setDefault(true);
  dialog_->installEventFilter(this);
  // Every tab widget in the dialog refocuses on a page change, so the first field of the page just
  // brought forward takes the focus.
  for (QTabWidget* pages : dialog_->findChildren<QTabWidget*>()) {
    connect(pages, &QTabWidget::currentChanged, this, &KeyDialogKeyboard::FocusFirstField);
  }
}

void KeyDialogKeyboard::FocusFirstField() {
  for (QLineEdit* field : fields_) {
    // isVisibleTo(dialog_) skips fields on tab pages behind the current one, even while the dialog
    // itself is not yet shown.
    if (field->isEnabled() && field->isVisibleTo(dialog_)) {
      field->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
  ok_->setFocus(Qt::OtherFocusReason);
}

bool KeyDialogKeyboard::eventFilter(QObject* watched, QEvent* event) {
  // Each opening starts masked, with the focus where the typing goes.
  if (watched == dialog_ && event->type() == QEvent::Show) {
    showKeys_->setChecked(false);
    FocusFirstField();
  }
  return QObject::eventFilter(watched, event);
}

void KeyDialogKeyboard::ShowKeysInClear(bool clear) {
  for (QLineEdit* field : keyFields_) {
    field->setEchoMode(clear ? QLineEdit::Normal : QLineEdit::Password);
  }
}
