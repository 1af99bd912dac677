// SPDX-License-Identifier: GPL-3.0-or-later
// Tells the user, once per run and in plain words, why radio settings do not take: when a
// set of such a setting failed, the driver is asked which manager serves the adapter
// (ZX_OID_802_11_MANAGER), and if it is NetworkManager the status bar says that those
// settings are not available while NetworkManager manages the adapter. The question goes
// out from the event loop after the request series that failed has ended, never inside
// one; a driver that does not know it leaves the status bar as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QObject>
#include <QString>

class ZX7100Access;

class ManagerNotice : public QObject {
  Q_OBJECT
 public:
  // Asks the driver which manager serves the adapter; nullopt when it does not say.
  using AskManager = std::function<std::optional<uint32_t>()>;
  // Shows a sentence in the status bar.
  using Show = std::function<void(const QString&)>;

  ManagerNotice(AskManager ask, Show show, QObject* parent = nullptr);

  // Asks through `adapter`.
  static AskManager AskThrough(ZX7100Access& adapter);

  // A set of `oid` failed.
  void NoteSetFailed(uint32_t oid);

 private:
  void AskOnce();

  AskManager ask_;
  Show show_;
  bool pending_ = false;
  bool asked_ = false;
};
