// SPDX-License-Identifier: GPL-3.0-or-later
#include "survey/SiteSurveyPageController.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <QDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTableView>
#include <QWidget>

#include "driver/OidCatalogue.h"
#include "driver/ScanList.h"
#include "driver/ZX7100Access.h"
#include "driver/state/GlobalState.h"
#include "engine/TaskEngine.h"
#include "engine/TaskQueue.h"
#include "engine/WirelessTables.h"
#include "engine/WpaKeyText.h"
#include "pages/ProfileListAccess.h"
#include "platform/AlertPanel.h"
#include "platform/InternalConsistency.h"
#include "platform/qt/ConnectionEvents.h"
#include "platform/qt/RunLoopTimer.h"
#include "platform/qt/StatusTexts.h"
#include "profiles/ProfileEditorController.h"
#include "survey/AccessPointTableModel.h"
#include "survey/ElementWalk.h"
#include "survey/HiddenSSIDController.h"
#include "survey/JoinSupport.h"
#include "survey/SecurityKeyControls.h"
#include "survey/WEPSettingController.h"
#include "ui_SiteSurveyPage.h"

namespace {

// Each interval OnTimer probes the link, runs one task step and follows any join.
constexpr double kSurveyIntervalSeconds = 2.0;
constexpr int kSheetOK = 1;
// The tab of TabView that OnAddProfile brings to the front before it runs the profile editor.
constexpr int kProfileTabIndex = 0;

constexpr const char* kNoSelectionTitle = "No selected item";
constexpr const char* kNoSelectionMessage = "Please select an item to connect to.";
// What the element walk needs of a scan entry.
EntryElements ElementsOf(const ScanEntry& entry) {
  // The entry's length, infrastructure mode and IE area are all the walk reads; the rest of the
  // fixed record is left out.
  return {entry.Length(), entry.Fixed().InfrastructureMode, entry.IeArea()};
}

QString NetworkName(const NDIS_802_11_SSID& ssid) {
  // strnlen stops at the first zero byte or at the array's end, so a name that fills the array
  // still ends. SsidLength is not consulted, so an embedded zero cuts the name short.
  const char* bytes = reinterpret_cast<const char*>(ssid.Ssid);
  return QString::fromUtf8(bytes, static_cast<qsizetype>(strnlen(bytes, sizeof ssid.Ssid)));
}

// The six bytes in upper-case hex joined by dashes, for example 00-1A-2B-3C-4D-5E.
QString AddressText(const uint8_t (&mac)[6]) {
  return QString::asprintf("%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1], mac[2], mac[3], mac[4],
                           mac[5]);
}

QString NetworkTypeText(uint32_t infrastructureMode) {
  // A mode beyond the entries of strAryNetworkType shows as Unknown instead of indexing past the
  // table.
  if (infrastructureMode < std::size(strAryNetworkType)) {
    return QString::fromLatin1(strAryNetworkType[infrastructureMode]);
  }
  return QStringLiteral("Unknown");
}

void Trace(const char* format, const QString& text) {
  // Prints only when __DEBUG__ is set. The text is converted to UTF-8 to fill the %s in the
  // format.
  if (__DEBUG__) std::fprintf(stderr, format, text.toUtf8().constData());
}

// The encryption text of a connect or add-profile request: from the Privacy bit, then from
// every WPA element of the entry.
std::string EncryptionOf(const ScanEntry& entry) {
  // Starts from the same Privacy text as SurveyedSecurityOf, but the encryption-only walk produces
  // no authentication text.
  std::string encryption = entry.Fixed().Privacy != 0 ? strAryEncryption[Ndis802_11WEPEnabled]
                                                      : strAryEncryption[Ndis802_11WEPDisabled];
  WalkElementsEncryptionOnly(ElementsOf(entry), encryption);
  return encryption;
}

// Anything other than exactly "TKIP" counts as not TKIP, which sends callers to the second cipher
// choice (item 1, or Encryption3Enabled).
bool IsTkip(const std::string& encryption) {
  return encryption == "TKIP";
}

}  // namespace

