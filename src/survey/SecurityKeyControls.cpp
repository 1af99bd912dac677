// SPDX-License-Identifier: GPL-3.0-or-later
#include "survey/SecurityKeyControls.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include "driver/state/GlobalState.h"
#include "platform/AlertPanel.h"
#include "survey/ConnectRequest.h"

namespace {
constexpr int kEncryCapaTkipOnly = 4;
constexpr int kEncryNoneItem = 0;
}  // namespace

// A stale or negative index does nothing, for example 3 on the two-item "NONE", "WEP" list.
void SelectComboItem(QComboBox* combo, int index) {
  if (index >= 0 && index < combo->count()) combo->setCurrentIndex(index);
}

void SecurityKeyControls::SetAuthenTypeComboText(int n) {
  if (n < kAuthenTextWpaNone || n > kAuthenTextWpaNoneWpa2Psk) return;
  // Ad hoc lists (n = 0 or 3) name the third item WPA-NONE, and n = 2 or 3 add WPA2-PSK as the
  // fourth item. For example, n = 3 gives Open, Shared, WPA-NONE, WPA2-PSK.
  const bool adHoc = n == kAuthenTextWpaNone || n == kAuthenTextWpaNoneWpa2Psk;
  o_.AuthenType->clear();
  o_.AuthenType->addItems({"Open", "Shared", adHoc ? "WPA-NONE" : "WPA-PSK"});
  if (n != kAuthenTextWpaNone && n != kAuthenTextWpaPsk) o_.AuthenType->addItem("WPA2-PSK");
  o_.AuthenType->setCurrentIndex(0);
}

bool SecurityKeyControls::IsWpaItem(int authenItem) {
  return authenItem == kAuthenItemWpa || authenItem == kAuthenItemWpa2Psk;
}

bool SecurityKeyControls::RebuildEncryptionList(int& selFlag) {
  const int a = o_.AuthenType->currentIndex();
  if (a < kAuthenItemOpen || a > kAuthenItemWpa2Psk) return false;
  const int authClass = IsWpaItem(a) ? kClassWpa : kClassOpenOrShared;
  // Read before clear(), which loses the selection, so the old choice can be restored when the
  // class stays the same.
  const int previous = o_.EncryType->currentIndex();
  o_.EncryType->clear();
  if (authClass == kClassOpenOrShared) {
    o_.EncryType->addItems({"NONE", "WEP"});
  } else if (G_encryCapa == kEncryCapaTkipOnly) {
    o_.EncryType->addItems({"TKIP"});
  } else {
    o_.EncryType->addItems({"TKIP", "AES"});
  }
  // A new class starts on its first item; within the class the choice stays.
  if (authClass != selFlag) {
    o_.EncryType->setCurrentIndex(0);
    selFlag = authClass;
  } else {
    // For example, WPA-PSK with AES (index 1) switched to WPA2-PSK keeps index 1. On a TKIP-only
    // adapter the list has one item, so the same index falls back to 0.
    o_.EncryType->setCurrentIndex(previous >= 0 && previous < o_.EncryType->count() ? previous : 0);
  }
  return true;
}

void SecurityKeyControls::ApplyEnablingRules() {
  const int a = o_.AuthenType->currentIndex();
  const int e = o_.EncryType->currentIndex();
  // Open with NONE disables every key. Open with WEP, and Shared with NONE or WEP, enable the WEP
  // keys. Any WPA item enables only the pre-shared key. Other pairs, such as no selection (-1),
  // leave the controls as they were.
  if (a == kAuthenItemOpen && e == kEncryNoneItem) {
    SetKeyControlsEnabled(false, false);
  } else if ((a == kAuthenItemOpen && e == kEncryItemWep) ||
             (a == kAuthenItemShared && (e == kEncryNoneItem || e == kEncryItemWep))) {
    SetKeyControlsEnabled(true, false);
  } else if (IsWpaItem(a)) {
    SetKeyControlsEnabled(false, true);
  }
}

void SecurityKeyControls::SetKeyControlsEnabled(bool wep, bool wpa) {
  o_.WPAPreSharedKey->setEnabled(wpa);
  for (int n = 0; n < 4; ++n) {
    o_.WEPKeyRadio[n]->setEnabled(wep);
    o_.WEPKeyCombo[n]->setEnabled(wep);
    o_.WEPKeyText[n]->setEnabled(wep);
  }
}

// The first checked radio wins. For example, only the third radio on gives 2, the index for key 3.
int SecurityKeyControls::TransmitKeyIndex() const {
  for (int n = 0; n < 4; ++n) {
    if (o_.WEPKeyRadio[n]->isChecked()) return n;
  }
  return -1;
}

KeyEntry SecurityKeyControls::ReadKeyEntry() const {
  KeyEntry keys;
  keys.authIndex = o_.AuthenType->currentIndex();
  keys.encryIndex = o_.EncryType->currentIndex();
  keys.wpaKey = o_.WPAPreSharedKey->text().toUtf8().toStdString();
  for (int n = 0; n < 4; ++n) {
    keys.wep[n].typeIndex = o_.WEPKeyCombo[n]->currentIndex();
    keys.wep[n].text = o_.WEPKeyText[n]->text().toUtf8().toStdString();
    keys.wep[n].transmit = o_.WEPKeyRadio[n]->isChecked();
  }
  return keys;
}

bool SecurityKeyControls::VerifyKey(platform::AlertPanel& alerts) const {
  // An alert returned for the typed keys is shown with an empty message and fails the check. No
  // alert means the entry passes.
  if (auto alert = VerifyKeyEntry(ReadKeyEntry())) {
    alerts.Run(*alert, "");
    return false;
  }
  return true;
}
