// SPDX-License-Identifier: GPL-3.0-or-later
#include "survey/WEPSettingController.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include <QByteArray>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "engine/KeyCheck.h"
#include "engine/crypto/HexDecode.h"
#include "platform/AlertPanel.h"
#include "survey/ConnectDialogReceiver.h"
#include "survey/ConnectRequest.h"
#include "survey/KeyDialogKeyboard.h"
#include "survey/SecurityKeyControls.h"
#include "ui_WEPSettingController.h"

namespace {

// The key-type combo index read as hexadecimal text; every other index takes the text's own bytes
// as the key.
constexpr int kKeyTypeHex = 0;

}  // namespace

WEPSettingController::WEPSettingController(AppContext& context, QObject* parent)
    : QObject(parent), context_(context), ui_(std::make_unique<Ui::WEPSettingController>()) {
  // The dialog is created without a parent, so the destructor deletes it; the keyboard helper made
  // below is its child and goes with it.
  window_ = new QDialog;
  ui_->setupUi(window_);
  keyControls_ = std::make_unique<SecurityKeyControls>(SecurityKeyControls::Outlets{
      ui_->AuthenType,
      ui_->EncryType,
      ui_->WPAPreSharedKey,
      {ui_->WEPKey1Radio, ui_->WEPKey2Radio, ui_->WEPKey3Radio, ui_->WEPKey4Radio},
      {ui_->WEPKey1Combo, ui_->WEPKey2Combo, ui_->WEPKey3Combo, ui_->WEPKey4Combo},
      {ui_->WEPKey1Text, ui_->WEPKey2Text, ui_->WEPKey3Text, ui_->WEPKey4Text}});
  keyboard_ = new KeyDialogKeyboard(window_, ui_->OKButton, ui_->buttonLayout,
                                    {ui_->WEPKey1Text, ui_->WEPKey2Text, ui_->WEPKey3Text,
                                     ui_->WEPKey4Text, ui_->WPAPreSharedKey},
                                    {ui_->WEPKey1Text, ui_->WEPKey2Text, ui_->WEPKey3Text,
                                     ui_->WEPKey4Text, ui_->WPAPreSharedKey});

  connect(ui_->OKButton, &QPushButton::clicked, this, &WEPSettingController::OnOK);
  connect(ui_->CancelButton, &QPushButton::clicked, this, &WEPSettingController::OnCANCEL);
  // The user's choices run the rules; the survey page's preparation runs them itself.
  connect(ui_->AuthenType, &QComboBox::activated, this, &WEPSettingController::OnSelchangeAuthType);
  connect(ui_->EncryType, &QComboBox::activated, this,
          &WEPSettingController::OnSelchangeEncryptionType);
}

WEPSettingController::~WEPSettingController() {
  delete window_;
}

void WEPSettingController::awakeFromNib() {
  // The six combos are reset to their first item before the rules run, so the lists start from a
  // known state.
  for (QComboBox* combo : {ui_->AuthenType, ui_->EncryType, ui_->WEPKey1Combo, ui_->WEPKey2Combo,
                           ui_->WEPKey3Combo, ui_->WEPKey4Combo}) {
    SelectComboItem(combo, 0);
  }
  // The class is set before the rule runs because the encryption list is rebuilt for selFlag; in
  // this file only this method writes it.
  selFlag = SecurityKeyControls::kClassOpenOrShared;
  OnSelchangeAuthType();
}

// --- Preparation ---------------------------------------------------------------------------

void WEPSettingController::setAuthenTypeComboText(int n) {
  keyControls_->SetAuthenTypeComboText(n);
}

void WEPSettingController::setAuthenTypeCombo(int index) {
  SelectComboItem(ui_->AuthenType, index);
}

void WEPSettingController::setEncryTypeCombo(int index) {
  SelectComboItem(ui_->EncryType, index);
}

int WEPSettingController::getAuthenTypeCombo() const {
  return ui_->AuthenType->currentIndex();
}

void WEPSettingController::clearText() {
  for (QLineEdit* text : {ui_->WPAPreSharedKey, ui_->WEPKey1Text, ui_->WEPKey2Text,
                          ui_->WEPKey3Text, ui_->WEPKey4Text}) {
    text->clear();
  }
  // The rules run again so that the enabled controls match the now-empty key fields.
  OnSelchangeAuthType();
}

// --- List rules ------------------------------------------------------------------------------

