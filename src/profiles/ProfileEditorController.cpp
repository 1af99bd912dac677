// SPDX-License-Identifier: GPL-3.0-or-later
#include "profiles/ProfileEditorController.h"

#include <cstdio>
#include <cstring>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>

#include "driver/DriverRecords.h"
#include "driver/ScanList.h"
#include "driver/state/GlobalState.h"
#include "engine/KeyCheck.h"
#include "engine/crypto/HexDecode.h"
#include "platform/AlertPanel.h"
#include "profiles/AccessibleNames.h"
#include "survey/KeyDialogKeyboard.h"
#include "survey/SecurityKeyControls.h"
#include "ui_ProfileEditorController.h"

using namespace profiles;

namespace {

// Item indices of the NetworkType and AuthenType combos. Items 2 and 3 of AuthenType are the ones
// whose wording setAuthenTypeComboText swaps.
constexpr int kNetworkAdHoc = 0;
constexpr int kNetworkInfrastructure = 1;
constexpr int kAuthWpaItem = 2;
constexpr int kAuthWpa2PskItem = 3;

// Twelve uppercase hex digits with no separators: bytes 00 1A 2B 3C 4D 5E give "001A2B3C4D5E". The
// buffer holds the 12 digits plus the terminating NUL. EditInit reads back only text of exactly
// this length.
QString FormatBssid(const std::array<uint8_t, 6>& bssid) {
  char text[13];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X%02X%02X", bssid[0], bssid[1], bssid[2],
                bssid[3], bssid[4], bssid[5]);
  return QString::fromLatin1(text);
}

// The UTF-8 bytes of a QString, the form profile entries and ssidBytes_ hold.
std::string Text(const QString& text) {
  return text.toUtf8().toStdString();
}