// The table model and the sorting proxy are parented to this controller. The page widget is built
// from the generated form before anything refers to it.
SiteSurveyPageController::SiteSurveyPageController(AppContext& context, QObject* parent)
    : QObject(parent),
      context_(context),
      ui_(std::make_unique<Ui::SiteSurveyPage>()),
      tableData_(new AccessPointTableModel(this)),
      sortedRows_(new QSortFilterProxyModel(this)) {
  widget_ = new QWidget;
  ui_->setupUi(widget_);
  // The view shows the rows sorted (strongest signal first until the user picks another
  // column); the data keeps the scan list's order, which G_bCurSelItem and the connect
  // flow count in.
  sortedRows_->setSourceModel(tableData_);
  // Sorting compares the model's SortRole values rather than the displayed texts.
  sortedRows_->setSortRole(AccessPointTableModel::SortRole);
  ui_->ApList->setModel(sortedRows_);
  ui_->ApList->setSortingEnabled(true);
  ui_->ApList->sortByColumn(AccessPointTableModel::SignalColumn, Qt::DescendingOrder);

  QHeaderView* header = ui_->ApList->horizontalHeader();
  header->setSectionResizeMode(QHeaderView::Interactive);
  // The marker column keeps a fixed 28-pixel width. The other columns start at the set widths and
  // can be dragged.
  header->setSectionResizeMode(AccessPointTableModel::ConnectedMarker, QHeaderView::Fixed);
  header->resizeSection(AccessPointTableModel::ConnectedMarker, 28);
  header->resizeSection(AccessPointTableModel::SsidColumn, 150);
  header->resizeSection(AccessPointTableModel::BssidColumn, 135);
  header->resizeSection(AccessPointTableModel::SignalColumn, 100);  // bars, figure, sort mark
  header->resizeSection(AccessPointTableModel::ChannelColumn, 65);
  header->resizeSection(AccessPointTableModel::AuthenticationColumn, 100);
  header->resizeSection(AccessPointTableModel::EncryptionColumn, 90);
  header->setStretchLastSection(true);

  // The timer calls OnTimer on each interval. StartSiteSurveyTimer and StopSiteSurveyTimer control
  // the schedule.
  SiteSurveyTimer = new platform::RunLoopTimer(
      kSurveyIntervalSeconds, [this] { OnTimer(); }, this);

  // A child of the table's viewport, so it covers the rows area. It starts hidden;
  // ShowScanInProgress shows it.
  scanningNote_ = new QLabel(platform::status::Scanning(), ui_->ApList->viewport());
  scanningNote_->setObjectName(QStringLiteral("ScanningNote"));
  scanningNote_->setAccessibleName(QStringLiteral("ScanningNote"));
  scanningNote_->setAlignment(Qt::AlignCenter);
  scanningNote_->hide();

  connect(ui_->Rescan, &QPushButton::clicked, this, &SiteSurveyPageController::OnRescan);
  connect(ui_->Connect, &QPushButton::clicked, this, &SiteSurveyPageController::OnConnect);
  connect(ui_->AddProfile, &QPushButton::clicked, this, &SiteSurveyPageController::OnAddProfile);
}

SiteSurveyPageController::~SiteSurveyPageController() = default;

// OnConnect reads the current selection, not the index the double-click reports.
void SiteSurveyPageController::awakeFromNib() {
  // A double-click on a row connects to that network.
  connect(ui_->ApList, &QTableView::doubleClicked, this, &SiteSurveyPageController::OnConnect);
}

void SiteSurveyPageController::StartSiteSurveyTimer() {
  // One timer: a second start replaces the running schedule instead of adding another.
  SiteSurveyTimer->Invalidate();
  SiteSurveyTimer->Start();
}

