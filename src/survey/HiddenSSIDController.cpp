// SPDX-License-Identifier: GPL-3.0-or-later
#include "survey/HiddenSSIDController.h"

#include <QByteArray>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include "driver/DriverRecords.h"
#include "platform/AlertPanel.h"
#include "survey/ConnectDialogReceiver.h"
#include "ui_HiddenSSIDController.h"

HiddenSSIDController::HiddenSSIDController(AppContext& context, QObject* parent)
    : QObject(parent), context_(context), ui_(std::make_unique<Ui::HiddenSSIDController>()) {
  // Created without a parent, so the destructor deletes it.
  window_ = new QDialog;
  ui_->setupUi(window_);
  connect(ui_->OKButton, &QPushButton::clicked, this, &HiddenSSIDController::OnOK);
  connect(ui_->CancelButton, &QPushButton::clicked, this, &HiddenSSIDController::OnCANCEL);
}

HiddenSSIDController::~HiddenSSIDController() {
  delete window_;
}

void HiddenSSIDController::awakeFromNib() {}

void HiddenSSIDController::OnOK() {
  // The text is read again at each OK; the field is never cleared.
  const QByteArray name = ui_->HiddenSSIDText->text().toUtf8();
  // Counts UTF-8 bytes, not characters, against the Ssid array: 32 ASCII letters pass, while 11
  // three-byte characters (33 bytes) are refused.
  if (static_cast<std::size_t>(name.size()) > sizeof(NDIS_802_11_SSID::Ssid)) {
    context_.Alerts.Run(kHiddenNameTooLongAlert, "");
    return;
  }
  // Without a receiver the name is dropped, but the dialog still ends with 1.
  if (outlets_.ConnectDialogs) {
    outlets_.ConnectDialogs->ReceiveHiddenSSID(static_cast<int>(name.size()), name.constData());
  }
  window_->done(1);
}

void HiddenSSIDController::OnCANCEL() {
  window_->done(0);
}
