// Memory while paging through the generated 2,000-page file with the thumbnail column shown: our window in
// this process and zathura beside it, both driven by the same xdotool Page Down keys on one X server, each
// page let paint. Pss from smaps_rollup every 100 pages; ours also split into the raster ledger, the page
// backings and the thumbnail images. Then 30 s without input, and Pss again.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" build/test/bench/app/thumbnail_memory_bench
//
// The last lines give our peak over zathura's (the goal is at most 0.3), our last reading against the one at
// page 200 (within 10 %), and the reading after the idle time against the peak (below it).

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QVBoxLayout>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../PeakMemory.h"
#include "../ReusedHeapMain.h"
#include "app/AppContext.h"
#include "app/DocumentWindow.h"
#include "app/ThumbnailPageList.h"
#include "document/PDFFileDocument.h"
#include "document/ScriptedPrompts.h"
#include "editor/EditorPDFView.h"
#include "platform/core/Settings.h"
#include "platform/ui/FilePicker.h"
#include "rastercache/MatchedRasterCache.h"
#include "rastercache/MatchedRasterCacheTestPeek.h"
#include "rastercache/SharedPageImageCaches.h"
#include "rastercache/ThumbnailStore.h"
#include "support/GeneratedDocuments.h"
#include "support/TestSupport.h"

namespace {

// Pages through one generated file in two viewers, one after the other, and compares their memory.
// Our window runs in this process, where a sampler thread catches the peak, while zathura is a
// forked child whose figures are read by process id. Both benchmarks store readings, peak and idle
// figure in the shared map, each under its viewer's name. The report is printed from that map once
// the benchmarks have ended.
constexpr int kPages = testsupport::kGeneratedPageCount;
constexpr int kReadingEvery = 100;
constexpr int kIdleSeconds = 30;
constexpr double kMiB = 1024.0 * 1024.0;

struct Reading {
  int page = 0;
  double pss = 0;  // MiB
  // In MiB, and known only for our own window; zathura's readings leave them at 0.
  double ledger = 0, backings = 0, thumbnails = 0;
};

struct Run {
  std::vector<Reading> readings;
  // Taken between the readings as well, so it can be higher than the highest of them.
  double peak = 0;
  double afterIdle = 0;
};

std::map<std::string, Run>& runs() {
  // A std::map keeps references to its entries valid when others are added, so each benchmark can
  // hold on to its Run.
  static std::map<std::string, Run> all;
  return all;
}

const std::string& benchFile() {
  static testsupport::TempDir dir;
  static const std::string path = [] {
    const std::string p = dir.file("thumbnail-memory-2000.pdf");
    const core::Bytes& bytes = testsupport::twoThousandPageFile();
    testsupport::writeBytes(p, bytes);
    return p;
  }();
  return path;
}

double pssOf(pid_t pid) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string line;
  while (std::getline(rollup, line)) {
    std::istringstream fields(line);
    std::string name;
    double kib = 0;
    // The whole name is compared, so lines such as Pss_Anon do not match. "Pss: 2048 kB" gives
    // 2.0.
    if ((fields >> name >> kib) && name == "Pss:") return kib / 1024;
  }
  // Also the result when the file cannot be opened, as after the process has ended.
  return 0;
}

// Next is the X name of the Page Down key.
void pageDown(const std::string& window) { testsupport::run({"xdotool", "key", "--window", window, "Next"}); }

