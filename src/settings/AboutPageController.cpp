// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/AboutPageController.h"

#include <cstdint>
#include <cstdio>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "driver/OidCatalogue.h"
#include "driver/ZX7100Access.h"
#include "driver/state/GlobalState.h"
#include "platform/BundleInfo.h"
#include "platform/qt/OpenUrl.h"
#include "ui_AboutPage.h"

namespace {

// The path is built from the executable's directory and kept with its "..": a binary in
// /opt/zv/bin and program "zvconfig" give /opt/zv/bin/../share/zvconfig/Info.plist.
std::string InformationFileBesideProgram(const char* program) {
  return (QCoreApplication::applicationDirPath() + QStringLiteral("/../share/") +
          QString::fromLatin1(program) + QStringLiteral("/Info.plist"))
      .toStdString();
}

// The date part of the file's date text: YYYY-MM-DD.
QString DateOf(const platform::BundleInfo& info) {
  // substr keeps at most 10 characters, so a shorter date text is shown whole and a missing one
  // (as in a default BundleInfo) shows empty.
  return QString::fromStdString(info.modificationDate.substr(0, 10));
}

}  // namespace

AboutPageController::AboutPageController(AppContext& context, QObject* parent)
    : QObject(parent),
      context_(context),
      ui_(std::make_unique<Ui::AboutPage>()),
      openUrl_([](const QString& address) { platform::OpenUrl(address); }) {
  widget_ = new QWidget;
  // setupUi must run before the connect below, since ui_->ZorvikWWW exists only after it.
  ui_->setupUi(widget_);
  ui_->ZorvikWWW->setText(QString::fromLatin1(kWebSiteAddress));
  connect(ui_->ZorvikWWW, &QPushButton::clicked, this, &AboutPageController::OpenZorvikWeb);
}

AboutPageController::~AboutPageController() = default;

void AboutPageController::awakeFromNib() {}

// The paths take effect at the next GetAllInformation; an empty string there means the default
// file beside the program.
void AboutPageController::setInformationFiles(std::string utilityInfoPath,
                                              std::string driverInfoPath) {
  utilityInfoPath_ = std::move(utilityInfoPath);
  driverInfoPath_ = std::move(driverInfoPath);
}

void AboutPageController::GetAllInformation() {
  if (__DEBUG__) std::fprintf(stderr, "#### AboutPageController - GetAllInformation ####\n");
  // Defaults are resolved on the first call and then stay, because the fields are no longer empty.
  if (utilityInfoPath_.empty()) utilityInfoPath_ = InformationFileBesideProgram("zvconfig");
  if (driverInfoPath_.empty()) driverInfoPath_ = InformationFileBesideProgram("trelvane");

  // Without the utility's own information file the page keeps what it shows, the adapter
  // fields included.
  const auto utility = platform::ReadBundleInfo(utilityInfoPath_);
  if (!utility) return;
  // A missing driver file still lets the page fill: the driver version and date show empty.
  const platform::BundleInfo driver =
      platform::ReadBundleInfo(driverInfoPath_).value_or(platform::BundleInfo{});

  ui_->ZvConfigVersion->setText(QString::fromStdString(utility->shortVersion));
  ui_->ZvConfigDate->setText(DateOf(*utility));
  ui_->DriverVersion->setText(QString::fromStdString(driver.shortVersion));
  ui_->DriverDate->setText(DateOf(driver));

  // Failed queries leave the zeros: EEPROM 0.0, address 00-00-00-00-00-00.
  uint32_t returned = 0;
  uint32_t version = 0;
  context_.Adapter.OidQueryInformation(ZX_OID_VERSION_INFO, &version, sizeof version, &returned);
  // Only the low 16 bits count: 0x0203 gives major 2, minor 3, shown as "2.3".
  const unsigned major = (version >> 8) & 0xFFu;
  const unsigned minor = version & 0xFFu;
  ui_->EEPROMVersion->setText(QStringLiteral("%1.%2").arg(major).arg(minor));

  uint8_t mac[6] = {};
  context_.Adapter.OidQueryInformation(OID_802_3_CURRENT_ADDRESS, mac, sizeof mac, &returned);
  // Each byte is two uppercase hex digits joined by dashes, e.g. 00-1A-2B-3C-4D-5E.
  ui_->MacAddress->setText(QString::asprintf("%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1],
                                             mac[2], mac[3], mac[4], mac[5]));
}

void AboutPageController::OpenZorvikWeb() {
  if (__DEBUG__) std::fprintf(stderr, "#### AboutPageController - OpenZorvikWeb ####\n");
  // An empty opener given to setUrlOpener makes the link do nothing.
  if (openUrl_) openUrl_(QString::fromLatin1(kWebSiteAddress));
}
