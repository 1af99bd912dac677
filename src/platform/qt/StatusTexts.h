// SPDX-License-Identifier: GPL-3.0-or-later
// The plain-words sentences of the status bar, in one place, so that whoever emits them
// and whoever shows them (and the tests) agree on every word.
#pragma once

#include <QString>

namespace platform::status {

inline QString Scanning() {
  return QStringLiteral("Scanning…");
}
inline QString NoAdapter() {
  return QStringLiteral(
      "No adapter found: is the driver service running? (systemctl --user start trelvaned)");
}
inline QString ServiceNotAnswering() {
  return QStringLiteral(
      "The driver service does not answer; the window goes on and tries again in the background");
}
inline QString AdapterFound() {
  return QStringLiteral("Adapter found");
}
inline QString RadioOff() {
  return QStringLiteral("The radio is off");
}
inline QString RadioOn() {
  return QStringLiteral("The radio is on");
}
inline QString SettingsNotAvailableUnderNetworkManager() {
  return QStringLiteral(
      "Rates, thresholds, transmit power, power saving, preamble and protection cannot be "
      "changed while NetworkManager manages the adapter");
}
inline QString Joining(const QString& ssid) {
  return QStringLiteral("Joining %1…").arg(ssid);
}
inline QString Connected(const QString& ssid) {
  return QStringLiteral("Connected to %1").arg(ssid);
}
inline QString Disconnected(const QString& ssid) {
  return QStringLiteral("Disconnected from %1").arg(ssid);
}
// "Could not join NAME" alone when the reason is unknown.
inline QString CouldNotJoin(const QString& ssid, const QString& reason) {
  const QString head = QStringLiteral("Could not join %1").arg(ssid);
  return reason.isEmpty() ? head : head + QStringLiteral(": ") + reason;
}

// Reasons of a failed join, completing "Could not join NAME: ".
inline QString WrongKey() {
  return QStringLiteral("the key seems wrong");
}
inline QString SharedKeyWanted() {
  return QStringLiteral("the network wants shared-key WEP");
}
inline QString OutOfRange() {
  return QStringLiteral("the network is out of range");
}
inline QString AuthenticationRefused() {
  return QStringLiteral("the network refused the authentication");
}
inline QString SecurityUnsupported() {
  return QStringLiteral("the adapter cannot do this network's security");
}
inline QString RadioIsOff() {
  return QStringLiteral("the radio is off");
}
inline QString AssociationRefused() {
  return QStringLiteral("the network refused the association");
}

}  // namespace platform::status