void SiteSurveyPageController::StopSiteSurveyTimer() {
  // Invalidate alone stops the ticks; a later StartSiteSurveyTimer schedules them again.
  SiteSurveyTimer->Invalidate();
}

void SiteSurveyPageController::OnTimer() {
  // Without an adapter the whole tick is skipped, join following included. The order matters: the
  // probe sets linkSeenUp_, DoTask may send a join, and FollowJoin judges that join against this
  // same tick's probe.
  if (!G_bDeviceExist) return;
  ProbeConnectStatus();
  DoTask();
  FollowJoin();
}

void SiteSurveyPageController::OnRescan() {
  QueueRescan();
}

// The first selected view row is mapped back through the proxy to its data row, which is its
// scan-list index. The result is -1 when nothing is selected.
int SiteSurveyPageController::SelectedDataRow() const {
  const QModelIndexList rows = ui_->ApList->selectionModel()->selectedRows();
  if (rows.isEmpty()) return -1;
  return sortedRows_->mapToSource(rows.first()).row();
}

bool SiteSurveyPageController::TakeSelectedItem() {
  // Stored one-based so 0 means nothing is selected. For example, data row 4 gives item 5, and
  // SelectedEntry then reads list entry 4.
  CurrentSelectedItem = SelectedDataRow() + 1;
  if (CurrentSelectedItem == 0) {
    context_.Alerts.Run(kNoSelectionTitle, kNoSelectionMessage);
    return false;
  }
  return true;
}

std::optional<ScanEntry> SiteSurveyPageController::SelectedEntry() const {
  const ScanListView list = ScanListView::OfGlobalList();
  // Nothing when no item is taken or the list is empty. At also yields nothing for an index past
  // the current list.
  if (CurrentSelectedItem <= 0 || list.DeclaredCount() == 0) return std::nullopt;
  return list.At(static_cast<std::size_t>(CurrentSelectedItem - 1));
}

int SiteSurveyPageController::RunSheet(QDialog* dialog) {
  QMainWindow* mainWindow = outlets_.mainWindow;
  // The dialog is reparented onto the main window as a sheet only once. Without a main window it
  // runs as it stands.
  if (mainWindow && dialog->parentWidget() != mainWindow) {
    dialog->setParent(mainWindow, dialog->windowFlags() | Qt::Sheet);
  }
  dialog->setWindowModality(Qt::WindowModal);
  dialog->update();
  const int code = dialog->exec();  // ended by the dialog's OK (1) or Cancel (0)
  dialog->hide();
  return code;
}

bool SiteSurveyPageController::AskHiddenNetworkName() {
  if (!outlets_.HiddenSSID) return false;
  // Only OK copies a name: the one ReceiveHiddenSSID last stored, already clamped to the text
  // buffer.
  if (RunSheet(outlets_.HiddenSSID->window()) != kSheetOK) return false;
  // Zeroing first leaves every byte after the name at zero.
  SsidSet = NDIS_802_11_SSID{};
  SsidSet.SsidLength = static_cast<uint32_t>(HiddenSSIDlen);
  std::memcpy(SsidSet.Ssid, HiddenSSIDtext, static_cast<std::size_t>(HiddenSSIDlen));
  return true;
}

