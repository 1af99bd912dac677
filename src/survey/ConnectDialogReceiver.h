// SPDX-License-Identifier: GPL-3.0-or-later
// Where the two dialogs of a connect request (security settings, hidden network name) hand
// their results when the user confirms: the Site Survey page, which runs them as sheets.
// The dialogs know only this interface, so they do not include the page that includes them.
#pragma once

#include <cstdint>

class ConnectDialogReceiver {
 public:
  // The security dialog's choices: list items, transmit key, the four WEP keys (length and
  // bytes) and the pre-shared key text with its length in bytes.
  virtual void ReceiveWEPsetting(int authenType, int encryType, int selKeyIndex, int key1Len,
                                 const uint8_t* key1Material, int key2Len,
                                 const uint8_t* key2Material, int key3Len,
                                 const uint8_t* key3Material, int key4Len,
                                 const uint8_t* key4Material, int wpaPskLen,
                                 const char* wpaPsk) = 0;
  // The typed name of a hidden network (at most 32 bytes are kept).
  virtual void ReceiveHiddenSSID(int length, const char* text) = 0;

 protected:
  ~ConnectDialogReceiver() = default;
};
