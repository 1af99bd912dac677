// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitor/LinkStatusPageController.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <QVBoxLayout>
#include <QWidget>

#include "driver/DriverRecords.h"
#include "driver/OidCatalogue.h"
#include "driver/ZX7100Access.h"
#include "driver/state/GlobalState.h"
#include "engine/WirelessTables.h"
#include "monitor/LinkFigures.h"
#include "monitor/LinkHistoryChart.h"
#include "platform/InternalConsistency.h"
#include "platform/qt/RunLoopTimer.h"
#include "survey/SiteSurveyPageController.h"
#include "ui_LinkStatusPage.h"

namespace {

// Seconds between refreshes, passed to the run-loop timer.
constexpr double kRefreshIntervalSeconds = 2.0;

// Queries `oid` into `record`, cleared first, so that a failed query reads as zeros.
template <typename Record>
bool Query(ZX7100Access& adapter, uint32_t oid, Record& record) {
  // Zeroing the record first means a failed query leaves zeros, which the callers read as no data.
  std::memset(&record, 0, sizeof record);
  uint32_t returned = 0;
  // The byte count the driver returns is not checked.
  return adapter.OidQueryInformation(oid, &record, sizeof record, &returned);
}

// strnlen is limited to the buffer size, so a name that fills every byte with no terminator is
// still read only within Ssid. SsidLength is not used here.
QString NetworkName(const NDIS_802_11_SSID& ssid) {
  return QString::fromUtf8(
      reinterpret_cast<const char*>(ssid.Ssid),
      static_cast<qsizetype>(strnlen(reinterpret_cast<const char*>(ssid.Ssid), sizeof ssid.Ssid)));
}

// Writes the address as six upper-case hex pairs joined by dashes.
QString AddressText(const uint8_t (&mac)[6]) {
  return QString::asprintf("%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1], mac[2], mac[3], mac[4],
                           mac[5]);
}

}  // namespace

// context.Events may be null; LinkTransitions then only tracks the state.
LinkStatusPageController::LinkStatusPageController(AppContext& context, QObject* parent)
    : QObject(parent),
      context_(context),
      ui_(std::make_unique<Ui::LinkStatusPage>()),
      linkTransitions_(context.Events) {
  widget_ = new QWidget;
  ui_->setupUi(widget_);
  // The chart takes the lower half of the page.
  historyChart_ = new LinkHistoryChart(widget_);
  // Swaps the bottom spacer for the chart with stretch 1, so the chart takes the remaining height.
  // After removeItem the layout no longer owns the spacer, so it is deleted here.
  ui_->pageLayout->removeItem(ui_->bottomSpacer);
  delete ui_->bottomSpacer;
  ui_->pageLayout->addWidget(historyChart_, 1);
  // The history clock starts before the timer exists, so every recorded time is at least 0.
  historyClock_.start();
  refreshTimer_ = new platform::RunLoopTimer(
      kRefreshIntervalSeconds, [this] { OnTimer(); }, this);
}

LinkStatusPageController::~LinkStatusPageController() = default;

// The smoothed figures go back to 0, meaning no sample yet. The byte counters become the
// throughput baseline, and a failed query leaves that baseline at 0.
void LinkStatusPageController::awakeFromNib() {
  TxCount = 0;
  RxCount = 0;
  ChannelQuality = 0;
  SignalQuality = 0;

  ZX_802_11_LINK_STATUS linkStatus;
  Query(context_.Adapter, ZX_OID_802_11_QUERY_LINK_STATUS, linkStatus);
  TxCount = linkStatus.TxBytes;
  RxCount = linkStatus.RxBytes;

  ui_->LinkQuality->setRange(0, 100);
  ui_->SignalStrength->setRange(0, 100);
  // Refreshes begin only here, not in the constructor.
  refreshTimer_->Start();
}