bool SiteSurveyPageController::AskSecuritySettings(unsigned kind, const std::string& encryption) {
  WEPSettingController* dialog = outlets_.WEPSetting;
  if (!dialog) return false;
  if (kind == static_cast<unsigned>(WpaKind::Wpa2Psk)) {
    dialog->setAuthenTypeComboText(SecurityKeyControls::kAuthenTextWpa2Psk);
    dialog->setAuthenTypeCombo(kAuthenItemWpa2Psk);
    dialog->OnSelchangeAuthType();
    dialog->setEncryTypeCombo(IsTkip(encryption) ? 0 : 1);
    dialog->OnSelchangeEncryptionType();
  } else if (kind == static_cast<unsigned>(WpaKind::WpaPsk) ||
             kind == static_cast<unsigned>(WpaKind::WpaNone)) {
    // WPA-PSK uses text set 1 (Open, Shared, WPA-PSK) and WPA-NONE uses set 0 (Open, Shared,
    // WPA-NONE). Both then select the third item.
    dialog->setAuthenTypeComboText(kind == static_cast<unsigned>(WpaKind::WpaPsk) ? 1 : 0);
    dialog->setAuthenTypeCombo(kAuthenItemWpa);
    dialog->OnSelchangeAuthType();
    dialog->setEncryTypeCombo(IsTkip(encryption) ? 0 : 1);
    dialog->OnSelchangeEncryptionType();
  } else {
    // A WEP network; the authentication list keeps the items of its last preparation.
    dialog->setAuthenTypeCombo(kAuthenItemOpen);
    dialog->OnSelchangeAuthType();
    dialog->setEncryTypeCombo(kEncryItemWep);
    dialog->OnSelchangeEncryptionType();
  }
  dialog->window()->update();
  dialog->clearText();
  // Cancel returns false, and OnConnect then sends nothing.
  return RunSheet(dialog->window()) == kSheetOK;
}

void SiteSurveyPageController::OnConnect() {
  if (__DEBUG__) std::fputs("#### SiteSurveyPageController - OnConnect ####\n", stderr);
  // G_bRescan is cleared here and again on success. An entry missing from the current list sets it
  // again.
  TimerCount = 0;
  G_bRescan = 0;
  if (!TakeSelectedItem()) return;
  if (__DEBUG__) {
    std::fprintf(stderr,
                 "**** SiteSurveyPageController - OnConnect --> CurrentSelectedItem = %d ****\n",
                 CurrentSelectedItem);
  }
  // An empty list at this point ends the connect without an alert.
  if (ScanListView::OfGlobalList().DeclaredCount() == 0) return;
  const std::optional<ScanEntry> entry = SelectedEntry();
  if (!entry) {
    // The row belongs to an older list than the current one: join nothing, and let the
    // next tick show the current list.
    G_bRescan = 1;
    return;
  }
  const NDIS_WLAN_BSSID_EX& bss = entry->Fixed();
  const std::string encryption = EncryptionOf(*entry);

  // The kind is read through CurrentSelectedItem, which TakeSelectedItem has just set, so these
  // calls must stay in this order.
  const unsigned kind = IsItemWPA();
  if (const std::optional<JoinRefusal> refusal = JoinRefusalOf(static_cast<WpaKind>(kind))) {
    context_.Alerts.Run(refusal->title, refusal->message);
    return;
  }

  ConnectTarget target;
  target.infrastructureMode = bss.InfrastructureMode;
  std::memcpy(target.bssid, bss.MacAddress, sizeof target.bssid);
  // An infrastructure network with a zero-length SSID is hidden and needs a name from the user. An
  // ad hoc entry is never treated as hidden.
  target.hidden = bss.InfrastructureMode == Ndis802_11Infrastructure && bss.Ssid.SsidLength == 0;
  if (target.hidden && !AskHiddenNetworkName()) return;
  target.ssid = target.hidden ? SsidSet : bss.Ssid;

  // Open means no Privacy bit and no WPA kind. For example, Privacy 0 together with a WPA-PSK
  // element still asks for a key.
  const bool open = bss.Privacy == 0 && kind == static_cast<unsigned>(WpaKind::None);
  if (!open && !AskSecuritySettings(kind, encryption)) return;

  // An open join passes no security settings; any other join uses what Security holds after the
  // sheet. A null record means the WPA key could not be used.
  std::unique_ptr<ProfileRecord> record = BuildConnectRecord(target, open ? nullptr : &Security);
  if (!record) {
    context_.Alerts.Run(kWpaKeyNotUsableAlert, "");
    return;
  }

  // For a hidden network SsidSet already holds the typed name; only a visible one copies the
  // scanned SSID.
  if (!target.hidden) SsidSet = bss.Ssid;
  std::memcpy(BssidSet, bss.MacAddress, sizeof BssidSet);
  G_bRescan = 0;
  // Read before the record moves into the queue. It decides which of SetSsid and SetBssid is
  // raised.
  const bool byName = record->data().bUseBssid == 0;
  SetTaskQueue(std::move(record));  // a full configuration task
  SetSsid = byName ? 1 : 0;
  SetBssid = byName ? 0 : 1;

  // The connection no longer comes from a profile.
  G_configFromProfile = 0;
  if (outlets_.ProfileList) outlets_.ProfileList->DisabledActivateProfile();
  // The rows are redrawn and the selection dropped, so a second Connect needs a new selection.
  tableData_->Reload();
  DeselectAll();
}

