// SPDX-License-Identifier: GPL-3.0-or-later
#include "profiles/ProfilePageController.h"

#include <cstdio>

#include <QDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMainWindow>
#include <QPushButton>
#include <QTableView>
#include <QWidget>

#include "driver/state/GlobalState.h"
#include "engine/TaskQueueAccess.h"
#include "platform/AlertPanel.h"
#include "platform/qt/RunLoopTimer.h"
#include "profiles/AccessibleNames.h"
#include "profiles/LastConnectedStore.h"
#include "profiles/ProfileEditorController.h"
#include "profiles/ProfileItem.h"
#include "profiles/ProfileRecordBuilder.h"
#include "profiles/ProfileTableModel.h"
#include "ui_ProfilePageController.h"

using namespace profiles;

namespace {

// Prints the method's name to standard error only when __DEBUG__ is nonzero.
void Trace(const char* method) {
  if (__DEBUG__) std::fprintf(stderr, "#### ProfilePageController - %s ####\n", method);
}

}  // namespace

// Builds the page's widget from its form; the table model has this controller as parent, and the
// store reads and writes the context's defaults.
ProfilePageController::ProfilePageController(AppContext& context, QObject* parent)
    : QObject(parent),
      context_(context),
      ui_(std::make_unique<Ui::ProfilePageController>()),
      store_(context.Defaults) {
  Trace("init");
  widget_ = new QWidget;
  ui_->setupUi(widget_);
  profileList = ui_->profileList;
  model_ = new ProfileTableModel(this);
  profileList->setModel(model_);
  // The mark column takes only the width of its contents and the last column takes the rest.
  profileList->horizontalHeader()->setSectionResizeMode(ProfileTableModel::Mark,
                                                        QHeaderView::ResizeToContents);
  profileList->horizontalHeader()->setStretchLastSection(true);
  NameControlsForAccessibility(widget_);

  connect(ui_->AddButton, &QPushButton::clicked, this, &ProfilePageController::OnAdd);
  connect(ui_->EditButton, &QPushButton::clicked, this, &ProfilePageController::OnEdit);
  connect(ui_->DeleteButton, &QPushButton::clicked, this, &ProfilePageController::OnDelete);
  connect(ui_->ActivateButton, &QPushButton::clicked, this, &ProfilePageController::OnActivate);
}

ProfilePageController::~ProfilePageController() = default;

void ProfilePageController::awakeFromNib() {
  Trace("awakeFromNib");
  connect(profileList, &QTableView::doubleClicked, this, &ProfilePageController::OnActivate);
  // The timer has this controller as parent and calls OnTimer every 2.0 seconds once started.
  timer_ = new platform::RunLoopTimer(
      2.0, [this] { OnTimer(); }, this);
  timer_->Start();
}

void ProfilePageController::RefreshProfileList() {
  Trace("RefreshProfileList");
  // Both lists are read again from the store before the table is rebuilt. ShowLastConnected comes
  // after SetItems because it reads the model's items, and clearing the selection makes
  // SelectedRow give -1 until the user picks a row.
  records = store_.LoadProfiles();
  recordActivate.Load(store_);
  ClearProfileList();
  std::vector<ProfileItem> items;
  items.reserve(records.RowCount());
  for (std::size_t row = 0; row < records.RowCount(); ++row) {
    items.push_back(ProfileItem::FromEntry(records.Row(row)));
  }
  model_->SetItems(std::move(items));
  ShowLastConnected();
  profileList->clearSelection();
  profileList->setCurrentIndex(QModelIndex());
}

void ProfilePageController::ClearProfileList() {
  Trace("ClearProfileList");
  model_->Clear();
}

void ProfilePageController::OnTimer() {
  model_->RedrawMark();
}

std::optional<QByteArray> ProfilePageController::ActivatedNetworkName() const {
  // Nothing when no profile is activated or the activated row lies past the list; the name comes
  // from ProfileNetworkName, so it matches the bytes the queued record carries.
  if (CurrentSelectedItem_ < 0 ||
      static_cast<std::size_t>(CurrentSelectedItem_) >= records.RowCount()) {
    return std::nullopt;
  }
  return QByteArray::fromStdString(
      ProfileNetworkName(records.Row(static_cast<std::size_t>(CurrentSelectedItem_))));
}

