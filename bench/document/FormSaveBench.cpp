// An incremental save of one field in a generated 50 MB form, against copying the same file's bytes in the
// same run: the save copies the original once into its result and reads only the objects it needs, so the
// two should stay close (goal: at most 1.5 times the copy).
#include <benchmark/benchmark.h>

#include "../ReusedHeapMain.h"

#include <chrono>
#include <cstring>
#include <map>

#include "GeneratedForm.h"
#include "document/OriginalFormSave.h"

namespace {

double secondsOf(auto&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration copies the file and saves one field into it; the iteration's time is the save's. The
// argument is the number of fields in the form: the save walks the form's field tree, not the file.
void BM_SaveOneFieldAgainstCopy(benchmark::State& state) {
  const int fields = static_cast<int>(state.range(0));
  const core::Bytes& form = benchdocument::fiftyMegabyteForm(fields);
  const std::map<QString, QString> values{{QString("f%1").arg(fields - 1), QString::fromUtf16(u"Zoë 42")}};
  double copying = 0, saving = 0;
  for (auto _ : state) {
    copying += secondsOf([&] {
      core::Bytes copy = form;
      benchmark::DoNotOptimize(copy.data());
    });
    const double save = secondsOf([&] {
      core::Bytes saved = document::OriginalFormSave::save(form, values, {});
      benchmark::DoNotOptimize(saved.data());
    });
    saving += save;
    state.SetIterationTime(save);
  }
  state.counters["file_MB"] = static_cast<double>(form.size()) / 1e6;
  state.counters["copy_ms"] = benchmark::Counter(copying * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["save_ms"] = benchmark::Counter(saving * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["save_over_copy"] = saving / copying;
}

BENCHMARK(BM_SaveOneFieldAgainstCopy)->Arg(10)->Arg(100)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) { return runBenchmarksOnReusedHeap(argc, argv); }