void SiteSurveyPageController::ReceiveWEPsetting(int authenType, int encryType, int selKeyIndex,
                                                 int key1Len, const uint8_t* key1Material,
                                                 int key2Len, const uint8_t* key2Material,
                                                 int key3Len, const uint8_t* key3Material,
                                                 int key4Len, const uint8_t* key4Material,
                                                 int wpaPskLen, const char* wpaPsk) {
  // Fills Security, which OnConnect hands to BuildConnectRecord for any join that is not open.
  Security.AuthenType = authenType;
  Security.EncryType = encryType;
  Security.SelKeyIndex = selKeyIndex;
  const int lengths[4] = {key1Len, key2Len, key3Len, key4Len};
  const uint8_t* materials[4] = {key1Material, key2Material, key3Material, key4Material};
  for (int n = 0; n < 4; ++n) {
    // A key holds at most 14 bytes; whatever the caller claims, nothing more is copied.
    const auto length = static_cast<uint8_t>(lengths[n]);
    // The cast keeps only the low 8 bits before the cap, so for example 260 becomes 4.
    Security.KeyLen[n] = std::min<uint8_t>(length, kWepKeyMaterialSize);
    // A null material leaves the stored bytes as they were, while KeyLen is still updated.
    if (materials[n] != nullptr) {
      std::memcpy(Security.KeyMaterial[n], materials[n], Security.KeyLen[n]);
    }
  }
  // The pre-shared key is always reset, so a null or empty one leaves it empty rather than keeping
  // the previous key.
  Security.WPAPSK.clear();
  if (wpaPsk != nullptr && wpaPskLen > 0) {
    Security.WPAPSK.assign(wpaPsk, static_cast<std::size_t>(wpaPskLen));
  }
}

void SiteSurveyPageController::ReceiveHiddenSSID(int length, const char* text) {
  // Clamped to 0 through the buffer size: a negative length copies nothing, and an over-long one
  // stops at the buffer's end.
  HiddenSSIDlen = std::clamp(length, 0, static_cast<int>(sizeof HiddenSSIDtext));
  if (text != nullptr) std::memcpy(HiddenSSIDtext, text, static_cast<std::size_t>(HiddenSSIDlen));
}