void ProfilePageController::NoteAssociation(bool associated, const QByteArray& ssid) {
  // The check mark alone comes up as soon as the profile is applied, whether or not the
  // join succeeds; the time is noted only when the driver reports the profile's network.
  const std::optional<QByteArray> profileNetwork = ActivatedNetworkName();
  const bool linkUp =
      associated && G_bCheckedProfileConnect != 0 && profileNetwork && *profileNetwork == ssid;
  // The time is noted only on the change from down to up: two reports in a row with the profile's
  // network record it once, and it is recorded again only after a report without it.
  const bool cameUp = linkUp && !profileLinkUp_;
  profileLinkUp_ = linkUp;
  const auto& items = model_->Items();
  if (!cameUp || static_cast<std::size_t>(CurrentSelectedItem_) >= items.size()) return;
  const QString name =
      QString::fromStdString(items[static_cast<std::size_t>(CurrentSelectedItem_)].profile());
  profiles::LastConnectedStore().Record(name, QDateTime::currentDateTime());
  ShowLastConnected();
}

void ProfilePageController::ShowLastConnected() {
  const profiles::LastConnectedStore lastConnected;
  std::vector<QString> texts;
  // One text per model item, in table order, so the model can pair each text with its row.
  for (const ProfileItem& item : model_->Items()) {
    texts.push_back(
        profiles::LastConnectedText(lastConnected.When(QString::fromStdString(item.profile()))));
  }
  model_->SetLastConnected(std::move(texts));
}

QStringList ProfilePageController::ProfileNames() const {
  QStringList names;
  for (const ProfileItem& item : model_->Items()) names << QString::fromStdString(item.profile());
  return names;
}

void ProfilePageController::ActivateProfile(int row) {
  // Rows outside the table are ignored; the row is selected first because OnActivate works on the
  // selection.
  if (row < 0 || row >= model_->rowCount()) return;
  profileList->selectRow(row);
  OnActivate();
}

int ProfilePageController::SelectedRow() const {
  const QModelIndexList rows = profileList->selectionModel()->selectedRows();
  if (rows.isEmpty()) return -1;
  const int row = rows.first().row();
  // The first selected row is used; a row past the loaded list counts as no selection.
  return row < static_cast<int>(records.RowCount()) ? row : -1;
}

void ProfilePageController::SetCurrentSelectedItem(int row) {
  CurrentSelectedItem_ = row;
  // Keeps the field and the table's mark on the same row.
  model_->SetMarkedRow(row);
}

bool ProfilePageController::QueueProfileRecord(const ProfileEntry& entry) {
  auto built = BuildProfileRecord(entry);
  // A refused entry shows its alert and returns false with G_bRescan unchanged; otherwise
  // G_bRescan is cleared and the record goes to the task queue owner, and true is returned even
  // when no owner is set.
  if (auto* refusal = std::get_if<RecordRefusal>(&built)) {
    context_.Alerts.Run(refusal->title, refusal->message);
    return false;
  }
  G_bRescan = 0;
  if (outlets_.TaskQueueOwner) {
    outlets_.TaskQueueOwner->SetTaskQueue(
        std::move(std::get<std::unique_ptr<ProfileRecord>>(built)));
  }
  return true;
}

void ProfilePageController::OnActivate() {
  Trace("OnActivate");
  const int row = SelectedRow();
  if (row < 0) return;
  const ProfileEntry entry = records.Row(static_cast<std::size_t>(row));
  // A profile that cannot become a configuration is not activated at all.
  if (!QueueProfileRecord(entry)) return;
  // Only after queueing succeeds is the row marked and the activation record written with "YES",
  // this row and the hidden key, so a refused profile leaves the previous activation in place.
  SetCurrentSelectedItem(row);
  recordActivate.Save(store_, MakeActivationRecord(entry, "YES", row, /*withHidden=*/true));
  if (outlets_.TaskQueueOwner) outlets_.TaskQueueOwner->resetFlag();
  G_configFromProfile = 1;
}

void ProfilePageController::CheckProfileSettingForConnect() {
  Trace("CheckProfileSettingForConnect");
  const ProfileEntry* record = recordActivate.Record();
  if (!record || EntryText(*record, key::kActiveProfileFlag) != "YES") return;
  // The mark goes to the row number stored at activation.
  SetCurrentSelectedItem(EntryNumber(*record, key::kSelected));
  // The values copied at activation, not the list's current entry.
  const ProfileEntry snapshot = *record;
  if (!QueueProfileRecord(snapshot)) return;
  G_configFromProfile = 1;
}

