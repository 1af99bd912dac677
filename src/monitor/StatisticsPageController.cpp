// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitor/StatisticsPageController.h"

#include <cstdio>

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "driver/DriverRecords.h"
#include "driver/OidCatalogue.h"
#include "driver/ZX7100Access.h"
#include "driver/state/GlobalState.h"
#include "monitor/TrafficHistoryChart.h"
#include "platform/qt/RunLoopTimer.h"
#include "ui_StatisticsPage.h"

namespace {

// Seconds between refreshes, passed to the run-loop timer.
constexpr double kRefreshIntervalSeconds = 2.0;

QString SignedCount(int64_t value) {
  return QString::number(static_cast<qint64>(value));
}
QString UnsignedCount(uint32_t value) {
  return QString::number(value);
}

// Each rate is shown with one decimal place.
QString RatesText(const TrafficRates& rates) {
  return QObject::tr("Transmit %1 frames/s, receive %2 frames/s, retries %3 %, failures %4 %")
      .arg(rates.transmittedPerSecond, 0, 'f', 1)
      .arg(rates.receivedPerSecond, 0, 'f', 1)
      .arg(rates.retryPercent, 0, 'f', 1)
      .arg(rates.failurePercent, 0, 'f', 1);
}

}  // namespace

StatisticsPageController::StatisticsPageController(AppContext& context, QObject* parent)
    : QObject(parent), context_(context), ui_(std::make_unique<Ui::StatisticsPage>()) {
  widget_ = new QWidget;
  ui_->setupUi(widget_);
  // The rates and their chart take the lower half of the page.
  ratesLine_ = new QLabel(widget_);
  ratesLine_->setObjectName("TrafficRates");
  ratesLine_->setAccessibleName("TrafficRates");
  historyChart_ = new TrafficHistoryChart(widget_);
  // Swaps the bottom spacer for the rates line and the chart, which takes the remaining height
  // with stretch 1. The spacer is deleted because the layout no longer owns it.
  ui_->pageLayout->removeItem(ui_->bottomSpacer);
  delete ui_->bottomSpacer;
  ui_->pageLayout->addWidget(ratesLine_);
  ui_->pageLayout->addWidget(historyChart_, 1);
  historyClock_.start();
  refreshTimer_ = new platform::RunLoopTimer(
      kRefreshIntervalSeconds, [this] { OnTimer(); }, this);
  // A click on Reset Counter zeros the page and asks the driver to reset.
  connect(ui_->ResetCounter, &QPushButton::clicked, this,
          &StatisticsPageController::OnResetCounter);
}

StatisticsPageController::~StatisticsPageController() = default;

void StatisticsPageController::awakeFromNib() {
  if (__DEBUG__) std::fputs("#### StatisticsPageController - awakeFromNib ####\n", stderr);
  // Starts the refresh only. Unlike the link page, it takes no baseline here.
  refreshTimer_->Start();
}

// The field order must match the order of values in OnTimer's ShowCounters call, since the two are
// paired by index.
std::array<QLabel*, StatisticsPageController::kCounterCount>
StatisticsPageController::CounterFields() const {
  return {ui_->FTS,    ui_->FTSWR, ui_->FTSAR, ui_->FFTRAAA, ui_->RFSRC,
          ui_->RFFTRC, ui_->FRS,   ui_->FRWCE, ui_->FDDTO,   ui_->DFR};
}

void StatisticsPageController::ShowCounters(const std::array<QString, kCounterCount>& texts) {
  const auto fields = CounterFields();
  for (std::size_t i = 0; i < kCounterCount; ++i) fields[i]->setText(texts[i]);
}

void StatisticsPageController::ShowZeros() {
  std::array<QString, kCounterCount> zeros;
  zeros.fill(QStringLiteral("0"));
  ShowCounters(zeros);
}

void StatisticsPageController::OnTimer() {
  if (__DEBUG__) std::fputs("#### StatisticsPageController - OnTimer ####\n", stderr);
  // Without a device the page shows zeros and the history is interrupted.
  if (!G_bDeviceExist) {
    ShowZeros();
    RecordTraffic(nullptr);
    return;
  }
  ZX7100Access& adapter = context_.Adapter;

  // Cleared buffers: a failed query shows zeros.
  NDIS_802_11_STATISTICS statistics{};
  uint32_t returned = 0;
  // Return values are ignored; the zero-initialised buffers make a failed query show 0.
  adapter.OidQueryInformation(OID_802_11_STATISTICS, &statistics, sizeof statistics, &returned);
  uint32_t framesReceived = 0;
  adapter.OidQueryInformation(OID_GEN_RCV_OK, &framesReceived, sizeof framesReceived, &returned);
  uint32_t framesDropped = 0;
  adapter.OidQueryInformation(OID_GEN_RCV_NO_BUFFER, &framesDropped, sizeof framesDropped,
                              &returned);

  // Computed in unsigned arithmetic so that extreme driver values cannot overflow.
  const int64_t withoutRetry =
      static_cast<int64_t>(static_cast<uint64_t>(statistics.TransmittedFragmentCount) -
                           static_cast<uint64_t>(statistics.RetryCount));
  // The without-retry count wraps in 64 bits and is then read as signed, so transmitted 100 with
  // retries 120 shows -20.
  ShowCounters({
      SignedCount(statistics.TransmittedFragmentCount),
      SignedCount(withoutRetry),
      SignedCount(statistics.RetryCount),
      SignedCount(statistics.FailedCount),
      SignedCount(statistics.RTSSuccessCount),
      SignedCount(statistics.RTSFailureCount),
      UnsignedCount(framesReceived),
      SignedCount(statistics.FCSErrorCount),
      UnsignedCount(framesDropped),
      SignedCount(statistics.FrameDuplicateCount),
  });

  // The history gets only transmitted, retry, failed and received counts; the other counters are
  // only displayed.
  const TrafficCounters counters{statistics.TransmittedFragmentCount, statistics.RetryCount,
                                 statistics.FailedCount, framesReceived};
  RecordTraffic(&counters);
}

void StatisticsPageController::RecordTraffic(const TrafficCounters* counters) {
  // Seconds since the constructor, the clock shared with the chart's now.
  const double now = static_cast<double>(historyClock_.elapsed()) / 1000.0;
  if (counters != nullptr) {
    history_.Record(now, *counters);
  } else {
    history_.Interrupt();  // no adapter: the next counters cannot be compared with the last
  }
  // The chart is redrawn whether or not counters arrived, so old samples age out while there is no
  // device.
  historyChart_->Show(history_, now);
  ShowRates();
}

void StatisticsPageController::ShowRates() {
  const TrafficHistory::Samples& samples = history_.samples();
  // After an interrupt the rates line waits, even though older samples stay in the ring.
  const bool current = !samples.empty() && !history_.Interrupted();
  ratesLine_->setText(current ? RatesText(samples.back().rates)
                              : tr("Rates: waiting for counters"));
}

void StatisticsPageController::OnResetCounter() {
  // Zeros are shown right away; the next tick shows whatever the driver reports.
  ShowZeros();
  // The driver counts from zero again: the rates start a new segment.
  history_.Interrupt();
  ShowRates();
  // A set with no data, sent through the query path with the set flag already in the OID:
  // the 4-byte buffer goes along but is not counted.
  uint32_t unused = 0;
  uint32_t returned = 0;
  // The length passed is 0, so no data goes to the driver.
  context_.Adapter.OidQueryInformation(ZX_OID_802_11_RESET_COUNTERS | OID_SET_FLAG, &unused, 0,
                                       &returned);
}