void SiteSurveyPageController::OnAddProfile() {
  if (__DEBUG__) std::fputs("#### SiteSurveyPageController - OnAddProfile ####\n", stderr);
  // Unlike OnConnect, an entry missing from the current list just ends here, with no rescan
  // requested.
  if (!TakeSelectedItem()) return;
  if (ScanListView::OfGlobalList().DeclaredCount() == 0) return;
  const std::optional<ScanEntry> entry = SelectedEntry();
  if (!entry) return;  // the row belongs to an older list than the current one
  const NDIS_WLAN_BSSID_EX& bss = entry->Fixed();

  const std::string name = entry->SsidText();  // bytes, not always UTF-8
  uint8_t bssid[6];
  std::memcpy(bssid, bss.MacAddress, sizeof bssid);
  // DSConfig holds a frequency. A frequency the channel table lacks is reported and stops the add.
  const int channel = FrequencyToChannel(bss.Configuration.DSConfig);
  if (channel < 0) {
    platform::ReportInternalInconsistency("SiteSurveyPageController", __LINE__);
    return;
  }

  int authenMode = Ndis802_11AuthModeOpen;
  // The defaults describe an open or WEP network from the Privacy bit. Only the three
  // pre-shared-key kinds override them; for example, WPA2-PSK with TKIP gives WPA2PSK and
  // Encryption2Enabled.
  int ecrypStatus = bss.Privacy != 0 ? Ndis802_11WEPEnabled : Ndis802_11WEPDisabled;
  const unsigned kind = IsItemWPA();
  if (kind == static_cast<unsigned>(WpaKind::WpaPsk) ||
      kind == static_cast<unsigned>(WpaKind::WpaNone) ||
      kind == static_cast<unsigned>(WpaKind::Wpa2Psk)) {
    authenMode = kind == static_cast<unsigned>(WpaKind::WpaPsk)    ? Ndis802_11AuthModeWPAPSK
                 : kind == static_cast<unsigned>(WpaKind::Wpa2Psk) ? Ndis802_11AuthModeWPA2PSK
                                                                   : Ndis802_11AuthModeWPANone;
    ecrypStatus =
        IsTkip(EncryptionOf(*entry)) ? Ndis802_11Encryption2Enabled : Ndis802_11Encryption3Enabled;
  }

  ProfileEditorController* editor = outlets_.ProfileEditor;
  if (!editor) return;
  // A refusal from the editor ends here, before the tab switch and the sheet.
  if (!editor->AddProfile(name, bssid, ecrypStatus, authenMode,
                          static_cast<int>(bss.InfrastructureMode), channel)) {
    return;
  }
  if (outlets_.TabView) outlets_.TabView->setCurrentIndex(kProfileTabIndex);
  RunSheet(editor->window());  // saving or discarding is the editor's business
  // The profile list is refreshed whatever the sheet's result.
  if (outlets_.ProfileList) outlets_.ProfileList->RefreshProfileList();
}

void SiteSurveyPageController::QueueRescan() {
  // The rescan never reads its record; the task carries an empty one.
  std::unique_ptr<ProfileData> task =
      ProfileData::setProfileData(std::make_unique<ProfileRecord>());
  task->setTaskType(kTaskRescan);
  TaskQueue::InsertTaskObject(std::move(task));
}

void SiteSurveyPageController::RefreshAPList() {
  RescanTimeFunc();
}

void SiteSurveyPageController::RescanTimeFunc() {
  if (__DEBUG__) std::fputs("#### SiteSurveyPageController - RefreshAPList ####\n", stderr);
  ClearAPList();

  // Rows and badges are built as parallel vectors, one barrier per row, and handed over together
  // in a single SetRows call.
  std::vector<AccessPoint> rows;
  std::vector<JoinBarrier> barriers;
  for (const ScanEntry& entry : ScanListView::OfGlobalList()) {
    const NDIS_WLAN_BSSID_EX& bss = entry.Fixed();
    const QString ssid = NetworkName(bss.Ssid);
    Trace("**** SiteSurveyPageController - RefreshAPList --> strSSID = %s ****\n", ssid);
    const QString bssid = AddressText(bss.MacAddress);
    Trace("**** SiteSurveyPageController - RefreshAPList --> strBSSID = %s ****\n", bssid);
    // The signal figure is the adapter's conversion of the RSSI, shown as a plain number.
    const QString signal = QString::number(context_.Adapter.ConvertRssiToSignalQuality(bss.Rssi));
    Trace("**** SiteSurveyPageController -  RefreshAPList --> strSignal = %s ****\n", signal);

    const int channelNumber = FrequencyToChannel(bss.Configuration.DSConfig);
    if (channelNumber < 0) {
      // The channel table covers every frequency the adapter reports. Show the rows built
      // so far; the next rebuild starts afresh.
      platform::ReportInternalInconsistency("SiteSurveyPageController", __LINE__);
      break;
    }
    if (__DEBUG__) {
      std::fprintf(stderr,
                   "**** SiteSurveyPageController - RefreshAPList --> Freq = %d, nChannel = %d, "
                   "SSID = %s ****\n",
                   static_cast<int>(bss.Configuration.DSConfig), channelNumber,
                   ssid.toUtf8().constData());
    }
    const QString channel = QString::number(channelNumber);
    Trace("**** SiteSurveyPageController -  RefreshAPList --> strChannel = %s ****\n", channel);

    const QString networkType = NetworkTypeText(bss.InfrastructureMode);
    Trace("**** SiteSurveyPageController -  RefreshAPList --> strNetworkType = %s ****\n",
          networkType);
    // One full walk gives both displayed texts and the badge, so the badge matches Connect's
    // refusal for the same entry.
    const SurveyedSecurity security = SurveyedSecurityOf(ElementsOf(entry), bss.Privacy != 0);

    rows.emplace_back(ssid, bssid, signal, channel, QString::fromStdString(security.authentication),
                      QString::fromStdString(security.encryption), networkType);
    barriers.push_back(security.barrier);
  }
  tableData_->SetRows(std::move(rows), std::move(barriers));
  // Rebuilding drops the selection, so a row taken before the rebuild no longer counts as
  // selected.
  DeselectAll();
}

