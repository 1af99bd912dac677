// SPDX-License-Identifier: GPL-3.0-or-later
// The site survey table's data: one AccessPoint per scan-list entry, in list order, and a
// marker column that shows the "HANDSHAK" image on the row of the connected network.
// The signal column carries signal bars, and a network the utility cannot join carries a
// badge and says why in its tool tip. The view sorts through a proxy on SortRole, which
// gives numbers for the numeric columns.
#pragma once

#include <array>
#include <vector>

#include <QAbstractTableModel>
#include <QIcon>

#include "survey/AccessPoint.h"
#include "survey/JoinSupport.h"
#include "survey/SurveyIcons.h"

class AccessPointTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column {
    ConnectedMarker = 0,  // the "pi" image column
    SsidColumn,
    BssidColumn,
    SignalColumn,
    ChannelColumn,
    AuthenticationColumn,
    EncryptionColumn,
    NetworkTypeColumn,
    ColumnCount
  };

  // What a sort proxy compares: the signal and channel as numbers, the marker as 1 on the
  // connected row, every other column as its text.
  static constexpr int SortRole = Qt::UserRole + 1;

  explicit AccessPointTableModel(QObject* parent = nullptr);

  // Replaces every row at once (one reset for the view). `barriers` tells, row by row, why
  // a network cannot be joined; missing entries mean it can.
  void SetRows(std::vector<AccessPoint> rows, std::vector<JoinBarrier> barriers = {});
  // Why the network of `row` cannot be joined, as the tool tip says it; empty when it can.
  QString CannotJoinText(int row) const;
  void Clear();
  // Asks the view to fetch every cell again (the connected row may have moved).
  void Reload();
  const std::vector<AccessPoint>& rows() const { return rows_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  static QString Field(const AccessPoint& row, int column);
  QVariant MarkerData(int row, int role) const;
  QVariant SortKey(int row, int column) const;
  std::vector<AccessPoint> rows_;
  std::vector<JoinBarrier> barriers_;
  QIcon connectedIcon_;
  std::array<QIcon, kMaxSignalBars + 1> signalBars_;
  QIcon cannotJoinBadge_;
};