// Events for `ms` milliseconds.
void runEvents(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

void BM_OursPagingDown(benchmark::State& state) {
  testsupport::TempDir settingsDir;
  core::Settings::setStorageForTesting(QString::fromStdString(settingsDir.file("RAVAvidir.ini")));
  Run& run = runs()["ravavidir"];
  for (auto _ : state) {
    rastercache::SharedPageImageCaches caches;
    document::registerPageImageCaches(&caches);
    {
      // The context lives in this inner block so that it is destroyed, with its window and
      // document, while the image caches still exist.
      documenttest::ScriptedPrompts prompts;
      ui::FilePicker picker;
      app::AppContext context(prompts, picker);
      document::PDFFileDocument* document = context.controller().openFile(QString::fromStdString(benchFile()));
      // A failed open gives a null window too, so the one check below covers both cases.
      app::DocumentWindow* window = document ? context.windowOf(document) : nullptr;
      if (!window) {
        state.SkipWithError("the file did not open");
        break;
      }
      window->setShowThumbnails(true);
      // A build whose column does not hold the list yet gets one there, as the column would.
      if (!window->findChild<app::ThumbnailPageList*>()) {
        if (auto* column = window->findChild<QWidget*>(QStringLiteral("thumbnailColumn"))) {
          auto* layout = new QVBoxLayout(column);
          layout->setContentsMargins(0, 0, 0, 0);
          // The layout was made on the column, so adding the list makes it the column's child,
          // which the column then owns.
          layout->addWidget(new app::ThumbnailPageList(document, &window->undoManager(), &window->bus()));
        }
      }
      // A 0 here means the run had no thumbnail list, so its memory does not stand for the case
      // being measured.
      state.counters["list_in_column"] = window->findChild<app::ThumbnailPageList*>() ? 1 : 0;
      window->show();
      window->activateWindow();
      (void)QTest::qWaitForWindowExposed(window);
      runEvents(500);
      // The keys are to turn pages, so the canvas must have the focus and not the thumbnail list.
      window->canvas()->setFocus();
      const std::string id = std::to_string(window->winId());
      // Null when the document uses another kind of thumbnail store; the thumbnails column then
      // reads 0.
      auto* store = dynamic_cast<rastercache::ThumbnailStore*>(&document->thumbnails());
      rastercache::MatchedRasterCacheTestPeek peek(rastercache::MatchedRasterCache::shared());
      benchmemory::PeakMemory peak;
      {
        // The sampler's thread writes to the peak declared outside this block. Its destructor
        // joins the thread, so the peak is read after the last write and leaves out the idle time.
        benchmemory::MemorySampler sampler(peak);
        // Page 0 is on screen from the start, so kPages - 1 key presses reach the last page.
        for (int page = 1; page < kPages; ++page) {
          pageDown(id);
          // Until the editor shows the page, then a little more for its paint and the thumbnails.
          QElapsedTimer wait;
          wait.start();
          // The key comes back to this process through the X server, so events must be handled
          // while waiting. After 2 s the loop moves on, so a lost key cannot hang the run.
          while (window->canvas()->currentPageIndex() < page && wait.elapsed() < 2000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
          runEvents(15);
          // The second condition records the last page even when its index is no multiple of 100.
          if (page % kReadingEvery == 0 || page == kPages - 1) {
            run.readings.push_back({page, benchmemory::memoryNow().pss,
                                    double(peek.state().ledger.total) / kMiB,
                                    double(window->canvas()->backingBytes()) / kMiB,
                                    store ? double(store->imageBytes()) / kMiB : 0});
          }
        }
      }
      run.peak = peak.peak().pss;
      // Events are handled rather than slept through, so timers and queued work in the window
      // still run while it is idle.
      runEvents(kIdleSeconds * 1000);
      run.afterIdle = benchmemory::memoryNow().pss;
      // Shows whether the paging got to the end: kPages - 1 if it did.
      state.counters["last_page"] = window->canvas()->currentPageIndex();
    }
    document::registerPageImageCaches(nullptr);
  }
  state.counters["peak_pss_mib"] = run.peak;
  state.counters["idle_pss_mib"] = run.afterIdle;
}

void BM_ZathuraPagingDown(benchmark::State& state) {
  Run& run = runs()["zathura"];
  for (auto _ : state) {
    // Private data and cache directories keep a position remembered from an earlier reading from
    // changing where zathura starts.
    testsupport::TempDir dirs;
    const pid_t pid = fork();
    if (pid == 0) {
      std::freopen("/dev/null", "w", stdout);
      std::freopen("/dev/null", "w", stderr);
      execlp("zathura", "zathura", "--data-dir", dirs.file("data").c_str(), "--cache-dir", dirs.file("cache").c_str(),
             benchFile().c_str(), static_cast<char*>(nullptr));
      // Reached only if the exec failed. It ends the child without running the exit handlers and
      // destructors it copied from this process.
      _exit(127);
    }
    std::string id;
    // Up to 600 tries with 100 ms between them, so at least a minute before giving up.
    for (int tries = 0; tries < 600 && id.empty(); ++tries) {
      const auto found = testsupport::run({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)});
      // xdotool prints one window id per line; the first is taken.
      if (found.exitCode == 0) id = found.out.substr(0, found.out.find('\n'));
      else std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (id.empty()) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      state.SkipWithError("zathura showed no window");
      break;
    }
    testsupport::run({"xdotool", "windowfocus", "--sync", id});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (int page = 1; page < kPages; ++page) {
      pageDown(id);
      // The page zathura has reached is not checked, so each key gets a fixed wait, as long as the
      // extra time our window gets after its page turn.
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
      // Read once after each key, so a shorter rise in between is not seen, unlike with the 2 ms
      // sampler on our side.
      run.peak = std::max(run.peak, pssOf(pid));
      if (page % kReadingEvery == 0 || page == kPages - 1) run.readings.push_back({page, pssOf(pid)});
    }
    std::this_thread::sleep_for(std::chrono::seconds(kIdleSeconds));
    run.afterIdle = pssOf(pid);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  state.counters["peak_pss_mib"] = run.peak;
  state.counters["idle_pss_mib"] = run.afterIdle;
}

// One iteration only: readings are appended to the viewer's Run and not cleared, so a second pass
// would mix two series.
BENCHMARK(BM_OursPagingDown)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ZathuraPagingDown)->Iterations(1)->Unit(benchmark::kSecond);

void report() {
  for (const auto& [name, run] : runs()) {
    std::printf("%s: page, Pss MiB%s\n", name.c_str(), name == "ravavidir" ? ", raster ledger, page backings, thumbnails" : "");
    for (const Reading& reading : run.readings) {
      std::printf("  %4d %7.1f", reading.page, reading.pss);
      if (name == "ravavidir") std::printf(" %7.1f %7.1f %7.1f", reading.ledger, reading.backings, reading.thumbnails);
      std::printf("\n");
    }
    std::printf("  peak %.1f, after %d s idle %.1f\n", run.peak, kIdleSeconds, run.afterIdle);
  }
  const auto ours = runs().find("ravavidir");
  const auto theirs = runs().find("zathura");
  // Looked up with find, which adds no empty entry. There is nothing to compare when a filter left
  // our benchmark out or the file did not open.
  if (ours == runs().end() || ours->second.readings.empty()) return;
  const Run& us = ours->second;
  // The peak stays 0 when zathura showed no window, and must not be divided by. 60 MiB against 240
  // prints 0.25.
  if (theirs != runs().end() && theirs->second.peak > 0)
    std::printf("peak Pss ours over zathura's: %.2f (goal at most 0.3)\n", us.peak / theirs->second.peak);
  for (const Reading& reading : us.readings) {
    // Picks the reading at page 200 as the base: 110 MiB at the end against 100 there prints 1.10,
    // the edge of the goal.
    if (reading.page != 2 * kReadingEvery) continue;
    std::printf("last reading over the one at page 200: %.2f (goal within 10 %%)\n", us.readings.back().pss / reading.pss);
  }
  std::printf("after idle below the peak: %s (%.1f < %.1f)\n", us.afterIdle < us.peak ? "yes" : "no", us.afterIdle,
              us.peak);
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "thumbnail_memory_bench needs an X display (run it under xvfb-run)\n");
    return 1;
  }
  if (testsupport::run({"sh", "-c", "command -v xdotool && command -v zathura"}).exitCode != 0) {
    std::fprintf(stderr, "thumbnail_memory_bench needs xdotool and zathura\n");
    return 1;
  }
  static testsupport::TempDir home;
  // Set in the environment before anything starts, so both our window and the forked zathura
  // inherit the private directories.
  setenv("XDG_CONFIG_HOME", home.file("config").c_str(), 1);
  setenv("XDG_STATE_HOME", home.file("state").c_str(), 1);
  // Replaces any value the user has set: xdotool can send keys only to a real X window.
  qputenv("QT_QPA_PLATFORM", "xcb");
  // Comes before QApplication so that Qt's own allocations are made under the same heap settings.
  core::keepFreedHeapMemory();
  QApplication application(argc, argv);
  const int result = runRegisteredBenchmarks(argc, argv);
  report();
  return result;
}
