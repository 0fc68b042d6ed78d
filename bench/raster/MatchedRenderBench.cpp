// The whole matched render (coverage and every corrective pass) of an A4 page of about 3,000 glyphs in
// embedded TrueType on 2 workers, against a plain MuPDF render of the same page at the same scale, one after
// the other in the same run.
// - BM_MatchedAgainstPlain, at 2 pixels a point: both times and their ratio (goal: at most 10), the time of
//   each step as the render's own pass log lines give it (whole milliseconds), the processor time of the
//   matched render (every thread of the process: the figure to read on a busy machine, where wall times grow
//   with the load), and the highest Pss one render reaches above the Pss before it (goal: under 96 MiB).
// - BM_AreaDoublings: the render at 1.41, 2, 2.83 and 4 pixels a point (each step doubles the area), each
//   step's time over the one before (goal: about 2 at most) and each scale's ratio to its plain render.
// Run with --benchmark_repetitions=3 and take the medians.

#include <QLoggingCategory>
#include <QString>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>

#include "../ReusedHeapMain.h"
#include "platform/core/MemoryFigures.h"
#include "raster/PageRasterizer.h"
#include "TextPageBench.h"
#include "../PeakMemory.h"

namespace {

using rasterbench::Clock;
using rasterbench::PlainTimes;
using rasterbench::reportPlain;
using rasterbench::timePlain;
using rasterbench::secondsOf;
using rasterbench::textPage;

// Milliseconds by pass name from the RasterMemory lines written while it lives ("pass <name> <W>x<H> <ms>
// ms ..."), summed over the renders.
class PassTimes {
 public:
  PassTimes() {
    active_ = this;
    previous_ = qInstallMessageHandler(collect);
  }
  ~PassTimes() {
    qInstallMessageHandler(previous_);
    active_ = nullptr;
  }
  std::map<std::string, double> milliseconds() const {
    std::lock_guard guard(lock_);
    return milliseconds_;
  }

 private:
  static void collect(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (!context.category || std::strcmp(context.category, "org.ravavidir.RAVAvidir.RasterMemory") != 0) {
      if (previous_) previous_(type, context, message);
      return;
    }
    const QStringList fields = message.split(' ');
    if (fields.size() < 5 || fields[0] != QLatin1String("pass") || fields[4] != QLatin1String("ms")) return;
    std::lock_guard guard(active_->lock_);
    active_->milliseconds_[fields[1].toStdString()] += fields[3].toDouble();
  }

  static inline PassTimes* active_ = nullptr;
  static inline QtMessageHandler previous_ = nullptr;
  mutable std::mutex lock_;
  std::map<std::string, double> milliseconds_;
};

// Processor seconds of every thread of the process so far.
double processorSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void renderMatched(double scale) {
  raster::PageRasterizer::RenderRequest request;
  request.dpi = scale * 72;
  raster::CancelFlag cancel;
  const raster::PageRasterizer::RenderTuning twoWorkers{raster::PageRasterizer::kBandBudget, 2};
  auto image = raster::PageRasterizer::render(textPage(), request, cancel, twoWorkers);
  if (!image) std::abort();
  benchmark::DoNotOptimize(image);
}

void BM_MatchedAgainstPlain(benchmark::State& state) {
  constexpr double kScale = 2;
  renderMatched(kScale);  // the page's fonts, the colour table and the worker copy are set up once
  double matched = 0, matchedProcessor = 0;
  PlainTimes plain;
  std::map<std::string, double> passes;
  for (auto _ : state) {
    const PassTimes times;
    const Clock::time_point start = Clock::now();
    const double processorStart = processorSeconds();
    renderMatched(kScale);
    matched += secondsOf(start);
    matchedProcessor += processorSeconds() - processorStart;
    for (const auto& [name, ms] : times.milliseconds()) passes[name] += ms;
    const PlainTimes plainTimes = timePlain(kScale);
    plain.cold += plainTimes.cold;
    plain.warm += plainTimes.warm;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["matched_ms"] = matched / n * 1000;
  state.counters["matched_cpu_ms"] = matchedProcessor / n * 1000;
  reportPlain(state, plain, matched);
  for (const auto& [name, ms] : passes) state.counters["pass_" + name + "_ms"] = ms / n;

  core::MemoryFigures::system().relieve();
  const benchmemory::Memory baseline = benchmemory::memoryNow();
  benchmemory::PeakMemory peak;
  {
    const benchmemory::MemorySampler sampler(peak);
    renderMatched(kScale);
  }
  state.counters["pss_baseline_MiB"] = baseline.pss;
  state.counters["peak_pss_over_baseline_MiB"] = peak.peak().pss - baseline.pss;
  state.counters["peak_rss_over_baseline_MiB"] = peak.peak().rss - baseline.rss;
}
BENCHMARK(BM_MatchedAgainstPlain)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AreaDoublings(benchmark::State& state) {
  constexpr double kScales[] = {1.41, 2, 2.83, 4};
  constexpr const char* kNames[] = {"1.41", "2", "2.83", "4"};
  renderMatched(2);
  double matched[4] = {}, plain[4] = {};
  for (auto _ : state) {
    for (int i = 0; i < 4; ++i) {
      const Clock::time_point start = Clock::now();
      renderMatched(kScales[i]);
      matched[i] += secondsOf(start);
      plain[i] += timePlain(kScales[i]).warm;
    }
  }
  const double n = static_cast<double>(state.iterations());
  double largestStep = 0;
  for (int i = 0; i < 4; ++i) {
    state.counters[std::string("matched_") + kNames[i] + "_ms"] = matched[i] / n * 1000;
    state.counters[std::string("ratio_") + kNames[i]] = matched[i] / plain[i];
    if (i == 0) continue;
    const double step = matched[i] / matched[i - 1];
    state.counters[std::string("step_to_") + kNames[i]] = step;
    largestStep = std::max(largestStep, step);
  }
  state.counters["largest_step"] = largestStep;
}
BENCHMARK(BM_AreaDoublings)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) { return runBenchmarksOnApplicationHeap(argc, argv); }
