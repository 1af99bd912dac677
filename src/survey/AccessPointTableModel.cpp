// SPDX-License-Identifier: GPL-3.0-or-later
#include "survey/AccessPointTableModel.h"

#include "driver/state/GlobalState.h"

// Every icon is built once here, so data() only hands out stored icons; signalBars_ gets one icon
// for each bar count from 0 to kMaxSignalBars inclusive, which is why the array holds
// kMaxSignalBars + 1 entries.
AccessPointTableModel::AccessPointTableModel(QObject* parent)
    : QAbstractTableModel(parent),
      connectedIcon_(QStringLiteral(":/images/HANDSHAK.svg")),
      cannotJoinBadge_(CannotJoinBadge()) {
  for (int bars = 0; bars <= kMaxSignalBars; ++bars) signalBars_[bars] = SignalBarsIcon(bars);
}

void AccessPointTableModel::SetRows(std::vector<AccessPoint> rows,
                                    std::vector<JoinBarrier> barriers) {
  // One reset instead of row inserts and removals: the view rereads every row after endResetModel,
  // so callers never compare the old list with the new one.
  beginResetModel();
  rows_ = std::move(rows);
  barriers_ = std::move(barriers);
  // Pads a short barrier list with None and cuts a long one, so barriers_ always has one entry per
  // row; for example, 5 rows with 2 barriers leave rows 2 to 4 joinable.
  barriers_.resize(rows_.size(), JoinBarrier::None);
  endResetModel();
}

void AccessPointTableModel::Clear() {
  // The empty default barrier list is resized to zero along with the rows.
  SetRows({});
}

QString AccessPointTableModel::CannotJoinText(int row) const {
  // Rows outside the list, negative ones included, read as joinable instead of indexing past
  // barriers_.
  if (row < 0 || static_cast<std::size_t>(row) >= barriers_.size()) return {};
  switch (barriers_[static_cast<std::size_t>(row)]) {
    case JoinBarrier::None:
      return {};
    case JoinBarrier::Ieee8021X:
      return tr(
          "Cannot join: this network uses 802.1X (enterprise) authentication, which "
          "this utility does not support.");
    case JoinBarrier::Sae:
      return tr(
          "Cannot join: this network uses WPA3-SAE, which this utility does not "
          "support.");
  }
  return {};
}

void AccessPointTableModel::Reload() {
  // With no rows there is no last index to name, so nothing is emitted; otherwise the range covers
  // every row and every column, the marker included.
  if (rows_.empty()) return;
  emit dataChanged(index(0, 0), index(static_cast<int>(rows_.size()) - 1, ColumnCount - 1));
}

int AccessPointTableModel::rowCount(const QModelIndex& parent) const {
  // A flat table: only the invisible root has children, so any valid parent reports none.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int AccessPointTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QString AccessPointTableModel::Field(const AccessPoint& row, int column) {
  switch (column) {
    case SsidColumn:
      return row.ssid();
    case BssidColumn:
      return row.bssid();
    case SignalColumn:
      return row.signal();
    case ChannelColumn:
      return row.channel();
    case AuthenticationColumn:
      return row.authentication();
    case EncryptionColumn:
      return row.encryption();
    case NetworkTypeColumn:
      return row.network();
    default:
      return {};
  }
}

QVariant AccessPointTableModel::MarkerData(int row, int role) const {
  // Compares the row position with the global selected index, so the marker moves only when Reload
  // or a reset makes the view ask again.
  const bool connected = row == G_bCurSelItem;
  if (role == Qt::DecorationRole && connected) return connectedIcon_;
  if (role == Qt::AccessibleTextRole || role == Qt::ToolTipRole) {
    // Unconnected rows return an invalid variant, so no empty tool tip or accessible text is
    // shown.
    return connected ? tr("Connected") : QVariant();
  }
  return {};
}

QVariant AccessPointTableModel::SortKey(int row, int column) const {
  const AccessPoint& point = rows_[static_cast<std::size_t>(row)];
  switch (column) {
    case ConnectedMarker:
      // In ascending order the connected row (1) comes after all the others (0).
      return row == G_bCurSelItem ? 1 : 0;
    case SignalColumn:
      // Numeric keys make 9 sort before 10; signal or channel text that is not a number converts
      // to 0.
      return point.signal().toInt();
    case ChannelColumn:
      return point.channel().toInt();
    default:
      return Field(point, column);
  }
}

QVariant AccessPointTableModel::data(const QModelIndex& index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
  const int row = index.row();
  const int column = index.column();
  // Checked before the marker branch, so the marker column still gets a sort key instead of
  // MarkerData's empty variant.
  if (role == SortRole) return SortKey(row, column);
  if (column == ConnectedMarker) return MarkerData(row, role);
  const AccessPoint& point = rows_[static_cast<std::size_t>(row)];
  if (role == Qt::DisplayRole || role == Qt::EditRole) return Field(point, column);
  if (column == SignalColumn) {
    const int percent = point.signal().toInt();
    // The percentage is turned into a bar count, which picks one of the prebuilt icons.
    if (role == Qt::DecorationRole) return signalBars_[SignalBarCount(percent)];
    if (role == Qt::AccessibleTextRole) return tr("Signal %1%").arg(percent);
  }
  if (role == Qt::ToolTipRole || role == Qt::AccessibleDescriptionRole) {
    // Every column except the marker, which has already returned above, gets the reason as its
    // tool tip and accessible description.
    const QString cannotJoin = CannotJoinText(row);
    if (!cannotJoin.isEmpty()) return cannotJoin;
  }
  // Only the SSID cell carries the badge, so a refused network is marked once per row.
  if (role == Qt::DecorationRole && column == SsidColumn && !CannotJoinText(row).isEmpty()) {
    return cannotJoinBadge_;
  }
  if (role == Qt::TextAlignmentRole && (column == SignalColumn || column == ChannelColumn)) {
    return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
  }
  return {};
}

bool AccessPointTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Only edits are accepted; the new text replaces the field but leaves the row's join barrier
  // unchanged.
  if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid)) return false;
  AccessPoint& row = rows_[static_cast<std::size_t>(index.row())];
  const QString text = value.toString();
  switch (index.column()) {
    case SsidColumn:
      row.setssid(text);
      break;
    case BssidColumn:
      row.setbssid(text);
      break;
    case SignalColumn:
      row.setsignal(text);
      break;
    case ChannelColumn:
      row.setchannel(text);
      break;
    case AuthenticationColumn:
      row.setauthentication(text);
      break;
    case EncryptionColumn:
      row.setencryption(text);
      break;
    case NetworkTypeColumn:
      row.setnetwork(text);
      break;
    // The marker column has no stored field, so it cannot be edited.
    default:
      return false;
  }
  emit dataChanged(index, index, {role});
  return true;
}

QVariant AccessPointTableModel::headerData(int section, Qt::Orientation orientation,
                                           int role) const {
  // Vertical headers and any role other than display fall back to the base class.
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  switch (section) {
    case ConnectedMarker:
      return QString();
    case SsidColumn:
      return tr("SSID");
    case BssidColumn:
      return tr("BSSID");
    case SignalColumn:
      return tr("Signal (%)");
    case ChannelColumn:
      return tr("Channel");
    case AuthenticationColumn:
      return tr("Authentication");
    case EncryptionColumn:
      return tr("Encryption");
    case NetworkTypeColumn:
      return tr("Network Type");
    default:
      return {};
  }
}
