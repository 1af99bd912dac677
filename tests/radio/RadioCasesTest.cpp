// SPDX-License-Identifier: GPL-3.0-or-later
// The utility on a real radio: the main window (offscreen) against trelvaned --radio wlan0
// and the bed's real access points (hostapd). The VM runs the cases twice: as root with the
// service's wpa_supplicant backend (it owns a wpa_supplicant for the station radio), and as
// a desktop user with its NetworkManager backend ($ZV_RADIO_VIA=networkmanager), where
// NetworkManager manages the station. Every join is checked from the access point's side and
// by a ping across the link; what the pages set is checked on the interface with iw and
// rfkill. A case that only one backend can show skips under the other, saying why.
// Runs only inside the VM (scripts/radio-vm/run.sh), which passes the network table.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>

#include "app/MainWindowObjects.h"
#include "driver/DriverRecords.h"
#include "driver/OidCatalogue.h"
#include "driver/ZX7100Access.h"
#include "driver/state/GlobalState.h"
#include "engine/TaskQueue.h"
#include "platform/UserDefaults.h"
#include "profiles/ProfileStore.h"
#include "profiles/ProfileTableModel.h"
#include "radio/RadioBed.h"
#include "support/EventLoop.h"
#include "support/Journal.h"
#include "support/RecordingAlertPanel.h"
#include "support/StoredProfile.h"
#include "support/TrelvanedFixture.h"
#include "survey/AccessPointTableModel.h"
#include "survey/ConnectFixture.h"

namespace {

using radiotest::BedNetwork;
using radiotest::Network;
using radiotest::Shell;
using Clock = std::chrono::steady_clock;

enum Page { kProfilePage, kLinkStatusPage, kSurveyPage, kStatisticsPage, kAdvancePage };

// Real joins on an emulated machine: scans, authentication and the 4-way handshake.
constexpr int kJoinMs = 40000;
constexpr int kTicksMs = 12000;
// A sweep of every band takes seconds on an emulated machine; one that outlasts the scan
// request's answer reaches the survey with a later rescan.
constexpr int kNewListMs = 40000;

// The 64 hex digits of a network's pairwise master key, as wpa_passphrase derives it.
std::string PmkHex(const BedNetwork& network) {
  const std::string output = Shell("wpa_passphrase " + network.ssid + " " + network.key).output;
  const auto at = output.find("\tpsk=");
  return at == std::string::npos ? "" : output.substr(at + 5, 64);
}

// Why the cases cannot run here ("" when they can); worked out once per run.
const std::string& SkipReason() {
  static const std::string reason = [] {
    if (radiotest::BedNetworks().empty()) {
      return std::string(
          "runs inside the radio VM (scripts/radio-vm/run.sh sets ZV_RADIO_NETWORKS)");
    }
    // A build whose trelvaned has no real-radio backend has nothing to run here.
    const std::string trelvaned = zvtest::TrelvanedFixture::TrelvanedPath();
    if (Shell("grep -q -- --spawn-supplicant " + trelvaned).status != 0) {
      return std::string("this build's trelvaned has no --radio backend");
    }
    // The NetworkManager backend is built only where libnm was found.
    if (radiotest::ViaNetworkManager() &&
        Shell("ldd " + trelvaned + " | grep -q libnm").status != 0) {
      return std::string(
          "this build's trelvaned has no NetworkManager backend (libnm-dev was not found)");
    }
    return std::string();
  }();
  return reason;
}

// The cases that only one backend can show, and why the other skips them.
struct OneBackendCase {
  const char* name;
  bool networkManager;  // the backend it needs: NetworkManager, or else wpa_supplicant
  const char* why;
};
const OneBackendCase kOneBackendCases[] = {
    {"activatedProfileIsReappliedWhenTheRadioReturns", false,
     "takes the interface away (root) and sets thresholds, which NetworkManager does not offer"},
    {"advancePageRateReachesTheInterface", false, "NetworkManager offers no transmit rate setting"},
    {"networkWith8021XIsRefused", false,
     "the window refuses before any request reaches a backend; the wpa_supplicant run shows it"},
    {"joinAndRescanSideBySideWithWpaCli", false,
     "times the wpa_supplicant backend; NetworkManager owns the station here"},
    {"joinAndRescanSideBySideWithNmcli", true,
     "times the NetworkManager backend; runs where NetworkManager owns the station"},
};

// Why the running case skips under this run's backend ("" when it runs).
std::string OtherBackendReason() {
  const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  for (const OneBackendCase& c : kOneBackendCases) {
    if (name == c.name && c.networkManager != radiotest::ViaNetworkManager()) return c.why;
  }
  return "";
}

// trelvaned's command line for the backend of this run.
std::vector<std::string> ServiceArguments() {
  if (radiotest::ViaNetworkManager()) {
    return {"--radio", radiotest::kStation, "--via", "networkmanager"};
  }
  return {"--radio", radiotest::kStation, "--spawn-supplicant"};
}

class RadioCases : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!SkipReason().empty()) GTEST_SKIP() << SkipReason();
    if (!OtherBackendReason().empty()) GTEST_SKIP() << OtherBackendReason();
    ResetGlobalState();
    ProfileDataQueue.clear();
    if (!radiotest::ViaNetworkManager()) {
      // The station's addresses and its radio switch are the cases' own; with
      // NetworkManager they are NetworkManager's.
      Shell(std::string("ip addr flush dev ") + radiotest::kStation);
      Shell("rfkill unblock wlan");
    }
    service.SetExtraArguments(ServiceArguments(), 30000, 15000);
    ASSERT_TRUE(service.Start()) << service.LastError();
  }

  // The window, after the test has prepared the files it reads at start.
  void OpenWindow() {
    MainWindowObjects::Options options;
    options.alerts = &alerts;
    objects = std::make_unique<MainWindowObjects>(options);
    objects->Show();
  }

  void TearDown() override {
    objects.reset();
    service.Stop();
    ProfileDataQueue.clear();
    ResetGlobalState();
    if (!radiotest::ViaNetworkManager()) {
      Shell(std::string("ip addr flush dev ") + radiotest::kStation);
    }
  }

  QMainWindow* window() { return objects->window(); }
  template <typename T>
  T* Control(const char* name) {
    T* control = window()->findChild<T*>(name);
    EXPECT_TRUE(control) << name;
    return control;
  }
  void Click(const char* button) {
    if (auto* control = Control<QAbstractButton>(button)) control->click();
  }
  void OpenPage(Page page) {
    Control<QTabWidget>("TabView")->setCurrentIndex(page);
    zvtest::RunEventLoopFor(50);
  }

  QTableView* Survey() { return Control<QTableView>("ApList"); }
  QString Cell(int row, int column) {
    return Survey()->model()->index(row, column).data().toString();
  }
  int RowOf(const BedNetwork& network) {
    const QString bssid = QString::fromStdString(network.BssidText());
    for (int row = 0; row < Survey()->model()->rowCount(); ++row) {
      if (network.kind == "ibss"
              ? Cell(row, AccessPointTableModel::SsidColumn) == QString::fromStdString(network.ssid)
              : Cell(row, AccessPointTableModel::BssidColumn) == bssid) {
        return row;
      }
    }
    return -1;
  }
  // Those of `networks` that the survey list does not show.
  std::string MissingFromSurvey(const std::vector<BedNetwork>& networks) {
    std::string missing;
    for (const BedNetwork& network : networks) {
      if (RowOf(network) < 0) missing += " " + network.ssid;
    }
    return missing;
  }
  // Rescans until the survey list shows `networks`: a scan of the whole band on the
  // emulated machine can outlast the page's scan wait, and then the next Rescan completes
  // the list, as it would for a user. A failure names the missing networks and lists the
  // rows shown.
  ::testing::AssertionResult SurveyShows(const std::vector<BedNetwork>& networks) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      Click("Rescan");
      if (zvtest::RunEventLoopUntil([&] { return MissingFromSurvey(networks).empty(); },
                                    kTicksMs)) {
        return ::testing::AssertionSuccess();
      }
    }
    auto failure = ::testing::AssertionFailure()
                   << "missing:" << MissingFromSurvey(networks) << "; rows:";
    for (int row = 0; row < Survey()->model()->rowCount(); ++row) {
      failure << " [" << Cell(row, AccessPointTableModel::SsidColumn).toStdString() << " "
              << Cell(row, AccessPointTableModel::BssidColumn).toStdString() << "]";
    }
    return failure;
  }
  ::testing::AssertionResult SurveyShowsTheBed() {
    return SurveyShows(radiotest::AdapterNetworks());
  }

  QString StatusLine() { return Control<QLabel>("Status")->text(); }
  bool Associated() { return radiotest::StationOperState() == "up"; }
  bool WaitForAssociation() {
    return zvtest::RunEventLoopUntil([&] { return Associated(); }, kJoinMs);
  }

  // The backend's last join result; false when it does not serve it.
  bool LastJoin(ZX_LAST_JOIN_RESULT* result) {
    uint32_t returned = 0;
    return objects->context().Adapter.OidQueryInformation(ZX_OID_802_11_LAST_JOIN_RESULT, result,
                                                          sizeof *result, &returned);
  }

  zvtest::TrelvanedFixture service;
  zvtest::RecordingAlertPanel alerts;
  std::unique_ptr<MainWindowObjects> objects;
};