// How a network name's bytes are shown; bytes that are not UTF-8 show as U+FFFD, so the
// text alone cannot give the bytes back.
QString SsidDisplayText(const std::string& bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

ProfileEditorController::ProfileEditorController(AppContext& context, QObject* parent)
    : QObject(parent), context_(context), ui_(std::make_unique<Ui::ProfileEditorController>()) {
  // The dialog has no Qt parent; the destructor deletes it.
  window_ = new QDialog;
  ui_->setupUi(window_);
  keyControls_ = std::make_unique<SecurityKeyControls>(SecurityKeyControls::Outlets{
      ui_->AuthenType,
      ui_->EncryType,
      ui_->WPAPreSharedKey,
      {ui_->WEPKey1Radio, ui_->WEPKey2Radio, ui_->WEPKey3Radio, ui_->WEPKey4Radio},
      {ui_->WEPKey1Combo, ui_->WEPKey2Combo, ui_->WEPKey3Combo, ui_->WEPKey4Combo},
      {ui_->WEPKey1Text, ui_->WEPKey2Text, ui_->WEPKey3Text, ui_->WEPKey4Text}});
  keyboard_ = new KeyDialogKeyboard(window_, ui_->OKButton, ui_->buttonLayout,
                                    {ui_->ProfileName, ui_->WEPKey1Text, ui_->WEPKey2Text,
                                     ui_->WEPKey3Text, ui_->WEPKey4Text, ui_->WPAPreSharedKey},
                                    {ui_->WEPKey1Text, ui_->WEPKey2Text, ui_->WEPKey3Text,
                                     ui_->WEPKey4Text, ui_->WPAPreSharedKey});
  NameControlsForAccessibility(window_);

  connect(ui_->OKButton, &QPushButton::clicked, this, &ProfileEditorController::OnOK);
  connect(ui_->CancelButton, &QPushButton::clicked, this, &ProfileEditorController::OnCANCEL);
  // Closing the sheet any other way (Escape) is a Cancel too.
  connect(window_, &QDialog::rejected, this, &ProfileEditorController::ReleaseRecords);
  // Only the user's choices run the rules: the openings select items without them.
  connect(ui_->NetworkType, &QComboBox::activated, this, &ProfileEditorController::OnNetworkType);
  connect(ui_->AuthenType, &QComboBox::activated, this,
          &ProfileEditorController::OnSelchangeAuthType);
  connect(ui_->EncryType, &QComboBox::activated, this,
          &ProfileEditorController::OnSelchangeEncryptionType);
  connect(ui_->RtsThresholdCheck, &QCheckBox::toggled, this, &ProfileEditorController::OnSelRTS);
  // valueChanged also fires for setValue from code, so the text follows the slider however it
  // moves.
  connect(ui_->RtsThresholdSlider, &QSlider::valueChanged, this,
          &ProfileEditorController::OnRtsSlider);
  connect(ui_->FragThresholdCheck, &QCheckBox::toggled, this, &ProfileEditorController::OnSelFrag);
  connect(ui_->FragThresholdSlider, &QSlider::valueChanged, this,
          &ProfileEditorController::OnFragSlider);
  // The name's bytes follow the user: a chosen list item gives its scan entry's bytes, a
  // typed name its UTF-8 bytes.
  connect(ui_->SSID, &QComboBox::currentIndexChanged, this,
          [this](int) { SsidFollowsCurrentItem(); });
  // textEdited fires only for typing, never for setEditText. A name placed by code therefore keeps
  // the bytes set for it, while typing after an item pick replaces that item's bytes with the
  // typed UTF-8.
  connect(ui_->SSID->lineEdit(), &QLineEdit::textEdited, this,
          [this](const QString& typed) { ssidBytes_ = Text(typed); });
}

ProfileEditorController::~ProfileEditorController() {
  std::fputs("ProfileEditorController - dealloc \n", stderr);
  // The records list is still held only if no OK, Cancel or rejection has followed the last
  // opening. In that case the loaded list is written back through the store before both are
  // released and the dialog is deleted.
  if (records) saveProfile();
  ReleaseRecords();
  delete window_;
}

// Resets selFlag, which the authentication rule passes to RebuildEncryptionList, and bHidden. It
// also shows the channel controls, which OnNetworkType hides for infrastructure.
void ProfileEditorController::awakeFromNib() {
  selFlag = 0;
  bHidden = 0;
  ui_->ChannelText->show();
  ui_->Channel->show();
}

void ProfileEditorController::LoadRecords() {
  // Each opening builds a new store over context_.Defaults, replacing any earlier one. records
  // then holds the list as it is now, and OnOK appends to it or replaces a row in it.
  store_.emplace(context_.Defaults);
  records = store_->LoadProfiles();
}

void ProfileEditorController::ReleaseRecords() {
  // Once both are reset, saveProfile does nothing until the next LoadRecords.
  records.reset();
  store_.reset();
}

// --- Openings --------------------------------------------------------------------------

void ProfileEditorController::AddInit() {
  // IsNewData 1 makes OnOK append, and makes createProfileData derive the BSSID from the name
  // choice.
  IsNewData = 1;
  LoadRecords();

  ui_->TabView->setCurrentIndex(0);
  GetBssidList();
  // Needs records loaded above. With no profile whose name contains PROF, the name offered is
  // PROF1.
  ui_->ProfileName->setText(GetNextProfileName());

  ui_->CamWhenAcPower->setChecked(false);
  // Selections made by code do not emit activated, so each one is followed by its rule called by
  // hand.
  SelectComboItem(ui_->AuthenType, 0);
  OnSelchangeAuthType();
  SelectComboItem(ui_->Channel, 0);
  // Selected after OnSelchangeAuthType has run RebuildEncryptionList; the encryption rule then
  // runs on this item.
  SelectComboItem(ui_->EncryType, 0);
  OnSelchangeEncryptionType();
  // Infrastructure, without the network-type rule: the channel controls and the third
  // authentication item stay as the previous opening left them.
  SelectComboItem(ui_->NetworkType, kNetworkInfrastructure);

  SelectComboItem(ui_->PreambleType, 0);
  ui_->CAM->setChecked(true);
  ui_->PSMode->setChecked(false);
  SelectComboItem(ui_->TxPower, 0);

  // The first item added by GetBssidList became current, so without this line the first scanned
  // name would be the default. With no items, clear() already left the text empty.
  if (ui_->SSID->count() > 0) ui_->SSID->setEditText(QString());
  // setEditText emits neither textEdited nor an index change, so the bytes are set here by hand:
  // empty to match the empty field.
  ssidBytes_ = Text(ui_->SSID->currentText());
  ClearKeys();
  window_->update();
}

void ProfileEditorController::EditInit(int index) {
  ui_->TabView->setCurrentIndex(0);
  IsNewData = 0;
  // Kept for OnOK's Replace.
  modifyIndex = index;
  LoadRecords();
  // An index out of range leaves the controls as the previous opening left them. IsNewData 0 and
  // modifyIndex stay set, so OnOK still takes the Replace path with that index.
  if (index < 0 || static_cast<std::size_t>(index) >= records->RowCount()) return;
  const ProfileEntry entry = records->Row(static_cast<std::size_t>(index));

  ui_->ProfileName->setText(QString::fromStdString(EntryText(entry, key::kProfileName)));
  ui_->CamWhenAcPower->setChecked(EntryNumber(entry, key::kAcPowerCam) != 0);

  SelectComboItem(ui_->NetworkType, EntryNumber(entry, key::kNetworkType));
  // The network type comes first with its rule run by hand. OnNetworkType resets the
  // authentication wording, which the lines below may then override.
  OnNetworkType();
  const int authentication = EntryNumber(entry, key::kAuthenticationType);
  // An ad hoc profile added from a surveyed WPA2-PSK network stores item 4, which the
  // ordinary ad hoc list lacks; the list offers it so that OK stores it again.
  if (ui_->NetworkType->currentIndex() == kNetworkAdHoc && authentication == kAuthWpa2PskItem) {
    setAuthenTypeComboText(SecurityKeyControls::kAuthenTextWpaNoneWpa2Psk);
  }
  SelectComboItem(ui_->AuthenType, authentication);
  OnSelchangeAuthType();

  // Stored channels count from 1 and items from 0, so channel 6 selects item 5. createProfileData
  // stores the item's text, not its index.
  SelectComboItem(ui_->Channel, EntryNumber(entry, key::kChannel) - 1);
  SelectComboItem(ui_->EncryType, EntryNumber(entry, key::kEncryptionType));
  OnSelchangeEncryptionType();

  SelectComboItem(ui_->PreambleType, EntryNumber(entry, key::kPreambleType));
  const bool powerSaving = EntryNumber(entry, key::kPowerSaveMode) != 0;
  // Set as an opposite pair, so the two power-mode buttons never both read as chosen.
  ui_->PSMode->setChecked(powerSaving);
  ui_->CAM->setChecked(!powerSaving);
  SelectComboItem(ui_->TxPower, EntryNumber(entry, key::kTxPower));

  // The thresholds go in as the stored text; their checkboxes and sliders are left as they were.
  ui_->RtsThresholdText->setText(QString::fromStdString(EntryText(entry, key::kRtsThreshold)));
  ui_->FragThresholdText->setText(
      QString::fromStdString(EntryText(entry, key::kFragmentationThreshold)));

  // The scan list is rebuilt on each opening. Selecting a matching item sets ssidBytes_ through
  // currentIndexChanged, but the last two lines make the stored bytes win either way. They also
  // cover a name no scan shows, and a name that is not UTF-8, which displays with U+FFFD while
  // ssidBytes_ keeps the real bytes.
  GetBssidList();
  const std::string ssid = EntrySsid(entry);
  const int item = ScannedItemOf(ssid);
  if (item >= 0) ui_->SSID->setCurrentIndex(item);
  ui_->SSID->setEditText(SsidDisplayText(ssid));
  ssidBytes_ = ssid;

  QComboBox* types[] = {ui_->WEPKey1Combo, ui_->WEPKey2Combo, ui_->WEPKey3Combo, ui_->WEPKey4Combo};
  QLineEdit* texts[] = {ui_->WEPKey1Text, ui_->WEPKey2Text, ui_->WEPKey3Text, ui_->WEPKey4Text};
  QRadioButton* radios[] = {ui_->WEPKey1Radio, ui_->WEPKey2Radio, ui_->WEPKey3Radio,
                            ui_->WEPKey4Radio};
  for (int n = 0; n < 4; ++n) {
    SelectComboItem(types[n], EntryNumber(entry, key::kWepKeyType[n]));
    texts[n]->setText(QString::fromStdString(EntryText(entry, key::kWepKey[n])));
  }
  const int transmitKey = EntryNumber(entry, key::kWepKeyUse);
  // A stored transmit-key index outside 0..3 leaves the radio choice untouched.
  if (transmitKey >= 0 && transmitKey < 4) radios[transmitKey]->setChecked(true);

  ui_->WPAPreSharedKey->setText(QString::fromStdString(EntryText(entry, key::kWpaPsk)));

  if (EntryNumber(entry, key::kNetworkType) != 0) {
    // Twelve hexadecimal digits; anything else (a hand edit) gives no address.
    const std::string bssid = EntryText(entry, key::kBssid);
    // Cleared first, so an entry whose text is not twelve characters long gives a zeroed address.
    copyBSSID.fill(0);
    // Reads the 12 digits into the 6 bytes of copyBSSID, the reverse of FormatBssid.
    if (bssid.size() == 12) AtoH(bssid.c_str(), copyBSSID.data(), 6);
  }
  // Kept as loaded; for an edit, createProfileData stores it back unchanged.
  bHidden = static_cast<char>(EntryNumber(entry, key::kHidden));
  window_->update();
}

bool ProfileEditorController::AddProfile(const std::string& ssid, const uint8_t bssid[6],
                                         int ecrypStatus, int authenMode, int networkType,
                                         int channel) {
  ui_->TabView->setCurrentIndex(0);
  IsNewData = 1;
  LoadRecords();
  ui_->ProfileName->setText(GetNextProfileName());
  ui_->CamWhenAcPower->setChecked(false);

  int authItem = 0;
  // The wording is swapped before the item is selected and its rule runs. For example, authenMode
  // 5 with ecrypStatus 6 ends on item 2 in wording 0, with encryption item 1.
  switch (authenMode) {
    case 1:
      authItem = 1;
      break;
    case 3:
    case 4:
      setAuthenTypeComboText(1);
      authItem = kAuthWpaItem;
      break;
    case 5:
      setAuthenTypeComboText(0);
      authItem = kAuthWpaItem;
      break;
    case Ndis802_11AuthModeWPA2PSK:
      setAuthenTypeComboText(networkType == kNetworkAdHoc
                                 ? SecurityKeyControls::kAuthenTextWpaNoneWpa2Psk
                                 : SecurityKeyControls::kAuthenTextWpa2Psk);
      authItem = kAuthWpa2PskItem;
      break;
    default:
      authItem = 0;
      break;
  }
  SelectComboItem(ui_->AuthenType, authItem);
  OnSelchangeAuthType();

  SelectComboItem(ui_->Channel, channel - 1);
  int encryItem = 0;
  // For the WPA and WPA2-PSK items, ecrypStatus 6 picks encryption item 1; for the others,
  // ecrypStatus 0 does. So authenMode 1 with ecrypStatus 0 selects item 1, and any other status
  // selects item 0.
  if (authItem == kAuthWpaItem || authItem == kAuthWpa2PskItem) {
    encryItem = ecrypStatus == 6 ? 1 : 0;
  } else {
    encryItem = ecrypStatus == 0 ? 1 : 0;
  }
  SelectComboItem(ui_->EncryType, encryItem);
  OnSelchangeEncryptionType();

  // Without the network-type rule, as for AddInit. An automatic network (2) is kept as
  // infrastructure.
  SelectComboItem(ui_->NetworkType,
                  networkType == kNetworkAdHoc ? kNetworkAdHoc : kNetworkInfrastructure);

  SelectComboItem(ui_->PreambleType, 0);
  ui_->PSMode->setChecked(false);
  ui_->CAM->setChecked(true);
  SelectComboItem(ui_->TxPower, 0);

  GetBssidList();
  const int item = ScannedItemOf(ssid);
  // setCurrentIndex emits nothing when the index is already current, so SsidFollowsCurrentItem is
  // called by hand. With an empty list it falls back to the field's text.
  if (item >= 0) {
    ui_->SSID->setCurrentIndex(item);
  } else if (ui_->SSID->count() > 0) {
    ui_->SSID->setCurrentIndex(0);
  }
  SsidFollowsCurrentItem();

  ClearKeys();
  window_->update();
  // Copied only for a non-null pointer; with null, copyBSSID keeps what an earlier opening left.
  // createProfileData uses it for a typed infrastructure name.
  if (bssid) std::memcpy(copyBSSID.data(), bssid, 6);
  return true;
}

void ProfileEditorController::ClearKeys() {
  // Each key type goes back to item 0 and each key field is emptied, with key 1 as the transmit
  // key, so an addition shows no keys from an earlier opening.
  for (QComboBox* type :
       {ui_->WEPKey1Combo, ui_->WEPKey2Combo, ui_->WEPKey3Combo, ui_->WEPKey4Combo}) {
    SelectComboItem(type, 0);
  }
  for (QLineEdit* text : {ui_->WEPKey1Text, ui_->WEPKey2Text, ui_->WEPKey3Text, ui_->WEPKey4Text}) {
    text->clear();
  }
  ui_->WPAPreSharedKey->clear();
  ui_->WEPKey1Radio->setChecked(true);
}

// --- Control rules -----------------------------------------------------------------------

void ProfileEditorController::OnNetworkType() {
  // Preamble and channel apply only ad hoc, so they are enabled or shown only then. After the
  // wording swap, the authentication rule reruns, and it reruns the encryption rule in turn.
  const bool adHoc = ui_->NetworkType->currentIndex() == kNetworkAdHoc;
  ui_->PreambleType->setEnabled(adHoc);
  ui_->ChannelText->setVisible(adHoc);
  ui_->Channel->setVisible(adHoc);
  // Infrastructure networks also offer WPA2-PSK; ad hoc networks keep WPA-None.
  setAuthenTypeComboText(adHoc ? SecurityKeyControls::kAuthenTextWpaNone
                               : SecurityKeyControls::kAuthenTextWpa2Psk);
  OnSelchangeAuthType();
  window_->update();
}

void ProfileEditorController::setAuthenTypeComboText(int n) {
  keyControls_->SetAuthenTypeComboText(n);
}

// These two select without running any rule; a caller that needs the rules calls
// OnSelchangeAuthType or OnSelchangeEncryptionType afterwards.
void ProfileEditorController::setAuthenTypeCombo(int index) {
  SelectComboItem(ui_->AuthenType, index);
}

void ProfileEditorController::setEncryTypeCombo(int index) {
  SelectComboItem(ui_->EncryType, index);
}

void ProfileEditorController::OnSelchangeAuthType() {
  // In this file only awakeFromNib sets selFlag, to 0.
  keyControls_->RebuildEncryptionList(selFlag);
  OnSelchangeEncryptionType();
}

void ProfileEditorController::OnSelchangeEncryptionType() {
  keyControls_->ApplyEnablingRules();
}

void ProfileEditorController::OnSelRTS() {
  // toggled fires for setChecked from code as well, so the slider and text follow the box either
  // way.
  const bool on = ui_->RtsThresholdCheck->isChecked();
  ui_->RtsThresholdSlider->setEnabled(on);
  ui_->RtsThresholdText->setEnabled(on);
}

void ProfileEditorController::OnRtsSlider() {
  // The slider value becomes decimal text: 2347 gives "2347".
  ui_->RtsThresholdText->setText(QString::number(ui_->RtsThresholdSlider->value()));
}

void ProfileEditorController::OnSelFrag() {
  const bool on = ui_->FragThresholdCheck->isChecked();
  ui_->FragThresholdSlider->setEnabled(on);
  ui_->FragThresholdText->setEnabled(on);
}

void ProfileEditorController::OnFragSlider() {
  ui_->FragThresholdText->setText(QString::number(ui_->FragThresholdSlider->value()));
}

// --- Names -------------------------------------------------------------------------------

void ProfileEditorController::GetBssidList() {
  // Clearing makes the index -1 and emits currentIndexChanged, so SsidFollowsCurrentItem takes the
  // field's text. Callers therefore set ssidBytes_ after this call. scanned_ is rebuilt in list
  // order, so item n matches scanned_[n].
  ui_->SSID->clear();
  scanned_.clear();
  for (const ScanEntry& entry : ScanListView::OfGlobalList()) {
    ScannedNetwork network;
    // The raw name bytes and the 6 address bytes are kept apart from the shown text, so names that
    // are not UTF-8 keep their bytes.
    network.ssid = entry.SsidText();
    std::memcpy(network.bssid.data(), entry.Fixed().MacAddress, 6);
    scanned_.push_back(std::move(network));
  }
  // Items are added once the list is complete: adding the first one makes it current.
  for (const ScannedNetwork& network : scanned_) ui_->SSID->addItem(SsidDisplayText(network.ssid));
}

int ProfileEditorController::ScannedItemOf(const std::string& ssid) const {
  // An exact byte comparison. With duplicate names the first scanned item wins; the result is -1
  // when the name is absent.
  for (std::size_t item = 0; item < scanned_.size(); ++item) {
    if (scanned_[item].ssid == ssid) return static_cast<int>(item);
  }
  return -1;
}

void ProfileEditorController::SsidFollowsCurrentItem() {
  const int item = ui_->SSID->currentIndex();
  // An index of -1 after clear(), or one past scanned_, falls back to the field's text as UTF-8.
  if (item >= 0 && static_cast<std::size_t>(item) < scanned_.size()) {
    ssidBytes_ = scanned_[static_cast<std::size_t>(item)].ssid;
  } else {
    ssidBytes_ = Text(ui_->SSID->currentText());
  }
}

std::string ProfileEditorController::SsidBytes() const {
  const QString shown = ui_->SSID->currentText();
  // The bytes the field was given or the user chose, as long as it still shows them.
  if (shown == SsidDisplayText(ssidBytes_)) return ssidBytes_;
  // Changed without a user action (by a program): an item's bytes, else the text's.
  const int item = ui_->SSID->currentIndex();
  // A current item still showing its own text gives its scan bytes. Text edited over a current
  // item no longer matches, so it falls to UTF-8.
  if (item >= 0 && static_cast<std::size_t>(item) < scanned_.size() &&
      shown == ui_->SSID->itemText(item)) {
    return scanned_[static_cast<std::size_t>(item)].ssid;
  }
  return Text(shown);
}

QString ProfileEditorController::GetNextProfileName() const {
  int highest = 0;
  // Names are upper-cased first, so a lower-case "prof" counts as well.
  if (records) {
    for (std::size_t row = 0; row < records->RowCount(); ++row) {
      const QString name =
          QString::fromStdString(EntryText(records->Row(row), key::kProfileName)).toUpper();
      if (!name.contains(QLatin1String("PROF"))) continue;
      // The number is read from the fifth character on, wherever "PROF" stood.
      highest = std::max(highest, ReadProfileNumber(Text(name.mid(4))));
    }
  }
  // highest is widened to qint64 before adding 1, so a highest of 2147483647 gives PROF2147483648
  // instead of overflowing int.
  return QStringLiteral("PROF%1").arg(static_cast<qint64>(highest) + 1);
}

// --- OK and Cancel -----------------------------------------------------------------------

ProfileEntry ProfileEditorController::createProfileData() {
  // Numbers are written as text through ProfileNumberText and texts as UTF-8, each wrapped as a
  // PlistValue.
  auto number = [](int value) { return platform::PlistValue(ProfileNumberText(value)); };
  auto text = [](const QString& value) { return platform::PlistValue(Text(value)); };

  ProfileEntry entry;
  entry[key::kProfileName] = text(ui_->ProfileName->text());
  entry[key::kAcPowerCam] = number(ui_->CamWhenAcPower->isChecked() ? 1 : 0);
  // These combos store item indices that EditInit selects back directly. The channel is the
  // exception: it is stored as text and read back minus 1.
  entry[key::kAuthenticationType] = number(ui_->AuthenType->currentIndex());
  entry[key::kChannel] = text(ui_->Channel->currentText());
  entry[key::kEncryptionType] = number(ui_->EncryType->currentIndex());
  entry[key::kFragmentationThreshold] = text(ui_->FragThresholdText->text());
  entry[key::kNetworkType] = number(ui_->NetworkType->currentIndex());
  entry[key::kPreambleType] = number(ui_->PreambleType->currentIndex());
  entry[key::kPowerSaveMode] = number(ui_->PSMode->isChecked() ? 1 : 0);
  entry[key::kRtsThreshold] = text(ui_->RtsThresholdText->text());
  // SsidBytes rather than the field's text, so a scanned name that is not UTF-8 keeps its bytes.
  const std::string ssid = SsidBytes();
  entry[key::kSsid] = SsidValue(ssid);
  entry[key::kTxPower] = number(ui_->TxPower->currentIndex());

  QComboBox* types[] = {ui_->WEPKey1Combo, ui_->WEPKey2Combo, ui_->WEPKey3Combo, ui_->WEPKey4Combo};
  QLineEdit* texts[] = {ui_->WEPKey1Text, ui_->WEPKey2Text, ui_->WEPKey3Text, ui_->WEPKey4Text};
  QRadioButton* radios[] = {ui_->WEPKey1Radio, ui_->WEPKey2Radio, ui_->WEPKey3Radio,
                            ui_->WEPKey4Radio};
  int transmitKey = 0;
  // Scanning from key 4 down to key 1 leaves the lowest checked radio. With none checked, the
  // transmit key is 0.
  for (int n = 3; n >= 0; --n) {
    if (radios[n]->isChecked()) transmitKey = n;
  }
  for (int n = 0; n < 4; ++n) {
    entry[key::kWepKey[n]] = text(texts[n]->text());
    entry[key::kWepKeyType[n]] = number(types[n]->currentIndex());
  }
  entry[key::kWepKeyUse] = number(transmitKey);
  entry[key::kWpaPsk] = text(ui_->WPAPreSharedKey->text());

  QString bssid;
  // For an addition there are three cases. A scan item still holding these bytes gives that
  // network's address and marks it visible. A typed infrastructure name keeps copyBSSID and marks
  // it hidden. A typed ad hoc name stores an empty BSSID.
  if (IsNewData == 1) {
    const int item = ui_->SSID->currentIndex();
    const bool pickedFromScan = item >= 0 && static_cast<std::size_t>(item) < scanned_.size() &&
                                scanned_[static_cast<std::size_t>(item)].ssid == ssid;
    if (pickedFromScan) {
      bssid = FormatBssid(scanned_[static_cast<std::size_t>(item)].bssid);
      bHidden = 0;
    } else if (ui_->NetworkType->currentIndex() == kNetworkInfrastructure) {
      // A typed name in infrastructure: a network that hides its name.
      bssid = FormatBssid(copyBSSID);
      bHidden = 1;
    } else {
      bHidden = 0;
    }
  } else {
    // An edit keeps the address read in EditInit, and bHidden as loaded.
    bssid = FormatBssid(copyBSSID);
  }
  entry[key::kBssid] = text(bssid);
  // Stored as 0 or 1 whatever value bHidden holds.
  entry[key::kHidden] = number(bHidden ? 1 : 0);
  return entry;
}

void ProfileEditorController::saveProfile() {
  // Needs both store and list, which are held only between an opening and its OK, Cancel or
  // rejection.
  if (store_ && records) store_->SaveProfiles(*records);
}

bool ProfileEditorController::VerifyKey() {
  return keyControls_->VerifyKey(context_.Alerts);
}

void ProfileEditorController::OnOK() {
  // VerifyKey shows its complaint through context_.Alerts. On false, the dialog stays open with
  // the list still held.
  if (!VerifyKey()) return;
  // Reloads when nothing is held, so OK still has a list to change.
  if (!records) LoadRecords();
  ProfileEntry entry = createProfileData();
  if (IsNewData == 1) {
    records->Append(std::move(entry));
  } else if (!records->Replace(static_cast<std::size_t>(modifyIndex), entry)) {
    // The row being edited is gone (the list changed underneath): keep the work.
    records->Append(std::move(entry));
  }
  // Saved before the release, since saveProfile needs both. done(1) ends the dialog with result 1
  // and does not emit rejected.
  saveProfile();
  ReleaseRecords();
  window_->done(1);
}

void ProfileEditorController::OnCANCEL() {
  ReleaseRecords();
  // done(0) emits rejected, so ReleaseRecords runs a second time through that connection.
  // Resetting empty optionals does nothing.
  window_->done(0);
}
