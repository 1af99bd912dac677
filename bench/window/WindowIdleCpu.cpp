// SPDX-License-Identifier: GPL-3.0-or-later
// Idle CPU of the whole window with its tray icon and notifications, with one tab page in
// front (the history charts are drawn only while their page shows): the program builds the
// same objects zvconfig does, optionally joins an open network through the driver service,
// lets the pages settle, then counts its own CPU time over a quiet stretch and prints it as
// a share of one core. scripts/soak.sh runs it after the soak, once per chart page.
//
//   window_idle_cpu [--page N] [--settle SECONDS] [--seconds SECONDS] [--join SSID]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTabWidget>
#include <QTimer>

#include "app/DesktopWindow.h"
#include "driver/DriverRecords.h"
#include "driver/OidCatalogue.h"
#include "driver/ZX7100Access.h"

namespace {

struct Options {
  int page = 1;  // Link Status
  int settleSeconds = 20;
  int seconds = 120;
  std::string join;
};

Options Parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const char* value = argv[i + 1];
    if (name == "--page") options.page = std::atoi(value);
    if (name == "--settle") options.settleSeconds = std::atoi(value);
    if (name == "--seconds") options.seconds = std::atoi(value);
    if (name == "--join") options.join = value;
  }
  return options;
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void RunFor(int seconds) {
  QEventLoop loop;
  QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
  loop.exec();
}

// Joins the open network `ssid` the way the engine's last step does.
void Join(ZX7100Access& adapter, const std::string& ssid) {
  NDIS_802_11_SSID record{};
  record.SsidLength = static_cast<uint32_t>(std::min<std::size_t>(ssid.size(), 32));
  std::memcpy(record.Ssid, ssid.data(), record.SsidLength);
  uint32_t returned = 0;
  if (!adapter.OidSetInformation(OID_802_11_SSID, &record, sizeof record, &returned, 3)) {
    std::fprintf(stderr, "window_idle_cpu: joining %s failed\n", ssid.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = Parse(argc, argv);
  QApplication application(argc, argv);
  QApplication::setApplicationName("ZvConfig7100");
  DesktopWindow window;  // the window, tray and notifications of the program itself
  MainWindowObjects& objects = window.objects();
  objects.Show();

  RunFor(3);  // the first supervision tick finds the adapter
  if (!options.join.empty()) Join(objects.context().Adapter, options.join);
  objects.outlets().TabView->setCurrentIndex(options.page);
  RunFor(options.settleSeconds);

  const double before = CpuSeconds();
  QElapsedTimer wall;
  wall.start();
  RunFor(options.seconds);
  const double used = CpuSeconds() - before;
  const double elapsed = static_cast<double>(wall.elapsed()) / 1000.0;
  std::printf("%.2f\n", 100.0 * used / elapsed);
  return 0;
}