void LinkStatusPageController::OnTimer() {
  if (__DEBUG__) std::fputs("#### LinkStatusPageController - OnTimer ####\n", stderr);

  // The order of checks sets the status. With no device, or when the media-state query fails, the
  // page shows "No Device!!". When the state is nonzero it shows the not-connected text. Only a
  // state of 0 reaches RefreshConnected.
  if (!G_bDeviceExist) {
    ShowUnlinked(QStringLiteral("No Device!!"));
    return;
  }
  uint32_t mediaState = 0;
  if (!Query(context_.Adapter, OID_GEN_MEDIA_CONNECT_STATUS, mediaState)) {
    ShowUnlinked(QStringLiteral("No Device!!"));
    return;
  }
  if (mediaState != 0) {
    ShowUnlinked(NotConnectedStatus());
    return;
  }
  RefreshConnected();
}

QString LinkStatusPageController::NotConnectedStatus() {
  // Shows radio off either when G_bRadio is cleared or when the driver reports HwRadioStatus 0. A
  // failed STA_CONFIG query reads as 0, so it also shows radio off.
  if (!G_bRadio) return QStringLiteral("Radio Status <--> OFF");
  ZX_802_11_STA_CONFIG staConfig;
  Query(context_.Adapter, ZX_OID_802_11_STA_CONFIG, staConfig);
  if (staConfig.HwRadioStatus == 0) return QStringLiteral("Radio Status <--> OFF");
  return QStringLiteral("Disconnected");
}

void LinkStatusPageController::ShowUnlinked(const QString& status) {
  ui_->Status->setText(status);
  ui_->CurrentChannel->clear();
  ui_->CurrentTxRate->clear();
  ui_->ThroughputTx->clear();
  ui_->ThroughputRx->clear();
  ui_->LinkQualityState->clear();
  ui_->SignalStrengthState->clear();
  ui_->LinkQuality->setValue(0);
  ui_->SignalStrength->setValue(0);
  // Also unticks dBm, so the next connected refresh shows the percentage.
  ui_->dBm->setChecked(false);
  UpdateSurveyConnectStatus(QStringLiteral("** Disconnected **"));
  // The profile-connect flag is cleared only when the configuration came from a profile; otherwise
  // it keeps its value.
  if (G_configFromProfile) G_bCheckedProfileConnect = 0;
  // Reports link lost only on the change from linked to unlinked; later unlinked refreshes change
  // nothing.
  linkTransitions_.Seen(std::nullopt);

  // The chart is redrawn on unlinked refreshes too, so it keeps moving and old samples age out
  // while there is no link.
  const double now = HistoryTime();
  history_.RecordUnlinked(now);
  historyChart_->Show(history_, now);
  emit LinkShown(status, QString(), 0);
  emit AssociationReported(false, QByteArray());
}