void SiteSurveyPageController::ClearAPList() {
  tableData_->Clear();
}

void SiteSurveyPageController::DeselectAll() {
  ui_->ApList->clearSelection();
  ui_->ApList->setCurrentIndex(QModelIndex());
}

void SiteSurveyPageController::UpdateConnectStatus(const QString& text) {
  ui_->ConnectStatus->setText(text);
}

void SiteSurveyPageController::ProbeConnectStatus() {
  if (__DEBUG__) std::fputs("#### SiteSurveyPageController - ProbeConnectStatus ####\n", stderr);
  if (!G_bDeviceExist) return;
  // A rescan request is served first: the table is rebuilt from the current list and the request
  // cleared.
  if (G_bRescan) {
    RefreshAPList();
    G_bRescan = 0;
  }
  const int32_t markedBefore = G_bCurSelItem;
  // No row counts as marked until the search below finds the connected BSSID.
  G_bCurSelItem = -1;
  // The marker follows the link at once: a row marked before is redrawn without it (and
  // with it again below while the link is still up).
  if (markedBefore >= 0) tableData_->Reload();

  // A failed query leaves the cleared buffer, which reads as connected.
  uint32_t mediaState = 0;
  uint32_t returned = 0;
  const bool answered = context_.Adapter.OidQueryInformation(
      OID_GEN_MEDIA_CONNECT_STATUS, &mediaState, sizeof mediaState, &returned);
  // The tracker needs both an answer and a zero state. A failed query therefore reads as connected
  // for the rest of this probe, but never as link up for the join tracker.
  linkSeenUp_ = answered && mediaState == 0;
  // With the link down, or up while the radio is off, nothing is marked and no rescan is
  // requested.
  if (mediaState != 0) return;
  if (!G_bRadio) return;

  // G_bRescan is raised in advance and cleared only when the connected BSSID turns up in the list.
  TimerCount = -1;
  G_bRescan = 1;
  uint8_t bssid[6] = {};
  context_.Adapter.OidQueryInformation(OID_802_11_BSSID, bssid, sizeof bssid, &returned);

  // The row counts scan-list entries in list order, which is the model's data order, so
  // G_bCurSelItem is a data row, not a sorted view row.
  int32_t row = 0;
  for (const ScanEntry& entry : ScanListView::OfGlobalList()) {
    if (std::memcmp(entry.Fixed().MacAddress, bssid, sizeof bssid) == 0) {
      G_bCurSelItem = row;
      G_bRescan = 0;
      tableData_->Reload();
      break;
    }
    ++row;
  }
  // Connected to a network the list lacks: ask for a newer list, unless a task is running.
  if (G_bRescan && runFlag == 0) QueueRescan();
}

