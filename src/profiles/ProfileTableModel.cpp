// SPDX-License-Identifier: GPL-3.0-or-later
#include "profiles/ProfileTableModel.h"

#include <QIcon>

#include "driver/state/GlobalState.h"

// Swaps in the whole list inside one model reset, so attached views drop their selection and
// re-read every row; markedRow_ and lastConnected_ are left as they are, so the caller must set
// them again if rows moved.
void ProfileTableModel::SetItems(std::vector<ProfileItem> items) {
  beginResetModel();
  items_ = std::move(items);
  endResetModel();
}

void ProfileTableModel::SetLastConnected(std::vector<QString> texts) {
  lastConnected_ = std::move(texts);
  if (items_.empty()) return;
  // Only the LastConnected column is announced as changed, from row 0 to the last item; texts
  // beyond the item count are kept but never shown. With no items that range would be invalid,
  // hence the early return.
  emit dataChanged(index(0, LastConnected),
                   index(static_cast<int>(items_.size()) - 1, LastConnected));
}

void ProfileTableModel::Clear() {
  SetItems({});
}

void ProfileTableModel::SetMarkedRow(int row) {
  markedRow_ = row;
  RedrawMark();
}

void ProfileTableModel::RedrawMark() {
  if (items_.empty()) return;
  // The whole Mark column is announced, not just markedRow_, because the icon also depends on
  // G_bCheckedProfileConnect, and a row that lost the mark must be redrawn empty too.
  emit dataChanged(index(0, Mark), index(static_cast<int>(items_.size()) - 1, Mark));
}

int ProfileTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

int ProfileTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant ProfileTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(items_.size())) return {};
  const ProfileItem& item = items_[static_cast<std::size_t>(index.row())];
  if (index.column() == Mark) {
    // Only the marked row shows anything here; -1 matches no row, so no row does.
    if (index.row() != markedRow_) return {};
    const bool connected = G_bCheckedProfileConnect != 0;
    if (role == Qt::DecorationRole) {
      return QIcon(connected ? QStringLiteral(":/images/CHECKMRK.svg")
                             : QStringLiteral(":/images/UNCHECKMRK.svg"));
    }
    // The image's name, for tests and screen readers.
    if (role == Qt::AccessibleTextRole || role == Qt::UserRole) {
      return connected ? QStringLiteral("CHECKMRK") : QStringLiteral("UNCHECKMRK");
    }
    return {};
  }
  // Every column other than Mark answers only the display role.
  if (role != Qt::DisplayRole) return {};
  if (index.column() == LastConnected) {
    const auto row = static_cast<std::size_t>(index.row());
    // A row with no text of its own shows an empty string: with 5 items and 3 texts, rows 3 and 4
    // are blank.
    return row < lastConnected_.size() ? lastConnected_[row] : QString();
  }
  // A pointer to the item's string avoids a copy; unknown columns return an empty value before it
  // is read.
  const std::string* text = nullptr;
  switch (index.column()) {
    case Profile:
      text = &item.profile();
      break;
    case SSID:
      text = &item.ssid();
      break;
    case Channel:
      text = &item.channel();
      break;
    case Authentication:
      text = &item.authentication();
      break;
    case Encryption:
      text = &item.encryption();
      break;
    case Network:
      text = &item.network();
      break;
    default:
      return {};
  }
  return QString::fromStdString(*text);
}

QVariant ProfileTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Vertical headers and roles other than display get no data.
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case Mark:
      return QString();
    case Profile:
      return tr("Profile");
    case SSID:
      return tr("SSID");
    case Channel:
      return tr("Channel");
    case Authentication:
      return tr("Authentication");
    case Encryption:
      return tr("Encryption");
    case Network:
      return tr("Network Type");
    case LastConnected:
      return tr("Last Connected");
    default:
      return {};
  }
}