void LinkStatusPageController::RefreshConnected() {
  ZX7100Access& adapter = context_.Adapter;

  NDIS_802_11_SSID ssid;
  // Failed queries give an empty name and an address of 00-00-00-00-00-00 in the status line.
  Query(adapter, OID_802_11_SSID, ssid);
  uint8_t bssid[6];
  Query(adapter, OID_802_11_BSSID, bssid);
  const QString networkName = NetworkName(ssid);
  const QString statusText = networkName + QStringLiteral(" <--> ") + AddressText(bssid);
  const QString connectionText = QStringLiteral("Connected <--> ") + networkName;

  NDIS_802_11_CONFIGURATION configuration;
  Query(adapter, OID_802_11_CONFIGURATION, configuration);
  // DSConfig is in kHz, which is the unit the channel table uses.
  const int channel = FrequencyToChannel(configuration.DSConfig);
  if (channel < 0) {
    // The channel table covers every frequency the adapter reports; keep what the last
    // refresh showed and try again at the next tick.
    platform::ReportInternalInconsistency("LinkStatusPageController", __LINE__);
    // This early return also skips the history, the survey line, the transition tracking and both
    // signals for this tick.
    return;
  }
  const QString channelText = QString::asprintf("%u <--> %d KHz", static_cast<unsigned>(channel),
                                                static_cast<int>(configuration.DSConfig));

  ZX_802_11_LINK_STATUS linkStatus;
  Query(adapter, ZX_OID_802_11_QUERY_LINK_STATUS, linkStatus);
  const QString txRateText = QString::fromStdString(TxRateText(linkStatus.TxRate));
  // Throughput is measured against TxCount and RxCount, which hold the previous byte counts.
  const QString throughputTxText =
      QString::fromStdString(ThroughputText(linkStatus.TxBytes, TxCount));
  const QString throughputRxText =
      QString::fromStdString(ThroughputText(linkStatus.RxBytes, RxCount));

  // The smoothing takes the previous smoothed value, where 0 means this is the first sample.
  ChannelQuality = SmoothLinkQuality(ChannelQuality, linkStatus.LinkQualityRaw);
  LinkQualityGrade = QString::fromLatin1(QualityGrade(ChannelQuality));
  LinkQualityPercent = QString::asprintf("%d%%", static_cast<int>(ChannelQuality));

  int32_t rssi = 0;
  Query(adapter, OID_802_11_RSSI, rssi);
  // The driver's RSSI is turned into a percentage by the adapter before it is smoothed.
  SignalQuality = SmoothSignalQuality(SignalQuality, adapter.ConvertRssiToSignalQuality(rssi));
  SignalQualityGrade = QString::fromLatin1(QualityGrade(SignalQuality));
  // With dBm ticked the text shows this tick's raw RSSI, not the smoothed value. The bar below
  // always shows the smoothed percentage.
  SignalQualityPercent = ui_->dBm->isChecked()
                             ? QString::asprintf("%d dBm", rssi)
                             : QString::asprintf("%d%%", static_cast<int>(SignalQuality));

  ui_->Status->setText(statusText);
  ui_->CurrentChannel->setText(channelText);
  ui_->CurrentTxRate->setText(txRateText);
  ui_->ThroughputTx->setText(throughputTxText);
  ui_->ThroughputRx->setText(throughputRxText);
  ui_->LinkQualityState->setText(LinkQualityGrade + LinkQualityPercent);
  ui_->SignalStrengthState->setText(SignalQualityGrade + SignalQualityPercent);
  ui_->LinkQuality->setValue(static_cast<int>(ChannelQuality));
  ui_->SignalStrength->setValue(static_cast<int>(SignalQuality));

  UpdateSurveyConnectStatus(connectionText);
  // The flag is set from G_configFromProfile on every connected refresh, which overwrites any
  // earlier value.
  G_bCheckedProfileConnect = G_configFromProfile ? 1 : 0;
  // The same name as last time reports nothing. A different name reports a join, with no link-lost
  // event in between.
  linkTransitions_.Seen(networkName);

  // The history takes the figures this refresh already read; it asks the driver nothing.
  const double now = HistoryTime();
  Bssid address;
  std::memcpy(address.data(), bssid, address.size());
  // The history stores the smoothed percentages, the same figures as the bars.
  history_.RecordConnected(now, address, SignalQuality, ChannelQuality);
  historyChart_->Show(history_, now);
  emit LinkShown(statusText, networkName, static_cast<int>(SignalQuality));
  // SsidLength is clamped to the buffer size so a bad length cannot read past Ssid. These raw
  // bytes can differ from the strnlen-based name in LinkShown.
  const auto ssidLength = std::min<std::size_t>(ssid.SsidLength, sizeof ssid.Ssid);
  emit AssociationReported(true, QByteArray(reinterpret_cast<const char*>(ssid.Ssid),
                                            static_cast<qsizetype>(ssidLength)));

  if (__DEBUG__) std::fputs("#### LinkStatusPageController - OnTimer - ending ####\n", stderr);
}

double LinkStatusPageController::HistoryTime() const {
  // Milliseconds since the constructor, in seconds.
  return static_cast<double>(historyClock_.elapsed()) / 1000.0;
}

void LinkStatusPageController::UpdateSurveyConnectStatus(const QString& text) {
  // Before setOutlets, or without a survey page, the connection line is not updated.
  if (outlets_.SiteSurveyPage) outlets_.SiteSurveyPage->UpdateConnectStatus(text);
}