// --- Site survey -----------------------------------------------------------------------

// The texts a surveyed network's row must show: authentication, encryption, network type.
struct RowTexts {
  const char* kind;
  const char* authentication;
  const char* encryption;
  const char* networkType;
};
const RowTexts kRowTexts[] = {
    {"open", "Unknown", "Not Used", "Infrastructure"},
    {"wep-open", "Unknown", "WEP", "Infrastructure"},
    {"wep-shared", "Unknown", "WEP", "Infrastructure"},
    {"wep-key3", "Unknown", "WEP", "Infrastructure"},
    {"wpa-tkip", "WPA-PSK", "TKIP", "Infrastructure"},
    {"wpa-ccmp", "WPA-PSK", "AES-CCMP", "Infrastructure"},
    {"wpa-hidden", "WPA-PSK", "AES-CCMP", "Infrastructure"},
    {"eap", "WPA", "AES-CCMP", "Infrastructure"},
    {"ibss", "Unknown", "Not Used", "Ad Hoc"},
};

// The survey's texts of the bed's networks, one line per network in the table's order:
// SSID, BSSID, channel, authentication, encryption, network type (the signal differs
// from scan to scan).
std::string SurveyTexts(const std::function<QString(const BedNetwork&, int column)>& cell) {
  std::string texts;
  for (const BedNetwork& network : radiotest::AdapterNetworks()) {
    texts += network.ssid + ":";
    for (const int column :
         {AccessPointTableModel::SsidColumn, AccessPointTableModel::BssidColumn,
          AccessPointTableModel::ChannelColumn, AccessPointTableModel::AuthenticationColumn,
          AccessPointTableModel::EncryptionColumn, AccessPointTableModel::NetworkTypeColumn}) {
      texts += " [" + cell(network, column).toStdString() + "]";
    }
    texts += "\n";
  }
  return texts;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The survey file of one backend's run: $ZV_RADIO_OUT/survey-<backend>.txt.
std::string SurveyFile(const char* backend) {
  const char* out = std::getenv("ZV_RADIO_OUT");
  return out == nullptr ? "" : std::string(out) + "/survey-" + backend + ".txt";
}

// Writes this run's survey texts to its survey file; the NetworkManager run compares its own
// with the wpa_supplicant run's, which ran earlier in the same boot. A network the survey
// does not list shows as such, so that a short list compares too.
void WriteSurveyTexts(const std::function<int(const BedNetwork&)>& rowOf,
                      const std::function<QString(int row, int column)>& cell) {
  const char* backend = radiotest::ViaNetworkManager() ? "networkmanager" : "wpa_supplicant";
  if (SurveyFile(backend).empty()) return;
  std::ofstream(SurveyFile(backend)) << SurveyTexts([&](const BedNetwork& network, int column) {
    const int row = rowOf(network);
    return row < 0 ? QString("not listed") : cell(row, column);
  });
}

TEST_F(RadioCases, surveyShowsEveryNetworkWithItsTexts) {
  OpenWindow();
  const ::testing::AssertionResult shown = SurveyShowsTheBed();
  WriteSurveyTexts([&](const BedNetwork& network) { return RowOf(network); },
                   [&](int row, int column) { return Cell(row, column); });
  ASSERT_TRUE(shown);
  // Networks outside the adapter's channel table never reach the survey, and the networks
  // listed after them are all there (checked above).
  for (const BedNetwork& network : radiotest::BedNetworks()) {
    if (!network.InAdapterTable()) {
      EXPECT_LT(RowOf(network), 0) << network.ssid;
    }
  }
  for (const BedNetwork& network : radiotest::AdapterNetworks()) {
    SCOPED_TRACE(network.ssid);
    const int row = RowOf(network);
    ASSERT_GE(row, 0);
    const bool hidden = network.kind.find("hidden") != std::string::npos;
    EXPECT_EQ(Cell(row, AccessPointTableModel::SsidColumn).toStdString(),
              hidden ? "" : network.ssid);
    EXPECT_EQ(Cell(row, AccessPointTableModel::ChannelColumn).toInt(), network.channel);
    EXPECT_FALSE(Cell(row, AccessPointTableModel::SignalColumn).isEmpty());
    for (const RowTexts& texts : kRowTexts) {
      if (network.kind != texts.kind) continue;
      EXPECT_EQ(Cell(row, AccessPointTableModel::AuthenticationColumn), texts.authentication);
      EXPECT_EQ(Cell(row, AccessPointTableModel::EncryptionColumn), texts.encryption);
      EXPECT_EQ(Cell(row, AccessPointTableModel::NetworkTypeColumn), texts.networkType);
    }
  }

  // The same texts from both backends: the wpa_supplicant run writes its survey, the
  // NetworkManager run (later in the same boot) compares its own with it.
  if (radiotest::ViaNetworkManager()) {
    const std::string expected = ReadFile(SurveyFile("wpa_supplicant"));
    ASSERT_FALSE(expected.empty()) << "no survey of the wpa_supplicant backend to compare with";
    EXPECT_EQ(ReadFile(SurveyFile("networkmanager")), expected);
  }
}

// --- Joins -----------------------------------------------------------------------------

// One way of joining a bed network from its survey row.
struct JoinCase {
  const char* label;
  const char* ssid;
  bool shared;      // WEP: Shared instead of Open in the security dialog
  bool hexKey;      // WPA: the 64 hex digits of the PMK instead of the passphrase
  int keySlot = 1;  // WEP: the slot (1-4) that holds the key and is the transmit key
};
void PrintTo(const JoinCase& c, std::ostream* os) {
  *os << c.label;
}

const JoinCase kJoinCases[] = {
    {"Open", "zv-open", false, false},
    {"Wep40Open", "zv-wep40", false, false},
    {"Wep40Shared", "zv-wep40s", true, false},
    {"Wep104Open", "zv-wep104", false, false},
    {"Wep104Shared", "zv-wep104s", true, false},
    {"Wep40ThirdKeySlot", "zv-wep40k3", false, false, 3},
    {"WpaPskTkipPassphrase", "zv-tkip", false, false},
    {"WpaPskTkipHexKey", "zv-tkip", false, true},
    {"WpaPskAesPassphrase", "zv-aes", false, false},
    {"WpaPskAesHexKey", "zv-aes", false, true},
    {"HiddenByName", "zv-hiddenwpa", false, false},
    {"Wpa2Psk", "zv-wpa2", false, false},
    {"HiddenWpa2ByName", "zv-hidden", false, false},
    {"AdHocOpen", "zv-adhoc", false, false},
};

class RadioJoin : public RadioCases, public ::testing::WithParamInterface<JoinCase> {};

// Answers the dialogs the join of `network` opens: the hidden network's name, then the key.
void ScriptJoin(surveytest::ModalScript& script, const BedNetwork& network, const JoinCase& c) {
  using surveytest::Choose;
  using surveytest::Press;
  using surveytest::Type;
  if (network.kind.find("hidden") != std::string::npos) {
    script.Then("HiddenSSIDWindow", [network](QDialog& d) {
      Type(d, "HiddenSSIDText", QString::fromStdString(network.ssid));
      Press(d, "OKButton");
    });
  }
  if (network.kind == "open" || network.kind == "ibss") return;
  script.Then("WEPSettingWindow", [network, c](QDialog& d) {
    if (network.kind.rfind("wep", 0) == 0) {
      if (c.shared) Choose(d, "AuthenType", 1);
      const std::string slot = "WEPKey" + std::to_string(c.keySlot);
      Type(d, (slot + "Text").c_str(), QString::fromStdString(network.key));
      surveytest::Control<QRadioButton>(d, (slot + "Radio").c_str())->setChecked(true);
    } else {
      Type(d, "WPAPreSharedKey", QString::fromStdString(c.hexKey ? PmkHex(network) : network.key));
    }
    Press(d, "OKButton");
  });
}

TEST_P(RadioJoin, joinsAndCarriesTraffic) {
  const JoinCase& c = GetParam();
  if (radiotest::ViaNetworkManager() && c.hexKey) {
    GTEST_SKIP() << "the service gets the same PMK for the passphrase; its case covers this "
                    "backend";
  }
  const BedNetwork network = Network(c.ssid);
  OpenWindow();
  ASSERT_TRUE(SurveyShows({network}));
  surveytest::ModalScript script;
  ScriptJoin(script, network, c);
  const int row = RowOf(network);
  ASSERT_GE(row, 0);
  if (network.kind.rfind("wpa2", 0) == 0 &&
      !Cell(row, AccessPointTableModel::AuthenticationColumn).startsWith("WPA2")) {
    GTEST_SKIP() << "the survey does not read WPA2 (RSN) elements in this build";
  }
  Survey()->selectRow(row);
  Click("Connect");
  EXPECT_TRUE(alerts.alerts.empty()) << alerts.alerts.front().title;

  ASSERT_TRUE(WaitForAssociation()) << "state " << radiotest::StationOperState();
  if (network.kind != "ibss") {
    EXPECT_TRUE(
        zvtest::RunEventLoopUntil([&] { return radiotest::StationAuthorized(network); }, kTicksMs))
        << "the access point does not list the station as authorized";
  }
  // An ad hoc station that missed the peer's beacons (a busy emulated machine) starts a cell
  // of its own; the two merge once they hear each other (mac80211 looks for a cell to merge
  // with every 30 s), so the ad hoc ping gets that long.
  EXPECT_TRUE(network.kind == "ibss" ? zvtest::RunEventLoopUntil(
                                           [&] { return radiotest::PingAcross(network); }, kJoinMs)
                                     : radiotest::PingAcross(network));
  EXPECT_TRUE(zvtest::RunEventLoopUntil(
      [&] { return StatusLine().startsWith(QString::fromStdString(network.ssid)); }, kTicksMs))
      << StatusLine().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Networks, RadioJoin, ::testing::ValuesIn(kJoinCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(RadioCases, wrongKeyDoesNotAssociateAndTheLinkLineSaysSo) {
  BedNetwork network = Network("zv-aes");
  network.key = "not-the-right-passphrase";
  OpenWindow();
  ASSERT_TRUE(SurveyShows({network}));
  surveytest::ModalScript script;
  ScriptJoin(script, network, {"WrongKey", "zv-aes", false, false});
  Survey()->selectRow(RowOf(network));
  Click("Connect");

  ZX_LAST_JOIN_RESULT result{};
  const bool served =
      zvtest::RunEventLoopUntil([&] { return LastJoin(&result) && result.State == 3; }, kJoinMs);
  // The NetworkManager backend reads the reason from the device's state reason.
  if (radiotest::ViaNetworkManager()) {
    EXPECT_TRUE(served) << "no failed join reported";
  }
  if (served)
    EXPECT_EQ(result.Reason, 1u) << "wrong key";
  else
    zvtest::RunEventLoopFor(15000);  // time enough for a join that would succeed
  EXPECT_FALSE(Associated());
  EXPECT_FALSE(radiotest::StationAuthorized(network));
  EXPECT_FALSE(StatusLine().startsWith(QString::fromStdString(network.ssid)))
      << StatusLine().toStdString();
}

TEST_F(RadioCases, networkWith8021XIsRefused) {
  const BedNetwork network = Network("zv-eap");
  OpenWindow();
  ASSERT_TRUE(SurveyShows({network}));
  Survey()->selectRow(RowOf(network));
  Click("Connect");
  ASSERT_EQ(alerts.alerts.size(), 1u);
  EXPECT_EQ(alerts.alerts.front().title, "WPA-Enterprise isn't supported yet!!!");
  zvtest::RunEventLoopFor(5000);
  EXPECT_FALSE(Associated());
  EXPECT_FALSE(radiotest::StationAuthorized(network));
}

// Security the adapter cannot do is refused by the service itself with its reason (4), when
// a driver client asks for it directly; the window already stops both before a request.
struct RefusedJoin {
  const char* label;
  const char* ssid;
  NDIS_802_11_NETWORK_INFRASTRUCTURE mode;
  NDIS_802_11_AUTHENTICATION_MODE authentication;
};
const RefusedJoin kRefusedJoins[] = {
    {"WPA with 802.1X", "zv-eap", Ndis802_11Infrastructure, Ndis802_11AuthModeWPA},
    {"WPA-None", "zv-adhoc", Ndis802_11IBSS, Ndis802_11AuthModeWPANone},
};

TEST_F(RadioCases, unsupportedSecurityIsRefusedWithItsReason) {
  for (const RefusedJoin& join : kRefusedJoins) {
    SCOPED_TRACE(join.label);
    // A fresh service for each: its last join result starts at "no join".
    objects.reset();
    service.Stop();
    ASSERT_TRUE(service.Start()) << service.LastError();
    OpenWindow();
    ZX7100Access& adapter = objects->context().Adapter;
    int32_t mode = join.mode;
    int32_t authentication = join.authentication;
    int32_t encryption = Ndis802_11Encryption3Enabled;
    NDIS_802_11_SSID ssid{};
    ssid.SsidLength = static_cast<uint32_t>(std::strlen(join.ssid));
    std::memcpy(ssid.Ssid, join.ssid, ssid.SsidLength);
    uint32_t returned = 0;
    adapter.OidSetInformation(OID_802_11_INFRASTRUCTURE_MODE, &mode, sizeof mode, &returned, 0);
    adapter.OidSetInformation(OID_802_11_AUTHENTICATION_MODE, &authentication,
                              sizeof authentication, &returned, 0);
    adapter.OidSetInformation(OID_802_11_WEP_STATUS, &encryption, sizeof encryption, &returned, 0);
    adapter.OidSetInformation(OID_802_11_SSID, &ssid, sizeof ssid, &returned, 0);

    ZX_LAST_JOIN_RESULT result{};
    EXPECT_TRUE(
        zvtest::RunEventLoopUntil([&] { return LastJoin(&result) && result.State == 3; }, kTicksMs))
        << "state " << result.State;
    EXPECT_EQ(result.Reason, 4u) << "security the adapter cannot do";
    zvtest::RunEventLoopFor(3000);
    EXPECT_FALSE(Associated());
  }
}

// --- Profiles and hot-plug ------------------------------------------------------------

TEST_F(RadioCases, activatedProfileIsReappliedWhenTheRadioReturns) {
  namespace key = profiles::key;
  const BedNetwork network = Network("zv-open");
  {
    platform::UserDefaults prefs;
    profiles::ProfileStore store(prefs);
    profiles::ProfileList list;
    list.Append(testsupport::StoredProfile({{key::kProfileName, "Bed"},
                                            {key::kSsid, "zv-open"},
                                            {key::kChannel, "1"},
                                            {key::kRtsThreshold, "500"},
                                            {key::kFragmentationThreshold, "1000"}}));
    store.SaveProfiles(list);
  }
  OpenWindow();
  ASSERT_TRUE(SurveyShows({network}));
  OpenPage(kProfilePage);
  auto* profileList = Control<QTableView>("profileList");
  ASSERT_EQ(profileList->model()->rowCount(), 1);
  profileList->selectRow(0);
  Click("ActivateButton");
  ASSERT_TRUE(WaitForAssociation());
  EXPECT_TRUE(
      zvtest::RunEventLoopUntil([&] { return radiotest::StationAuthorized(network); }, kTicksMs));
  // The profile's radio settings reached the interface.
  const std::string phy = Shell(std::string("iw phy ") + radiotest::kStationPhy + " info").output;
  EXPECT_NE(phy.find("RTS threshold: 500"), std::string::npos) << phy;
  EXPECT_NE(phy.find("Fragmentation threshold: 1000"), std::string::npos) << phy;

  // The radio goes away: the service is withdrawn; it comes back: the profile is applied
  // again and the station joins anew.
  ASSERT_TRUE(service.Mark("unplug"));
  ASSERT_EQ(Shell(std::string("iw dev ") + radiotest::kStation + " del").status, 0);
  EXPECT_TRUE(zvtest::RunEventLoopUntil(
      [&] {
        struct stat info {};
        return ::stat(service.ServiceSocketPath().c_str(), &info) != 0;
      },
      kTicksMs))
      << "the service stays published without its interface";
  ASSERT_EQ(Shell(std::string("iw phy ") + radiotest::kStationPhy + " interface add " +
                  radiotest::kStation + " type managed")
                .status,
            0);
  ASSERT_TRUE(WaitForAssociation()) << "the profile was not applied again";
  EXPECT_TRUE(
      zvtest::RunEventLoopUntil([&] { return radiotest::StationAuthorized(network); }, kTicksMs));
  // The utility joined again (by name or by address), not wpa_supplicant on its own.
  const auto after = zvtest::AfterMark(service.Journal(), "unplug");
  std::string sets;
  for (const auto& line : zvtest::CallsOfKind(after, "struct")) {
    if (line.value("set", false)) sets += " " + line.value("selector", std::string());
  }
  EXPECT_TRUE(!zvtest::StructCalls(after, OID_802_11_SSID | OID_SET_FLAG).empty() ||
              !zvtest::StructCalls(after, OID_802_11_BSSID | OID_SET_FLAG).empty())
      << "sets after the radio returned:" << sets;
  EXPECT_TRUE(radiotest::PingAcross(network));
}

// --- Link status, statistics, radio settings ------------------------------------------

class RadioJoined : public RadioCases {
 protected:
  // Joins the open network from its survey row.
  void JoinOpenNetwork() {
    OpenWindow();
    ASSERT_TRUE(SurveyShows({network}));
    Survey()->selectRow(RowOf(network));
    Click("Connect");
    ASSERT_TRUE(WaitForAssociation());
    ASSERT_TRUE(radiotest::PingAcross(network));
  }
  long long Counter(const char* name) { return Control<QLabel>(name)->text().toLongLong(); }

  const BedNetwork network = Network("zv-open");
};

TEST_F(RadioJoined, linkStatusAndStatisticsMoveWithTraffic) {
  ASSERT_NO_FATAL_FAILURE(JoinOpenNetwork());
  OpenPage(kLinkStatusPage);
  EXPECT_TRUE(zvtest::RunEventLoopUntil(
      [&] { return StatusLine().toStdString() == network.ssid + " <--> " + network.BssidText(); },
      kTicksMs))
      << StatusLine().toStdString();
  EXPECT_TRUE(
      Control<QLabel>("CurrentChannel")->text().startsWith(QString::number(network.channel)))
      << Control<QLabel>("CurrentChannel")->text().toStdString();

  OpenPage(kStatisticsPage);
  zvtest::RunEventLoopFor(2500);  // one tick shows the counters so far
  const long long sentBefore = Counter("FTS");
  const long long receivedBefore = Counter("FRS");
  ASSERT_TRUE(radiotest::PingAcross(network, 30));
  EXPECT_TRUE(
      zvtest::RunEventLoopUntil([&] { return Counter("FTS") >= sentBefore + 30; }, kTicksMs))
      << "sent " << sentBefore << " -> " << Counter("FTS");
  EXPECT_TRUE(
      zvtest::RunEventLoopUntil([&] { return Counter("FRS") >= receivedBefore + 30; }, kTicksMs))
      << "received " << receivedBefore << " -> " << Counter("FRS");
}

TEST_F(RadioJoined, advancePageRateReachesTheInterface) {
  ASSERT_NO_FATAL_FAILURE(JoinOpenNetwork());
  OpenPage(kAdvancePage);
  auto* rate = Control<QComboBox>("TXrate");
  const int item = rate->findText("11 Mbps");
  ASSERT_GE(item, 0);
  surveytest::Choose(*window(), "TXrate", item);
  Click("Apply");
  zvtest::RunEventLoopFor(1000);
  ASSERT_TRUE(radiotest::PingAcross(network, 10));
  const std::string stations =
      Shell(std::string("iw dev ") + radiotest::kStation + " station dump").output;
  EXPECT_NE(stations.find("tx bitrate:\t11.0 MBit/s"), std::string::npos) << stations;
}

// --- Timings, side by side with wpa_cli -----------------------------------------------

namespace timing {

using Ms = double;

Ms Since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

Ms Median(std::vector<Ms> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// The station's own wpa_supplicant, driven with wpa_cli as a user would.
class WpaCli {
 public:
  WpaCli() {
    Shell("mkdir -p " + dir_);
    started_ = Shell("wpa_supplicant -B -i " + std::string(radiotest::kStation) +
                     " -D nl80211 -C " + dir_ + " -P " + dir_ + ".pid")
                       .status == 0 &&
               radiotest::WaitUntil([&] { return Command("ping").output == "PONG\n"; }, 10000);
  }
  // Stops wpa_supplicant and waits until it has gone, so that the next one can take the
  // interface.
  ~WpaCli() {
    const std::string pid = Shell("cat " + dir_ + ".pid").output;
    Shell("kill " + pid);
    radiotest::WaitUntil([&] { return Shell("kill -0 " + pid).status != 0; }, 15000);
  }
  bool Started() const { return started_; }
  radiotest::CommandResult Command(const std::string& arguments) const {
    return Shell("wpa_cli -p " + dir_ + " -i " + radiotest::kStation + " " + arguments);
  }

 private:
  std::string dir_ = "/run/zv-timing";
  bool started_ = false;
};

// The networks both sides wait for: those that send their name in their beacons (scan_results
// shows a hidden one without a name to look for).
std::vector<BedNetwork> BroadcastNetworks() {
  std::vector<BedNetwork> networks = radiotest::AdapterNetworks();
  std::erase_if(networks, [](const BedNetwork& network) {
    return network.kind.find("hidden") != std::string::npos;
  });
  return networks;
}

bool ListsEveryBroadcastNetwork(const std::string& scanResults) {
  for (const BedNetwork& network : BroadcastNetworks()) {
    if (scanResults.find("\t" + network.ssid + "\n") == std::string::npos) return false;
  }
  return true;
}

// NetworkManager's side, driven with nmcli as the desktop user would.
radiotest::CommandResult Nmcli(const std::string& arguments) {
  return Shell("nmcli " + arguments);
}

// The SSIDs in NetworkManager's list of the station, one a line.
std::string NmcliList() {
  return "\n" + Nmcli(std::string("-t -f SSID device wifi list ifname ") + radiotest::kStation +
                      " --rescan no")
                    .output;
}

bool NmcliLists(const std::string& list, const BedNetwork& network) {
  return list.find("\n" + network.ssid + "\n") != std::string::npos;
}

bool NmcliListsEveryBroadcastNetwork() {
  const std::string list = NmcliList();
  for (const BedNetwork& network : BroadcastNetworks()) {
    if (!NmcliLists(list, network)) return false;
  }
  return true;
}

// Empties the scan list of the station's wpa_supplicant, so that only a new sweep fills a
// list again: through its control socket for the wpa_supplicant backend, through its D-Bus
// interface (the bed allows the test user that one call) where NetworkManager runs it;
// NetworkManager's access points follow wpa_supplicant's list.
bool FlushScanList() {
  if (!radiotest::ViaNetworkManager()) {
    return Shell(std::string("wpa_cli -p /run/wpa_supplicant -i ") + radiotest::kStation +
                 " bss_flush 0")
               .output == "OK\n";
  }
  std::string path = Shell(std::string("dbus-send --system --print-reply "
                                       "--dest=fi.w1.wpa_supplicant1 /fi/w1/wpa_supplicant1 "
                                       "fi.w1.wpa_supplicant1.GetInterface string:") +
                           radiotest::kStation + " | sed -n 's/.*object path \"\\(.*\\)\"/\\1/p'")
                         .output;
  path = path.substr(0, path.find('\n'));
  return !path.empty() && Shell("dbus-send --system --print-reply --dest=fi.w1.wpa_supplicant1 " +
                                path + " fi.w1.wpa_supplicant1.Interface.FlushBSS uint32:0")
                                  .status == 0;
}

bool LinkUp() {
  return radiotest::StationOperState() == "up";
}

}  // namespace timing

class RadioTimings : public RadioCases {
 protected:
  void SetUp() override {
    if (!SkipReason().empty()) GTEST_SKIP() << SkipReason();
    if (!OtherBackendReason().empty()) GTEST_SKIP() << OtherBackendReason();
    ResetGlobalState();
    ProfileDataQueue.clear();
    std::vector<std::string> arguments = ServiceArguments();
    // The trace times trelvaned's steps against the marks the rounds print (both on the
    // monotonic clock), for reading where a join spends its time in the guest log.
    if (!radiotest::ViaNetworkManager()) arguments.push_back("--trace-supplicant");
    service.SetExtraArguments(arguments, 30000, 15000);
  }

  static void Mark(const char* what) {
    std::printf("timing mark: %.1f %s\n",
                std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count(),
                what);
    std::fflush(stdout);
  }

  // wpa_cli: from SCAN (after BSS_FLUSH) until SCAN_RESULTS lists every network.
  timing::Ms WpaCliRescan(const timing::WpaCli& cli) {
    cli.Command("bss_flush 0");
    const auto start = Clock::now();
    cli.Command("scan");
    // One sweep of a slow emulated machine can miss a beacon; ask again every 5 s, as the
    // utility's own timer does, until every network is listed.
    auto lastScan = Clock::now();
    const bool listed = radiotest::WaitUntil(
        [&] {
          if (timing::ListsEveryBroadcastNetwork(cli.Command("scan_results").output)) return true;
          if (Clock::now() - lastScan > std::chrono::seconds(5)) {
            cli.Command("scan");
            lastScan = Clock::now();
          }
          return false;
        },
        30000);
    EXPECT_TRUE(listed);
    return timing::Since(start);
  }

  struct CliJoin {
    timing::Ms fromSetup = 0;   // from ADD_NETWORK, as the utility's series sets up its network
    timing::Ms fromSelect = 0;  // from SELECT_NETWORK alone
  };

  // wpa_cli: from ADD_NETWORK, through the network's settings and SELECT_NETWORK, until the
  // link is up; the same join the utility's task does from its first request on.
  CliJoin WpaCliJoin(const timing::WpaCli& cli, const BedNetwork& network) {
    Mark("wpa_cli join: add_network");
    const auto setup = Clock::now();
    std::string id = cli.Command("add_network").output;
    id = id.substr(0, id.find('\n'));
    for (const std::string& setting :
         {"ssid '\"" + network.ssid + "\"'", std::string("key_mgmt WPA-PSK"),
          std::string("proto WPA"), std::string("pairwise CCMP"), std::string("group CCMP"),
          "psk '\"" + network.key + "\"'"}) {
      EXPECT_EQ(cli.Command("set_network " + id + " " + setting).output, "OK\n") << setting;
    }
    Mark("wpa_cli join: select_network");
    const auto start = Clock::now();
    cli.Command("select_network " + id);
    EXPECT_TRUE(radiotest::WaitUntil([] { return radiotest::StationOperState() == "up"; }, 30000));
    Mark("wpa_cli join: up");
    return {timing::Since(setup), timing::Since(start)};
  }

  // The utility, on the wpa_cli side's terms: trelvaned's wpa_supplicant forgets what it
  // has seen (BSS_FLUSH, as the wpa_cli side does; trelvaned's list empties with it), and
  // so does the utility's copy of the last list; then from the Rescan click until the
  // survey, rebuilt since the click, shows every broadcast network. Every rebuild since the click
  // comes from a list read after the flush, so only the new sweeps can fill it.
  timing::Ms UtilityRescan() {
    EXPECT_TRUE(timing::FlushScanList());
    if (G_pBssidList) std::memset(G_pBssidList.get(), 0, sizeof(uint32_t));  // no items
    int rebuilds = 0;
    const auto counter =
        QObject::connect(Survey()->model(), &QAbstractItemModel::modelReset, [&] { ++rebuilds; });
    Mark("utility rescan: click");
    const auto start = Clock::now();
    Click("Rescan");
    // As on the wpa_cli side: one sweep of a slow emulated machine can miss a beacon, so
    // Rescan is clicked again every 5 s until every network is listed.
    auto lastClick = Clock::now();
    const auto bed = timing::BroadcastNetworks();
    EXPECT_TRUE(zvtest::RunEventLoopUntil(
        [&] {
          if (rebuilds > 0 && MissingFromSurvey(bed).empty()) return true;
          if (Clock::now() - lastClick > std::chrono::seconds(5)) {
            Click("Rescan");
            lastClick = Clock::now();
          }
          return false;
        },
        kNewListMs))
        << "missing:" << MissingFromSurvey(bed);
    const timing::Ms ms = timing::Since(start);
    QObject::disconnect(counter);
    Mark("utility rescan: shown");
    return ms;
  }

  // The utility: from the moment the join task leaves the queue (the start of the event
  // that takes it) until the link is up.
  timing::Ms UtilityJoin(const BedNetwork& network) {
    surveytest::ModalScript script;
    ScriptJoin(script, network, {"Timed", network.ssid.c_str(), false, false});
    Survey()->selectRow(RowOf(network));
    Click("Connect");
    EXPECT_NE(TaskQueue::GetTaskObject(), nullptr);
    Clock::time_point taken{};
    const auto deadline = Clock::now() + std::chrono::milliseconds(kJoinMs);
    while (TaskQueue::GetTaskObject() != nullptr && Clock::now() < deadline) {
      taken = Clock::now();
      QApplication::processEvents();
    }
    Mark("utility join: task done (taken at the previous round's start)");
    std::printf("timing mark: %.1f utility join: task taken\n",
                std::chrono::duration<double, std::milli>(taken.time_since_epoch()).count());
    while (radiotest::StationOperState() != "up" && Clock::now() < deadline) {
      QApplication::processEvents();
    }
    EXPECT_EQ(radiotest::StationOperState(), "up");
    Mark("utility join: up");
    return timing::Since(taken);
  }
};

TEST_F(RadioTimings, joinAndRescanSideBySideWithWpaCli) {
  const BedNetwork network = Network("zv-aes");
  constexpr int kRounds = 3;
  std::vector<timing::Ms> cliJoin, cliSelect, cliRescan, utilityJoin, utilityRescan;
  // Rounds alternate between wpa_cli and the utility; a round that fails ends the series,
  // and the table still shows the rounds completed.
  for (int round = 0; round < kRounds; ++round) {
    {
      timing::WpaCli cli;
      if (!cli.Started()) {
        ADD_FAILURE() << "wpa_supplicant for wpa_cli did not start";
        break;
      }
      cliRescan.push_back(WpaCliRescan(cli));
      const CliJoin join = WpaCliJoin(cli, network);
      cliJoin.push_back(join.fromSetup);
      cliSelect.push_back(join.fromSelect);
    }
    if (!service.Start()) {
      ADD_FAILURE() << service.LastError();
      break;
    }
    // Each round's window starts as the program does, with the process-wide flags and the
    // task queue fresh.
    ResetGlobalState();
    ProfileDataQueue.clear();
    OpenWindow();
    const ::testing::AssertionResult shown = SurveyShows({network});
    if (shown) {
      utilityRescan.push_back(UtilityRescan());
      utilityJoin.push_back(UtilityJoin(network));
    } else {
      ADD_FAILURE() << "round " << round << ": " << shown.message();
    }
    objects.reset();
    service.Stop();
    radiotest::WaitUntil([] { return radiotest::StationOperState() != "up"; }, 10000);
    if (!shown) break;
  }

  const auto row = [](const char* what, timing::Ms utility, timing::Ms cli) {
    char line[200];
    std::snprintf(line, sizeof line, "| %-44s | %8.0f | %8.0f | %5.2f |\n", what, utility, cli,
                  cli > 0 ? utility / cli : 0.0);
    return std::string(line);
  };
  std::string text =
      "Real-radio timings, median of " + std::to_string(utilityJoin.size()) +
      " rounds (ms), network " + network.ssid + "\n" +
      "| measurement                                  |  utility |  wpa_cli | ratio |\n" +
      "|----------------------------------------------|----------|----------|-------|\n" +
      row("join: first request -> associated", timing::Median(utilityJoin),
          timing::Median(cliJoin)) +
      row("rescan: Rescan -> new list shown", timing::Median(utilityRescan),
          timing::Median(cliRescan)) +
      "The utility's join is timed from its task leaving the queue, wpa_cli's from ADD_NETWORK;\n"
      "wpa_cli from SELECT_NETWORK alone: " +
      std::to_string(static_cast<int>(timing::Median(cliSelect))) + " ms.\n" +
      "Both rescans start with wpa_supplicant's BSS list flushed.\n";
  std::fputs(text.c_str(), stdout);
  if (const char* out = std::getenv("ZV_RADIO_OUT")) {
    std::ofstream(std::string(out) + "/timings.txt") << text;
  }
}

// --- Timings, side by side with nmcli -------------------------------------------------

class RadioNmcliTimings : public RadioTimings {
 protected:
  // nmcli: from the rescan request (after the list was flushed) until its list shows every
  // broadcast network. The request is repeated every 5 s, as on the other sides.
  timing::Ms NmcliRescan() {
    EXPECT_TRUE(timing::FlushScanList());
    const std::string rescan =
        std::string("device wifi rescan ifname ") + radiotest::kStation + " >/dev/null";
    const auto start = Clock::now();
    timing::Nmcli(rescan);
    auto lastScan = Clock::now();
    EXPECT_TRUE(radiotest::WaitUntil(
        [&] {
          if (timing::NmcliListsEveryBroadcastNetwork()) return true;
          if (Clock::now() - lastScan > std::chrono::seconds(5)) {
            timing::Nmcli(rescan);
            lastScan = Clock::now();
          }
          return false;
        },
        30000))
        << timing::NmcliList();
    return timing::Since(start);
  }

  // nmcli connects (in the background, as its command waits for the addresses too); the
  // clock stops when the link is up, as the utility's does. Waits for nmcli's activation to
  // end, then deletes the connection nmcli saved.
  timing::Ms NmcliConnect(const BedNetwork& network) {
    const auto start = Clock::now();
    Shell("(nmcli --wait 60 device wifi connect " + network.ssid + " password " + network.key +
          " ifname " + radiotest::kStation + " name zv-timing >/dev/null 2>&1 &)");
    EXPECT_TRUE(radiotest::WaitUntil(timing::LinkUp, 30000));
    const timing::Ms ms = timing::Since(start);
    radiotest::WaitUntil(
        [] {
          return Shell("nmcli -t -f GENERAL.STATE connection show zv-timing")
                     .output.find("activated") != std::string::npos;
        },
        30000);
    timing::Nmcli("connection delete zv-timing >/dev/null");
    EXPECT_TRUE(radiotest::WaitUntil([] { return !timing::LinkUp(); }, 10000));
    return ms;
  }

  // nmcli, a cold join: rescan (after the list was flushed), poll the list until the
  // network is there, connect; until the link is up.
  timing::Ms NmcliColdJoin(const BedNetwork& network) {
    EXPECT_TRUE(timing::FlushScanList());
    const auto start = Clock::now();
    timing::Nmcli(std::string("device wifi rescan ifname ") + radiotest::kStation + " >/dev/null");
    EXPECT_TRUE(radiotest::WaitUntil(
        [&] { return timing::NmcliLists(timing::NmcliList(), network); }, 30000));
    const timing::Ms listed = timing::Since(start);
    return listed + NmcliConnect(network);
  }
};

TEST_F(RadioNmcliTimings, joinAndRescanSideBySideWithNmcli) {
  const BedNetwork network = Network("zv-aes");
  constexpr int kRounds = 3;
  std::vector<timing::Ms> nmcliRescan, nmcliConnect, nmcliCold, utilityJoin, utilityRescan;
  for (int round = 0; round < kRounds; ++round) {
    nmcliRescan.push_back(NmcliRescan());
    nmcliConnect.push_back(NmcliConnect(network));
    nmcliCold.push_back(NmcliColdJoin(network));

    if (!service.Start()) {
      ADD_FAILURE() << service.LastError();
      break;
    }
    ResetGlobalState();
    ProfileDataQueue.clear();
    OpenWindow();
    const ::testing::AssertionResult shown = SurveyShows({network});
    if (shown) {
      utilityRescan.push_back(UtilityRescan());
      utilityJoin.push_back(UtilityJoin(network));
    } else {
      ADD_FAILURE() << "round " << round << ": " << shown.message();
    }
    objects.reset();
    service.Stop();
    // The utility's connection goes with its service; the next round starts disconnected.
    if (!radiotest::WaitUntil([] { return !timing::LinkUp(); }, 10000)) {
      timing::Nmcli(std::string("device disconnect ") + radiotest::kStation + " >/dev/null");
      radiotest::WaitUntil([] { return !timing::LinkUp(); }, 10000);
    }
    if (!shown) break;
  }

  const auto row = [](const char* what, timing::Ms utility, timing::Ms nmcli) {
    char line[200];
    std::snprintf(line, sizeof line, "| %-44s | %8.0f | %8.0f | %5.2f |\n", what, utility, nmcli,
                  nmcli > 0 ? utility / nmcli : 0.0);
    return std::string(line);
  };
  std::string text =
      "NetworkManager timings, median of " + std::to_string(utilityJoin.size()) +
      " rounds (ms), network " + network.ssid + "\n" +
      "| measurement                                  |  utility |    nmcli | ratio |\n" +
      "|----------------------------------------------|----------|----------|-------|\n" +
      row("join with a fresh list -> associated", timing::Median(utilityJoin),
          timing::Median(nmcliConnect)) +
      row("rescan: flushed list -> every network listed", timing::Median(utilityRescan),
          timing::Median(nmcliRescan)) +
      "The utility's join is timed from its task leaving the queue, nmcli's from its connect\n"
      "command; both until the link is up. nmcli cold join (rescan, list, connect): " +
      std::to_string(static_cast<int>(timing::Median(nmcliCold))) + " ms.\n";
  std::fputs(text.c_str(), stdout);
  if (const char* out = std::getenv("ZV_RADIO_OUT")) {
    std::ofstream(std::string(out) + "/timings-networkmanager.txt") << text;
  }
}

// --- The radio switch ------------------------------------------------------------------

// The radio as the backend switches it: rfkill's soft block for the wpa_supplicant
// backend, NetworkManager's WirelessEnabled (what nmcli radio wifi shows) for the other.
bool RadioOff() {
  if (radiotest::ViaNetworkManager()) return Shell("nmcli radio wifi").output == "disabled\n";
  return radiotest::StationSoftBlocked();
}

// A value-parameterized suite, so that it runs after every other case (gtest runs those
// suites last, in the order they are defined): in the NetworkManager run, a station that the
// switch left without scan results would take the cases after it down with it.
class RadioSwitch : public RadioJoined, public ::testing::WithParamInterface<int> {};

TEST_P(RadioSwitch, blocksTheRadioAndGivesItBack) {
  ASSERT_NO_FATAL_FAILURE(JoinOpenNetwork());
  OpenPage(kAdvancePage);
  ASSERT_FALSE(RadioOff());
  Click("Radio");
  EXPECT_TRUE(zvtest::RunEventLoopUntil([] { return RadioOff(); }, kTicksMs));
  EXPECT_TRUE(zvtest::RunEventLoopUntil([&] { return !Associated(); }, kTicksMs));
  Click("Radio");
  EXPECT_TRUE(zvtest::RunEventLoopUntil([] { return !RadioOff(); }, kTicksMs));
  // Back on, the station scans again: the survey lists the network.
  OpenPage(kSurveyPage);
  EXPECT_TRUE(SurveyShows({network}))
      << Shell(
             "nmcli -t device; nmcli -f GENERAL.STATE,GENERAL.REASON device show wlan0; "
             "nmcli radio; rfkill list")
             .output;
}

INSTANTIATE_TEST_SUITE_P(Last, RadioSwitch, ::testing::Values(0));

}  // namespace