void WEPSettingController::OnSelchangeAuthType() {
  keyControls_->RebuildEncryptionList(selFlag);
  OnSelchangeEncryptionType();
}

void WEPSettingController::OnSelchangeEncryptionType() {
  // These indices are what OnOK compares against to detect lists changed without the rules
  // running.
  selAuth = ui_->AuthenType->currentIndex();
  selEncry = ui_->EncryType->currentIndex();
  keyControls_->ApplyEnablingRules();
}

// --- OK and Cancel -----------------------------------------------------------------------

bool WEPSettingController::VerifyKey() {
  return keyControls_->VerifyKey(context_.Alerts);
}

void WEPSettingController::ConvertWepKeys() {
  QComboBox* types[] = {ui_->WEPKey1Combo, ui_->WEPKey2Combo, ui_->WEPKey3Combo, ui_->WEPKey4Combo};
  QLineEdit* texts[] = {ui_->WEPKey1Text, ui_->WEPKey2Text, ui_->WEPKey3Text, ui_->WEPKey4Text};
  for (int n = 0; n < 4; ++n) {
    const QByteArray text = texts[n]->text().toUtf8();
    uint8_t* material = KeyMaterial[n];
    // An empty text clears its key: length 0 and all 14 bytes zeroed.
    if (text.isEmpty()) {
      KeyLen[n] = 0;
      std::memset(material, 0, kWepKeyMaterialSize);
      continue;
    }
    // The key check admits 5 or 13 key bytes; the length is capped all the same so that
    // the key and its terminating zero always fit the 14 bytes.
    if (types[n]->currentIndex() == kKeyTypeHex) {
      // Two hex characters make one byte: "0102030405" (10 characters) gives 5 bytes, an
      // odd-length text drops its last character, and 26 characters give 13 bytes.
      const auto length = std::min<qsizetype>(text.size() / 2, kMaxWepKeyLength);
      AtoH(text.constData(), material, static_cast<int>(length));
      KeyLen[n] = static_cast<uint8_t>(length);
    } else {
      // Other key types copy the typed bytes as they are: "abcde" gives 5 bytes.
      const auto length = std::min<qsizetype>(text.size(), kMaxWepKeyLength);
      std::memcpy(material, text.constData(), static_cast<std::size_t>(length));
      KeyLen[n] = static_cast<uint8_t>(length);
    }
    // KeyLen is at most 13, so the zero lands inside the 14-byte row.
    material[KeyLen[n]] = 0;
  }
}

void WEPSettingController::OnOK() {
  // The alert fires only when both lists differ from the indices recorded at the last rule run; a
  // change in just one of them passes.
  if (ui_->AuthenType->currentIndex() != selAuth && ui_->EncryType->currentIndex() != selEncry) {
    context_.Alerts.Run(kEncryptionTypeIncorrectAlert, "");
    return;
  }
  // VerifyKey has already shown its alert, and the dialog stays open for correction.
  if (!VerifyKey()) return;

  // Keys are converted only for Shared authentication or WEP encryption; otherwise the material
  // from the last WEP OK is still handed over unchanged.
  if (ui_->AuthenType->currentIndex() == kAuthenItemShared ||
      ui_->EncryType->currentIndex() == kEncryItemWep) {
    ConvertWepKeys();
  }
  // The four radios form one group with a key always chosen; key 1 if none were.
  SelKeyIndex = std::max(keyControls_->TransmitKeyIndex(), 0);
  // The length passed is in UTF-8 bytes, so a non-ASCII character counts two or more.
  WPAPSK = ui_->WPAPreSharedKey->text().toUtf8().toStdString();

  // Without the outlet nothing is handed back, yet the dialog still closes with 1.
  if (outlets_.ConnectDialogs) {
    outlets_.ConnectDialogs->ReceiveWEPsetting(
        ui_->AuthenType->currentIndex(), ui_->EncryType->currentIndex(), SelKeyIndex, KeyLen[0],
        KeyMaterial[0], KeyLen[1], KeyMaterial[1], KeyLen[2], KeyMaterial[2], KeyLen[3],
        KeyMaterial[3], static_cast<int>(WPAPSK.size()), WPAPSK.data());
  }
  // The result code 1 is what the sheet's runner receives as the OK answer.
  window_->done(1);
}

void WEPSettingController::OnCANCEL() {
  window_->done(0);
}