void ProfilePageController::DisabledActivateProfile() {
  Trace("DisabledActivateProfile");
  const ProfileEntry* record = recordActivate.Record();
  if (!record) return;
  // Keeps the copied values, drops the hidden key and stores the current activated row with "NO".
  recordActivate.Save(store_, MakeActivationRecord(*record, "NO", CurrentSelectedItem_,
                                                   /*withHidden=*/false));
}

void ProfilePageController::RunEditorSheet() {
  ProfileEditorController* editor = outlets_.ProfileEditor;
  if (!editor) return;
  QDialog* sheet = editor->window();
  // The sheet is moved under the main window once, keeping its flags and adding Qt::Sheet.
  if (outlets_.mainWindow && sheet->parentWidget() != outlets_.mainWindow) {
    sheet->setParent(outlets_.mainWindow, sheet->windowFlags() | Qt::Sheet);
  }
  sheet->setWindowModality(Qt::WindowModal);
  sheet->update();
  sheet->exec();  // the editor ends the run with OK or Cancel; its result is not needed
  sheet->hide();
}

void ProfilePageController::OnAdd() {
  Trace("OnAdd");
  // Without a device the editor is not opened at all.
  if (G_bDeviceExist == 0) {
    context_.Alerts.Run("Device not exist.",
                        "Please insert your Network Card and then set profile.");
    return;
  }
  if (outlets_.ProfileEditor) outlets_.ProfileEditor->AddInit();
  RunEditorSheet();
  // Refreshes whether the editor ended with OK or Cancel, since the editor saves the list itself.
  RefreshProfileList();
}

void ProfilePageController::OnEdit() {
  Trace("OnEdit");
  const int row = SelectedRow();
  // Editing needs a selected row; the editor is given its index in the stored list.
  if (row < 0) {
    context_.Alerts.Run("No selected item", "Please select an item to edit.");
    return;
  }
  if (outlets_.ProfileEditor) outlets_.ProfileEditor->EditInit(row);
  RunEditorSheet();
  RefreshProfileList();
}

void ProfilePageController::FollowActivatedProfileAfterDelete(int deletedRow) {
  // The mark and the stored row stay with the activated profile: gone when it was the
  // deleted one, one row up when it stood below it.
  if (CurrentSelectedItem_ == deletedRow) {
    CurrentSelectedItem_ = -1;
  } else if (CurrentSelectedItem_ > deletedRow) {
    --CurrentSelectedItem_;
  }
  const ProfileEntry* record = recordActivate.Record();
  if (!record) return;
  const int selected = EntryNumber(*record, key::kSelected);
  // The stored record is dropped when its profile was deleted and rewritten with the lower row
  // when its profile moved up; a record for a row above the deleted one stays as it is.
  if (selected == deletedRow) {
    recordActivate.Forget(store_);
  } else if (selected > deletedRow) {
    ProfileEntry moved = *record;
    moved[key::kSelected] = ProfileNumberText(selected - 1);
    recordActivate.Save(store_, std::move(moved));
  }
}

void ProfilePageController::OnDelete() {
  Trace("OnDelete");
  const int row = SelectedRow();
  if (row < 0) {
    context_.Alerts.Run("No selected item", "Please select an item to delete.");
    return;
  }
  // Deleting cannot be undone: the user confirms it for the profile named.
  const std::string name = EntryText(records.Row(static_cast<std::size_t>(row)), key::kProfileName);
  // Declining the confirmation changes nothing.
  if (!context_.Alerts.Confirm("Delete the profile \"" + name + "\"?", "Delete")) return;
  records.Remove(static_cast<std::size_t>(row));
  // The file is written before the activation is followed and the defaults last;
  // RefreshProfileList then reads the list from the defaults first, so they must already hold the
  // shortened list.
  store_.WriteProfilesFile(records);
  FollowActivatedProfileAfterDelete(row);
  store_.StoreProfilesInDefaults(records);
  RefreshProfileList();
  // The mark is set again on the adjusted activated row after the table is rebuilt.
  model_->SetMarkedRow(CurrentSelectedItem_);
}
