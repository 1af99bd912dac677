// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ManagerNotice.h"

#include <QTimer>

#include "driver/OidCatalogue.h"
#include "driver/ZX7100Access.h"
#include "platform/qt/StatusTexts.h"

namespace {

// The settings a manager of the adapter may keep to itself.
bool IsRadioSetting(uint32_t oid) {
  switch (oid) {
    case OID_802_11_DESIRED_RATES:
    case OID_802_11_FRAGMENTATION_THRESHOLD:
    case OID_802_11_RTS_THRESHOLD:
    case OID_802_11_POWER_MODE:
    case ZX_OID_802_11_PREAMBLE:
    case ZX_OID_802_11_TX_POWER_PERCENT:
    case ZX_OID_802_11_STA_CONFIG:
      return true;
    default:
      return false;
  }
}

}  // namespace

ManagerNotice::ManagerNotice(AskManager ask, Show show, QObject* parent)
    : QObject(parent), ask_(std::move(ask)), show_(std::move(show)) {}

ManagerNotice::AskManager ManagerNotice::AskThrough(ZX7100Access& adapter) {
  return [&adapter]() -> std::optional<uint32_t> {
    uint32_t manager = 0;
    uint32_t returned = 0;
    if (!adapter.OidQueryInformation(ZX_OID_802_11_MANAGER, &manager, sizeof(manager), &returned) ||
        returned != sizeof(manager)) {
      return std::nullopt;
    }
    return manager;
  };
}

void ManagerNotice::NoteSetFailed(uint32_t oid) {
  if (asked_ || pending_ || !IsRadioSetting(oid)) return;
  pending_ = true;
  // A request series runs to its end without returning to the event loop: the question
  // goes out after it.
  QTimer::singleShot(0, this, &ManagerNotice::AskOnce);
}

void ManagerNotice::AskOnce() {
  pending_ = false;
  asked_ = true;
  if (ask_() == kManagerNetworkManager) {
    show_(platform::status::SettingsNotAvailableUnderNetworkManager());
  }
}