unsigned SiteSurveyPageController::IsItemWPA() const {
  if (__DEBUG__) std::fputs("#### SiteSurveyPageController - IsItemWPA ####\n", stderr);
  // No selection counts as an unprotected network.
  if (CurrentSelectedItem <= 0) return static_cast<unsigned>(WpaKind::None);
  // A row from an older list may lie beyond the current one.
  const std::optional<ScanEntry> entry =
      ScanListView::OfGlobalList().At(static_cast<std::size_t>(CurrentSelectedItem - 1));
  if (!entry) return static_cast<unsigned>(WpaKind::None);
  return static_cast<unsigned>(WpaKindOfEntry(ElementsOf(*entry)));
}

// The record moves into a configuration task; JoinAboutToBeSent later recognises the join by this
// task type.
void SiteSurveyPageController::SetTaskQueue(std::unique_ptr<ProfileRecord> record) {
  std::unique_ptr<ProfileData> task = ProfileData::setProfileData(std::move(record));
  task->setTaskType(kTaskConfigure);
  TaskQueue::InsertTaskObject(std::move(task));
}

void SiteSurveyPageController::resetFlag() {
  // Lowers both join-by flags that OnConnect raises.
  SetSsid = 0;
  SetBssid = 0;
}

void SiteSurveyPageController::DoTask() {
  // Read before ::DoTask runs, since running the task may take it off the queue. A join counts
  // only when a configuration task with a profile is at the front and no task is running.
  const std::optional<JoinTarget> join = JoinAboutToBeSent();
  ::DoTask(context_.Adapter, runFlag);
  if (!join) return;
  // The tracker learns of the join in the tick it was sent, so FollowJoin's EndOfTick counts from
  // this tick.
  joinOutcome_.JoinSent(*join);
  if (context_.Events) emit context_.Events->joining(join->name);
}

std::optional<JoinTarget> SiteSurveyPageController::JoinAboutToBeSent() const {
  const ProfileData* task = TaskQueue::GetTaskObject();
  if (task == nullptr || runFlag != 0 || task->getTaskType() != kTaskConfigure ||
      task->Profile() == nullptr) {
    return std::nullopt;
  }
  return JoinTargetOf(task->Profile()->data());
}

void SiteSurveyPageController::FollowJoin() {
  // The driver is reached only through the lambda, so EndOfTick decides whether this tick queries
  // it at all.
  const std::optional<JoinOutcomeTracker::Failure> failure =
      joinOutcome_.EndOfTick(linkSeenUp_, [this] { return QueryLastJoinResult(); });
  if (failure && context_.Events) emit context_.Events->joinFailed(failure->name, failure->reason);
}

std::optional<ZX_LAST_JOIN_RESULT> SiteSurveyPageController::QueryLastJoinResult() {
  ZX_LAST_JOIN_RESULT result{};
  uint32_t returned = 0;
  // A failed query and a short answer both give nullopt, the same as a request the driver cannot
  // serve.
  if (!context_.Adapter.OidQueryInformation(ZX_OID_802_11_LAST_JOIN_RESULT, &result, sizeof result,
                                            &returned) ||
      returned != sizeof result) {
    return std::nullopt;
  }
  return result;
}

void SiteSurveyPageController::ShowScanInProgress(bool scanning) {
  // The note shows only while a scan runs and the table is empty; rows already on screen keep it
  // hidden.
  scanningNote_->setVisible(scanning && tableData_->rowCount() == 0);
  if (scanning) {
    // Resized to the viewport on every scan because the view may have changed size since the last
    // one.
    scanningNote_->resize(ui_->ApList->viewport()->size());
    scanningNote_->repaint();  // the scan wait holds the event loop: paint the note now
  }
}
