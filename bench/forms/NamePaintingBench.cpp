// Making and painting the name operations of one page of a 100-page class worksheet (28 student fields a
// page) into a display list, against MuPDF rendering the same page at 2x. Both run page after page through
// the document; the paired benchmark reports the ratio names / render.

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <vector>

#include "ClassWorksheet.h"
#include "FixturePdf.h"
#include "forms/EmbeddedFontCollection.h"
#include "forms/FontDocumentScope.h"
#include "forms/FormIndex.h"
#include "forms/NameDrawOps.h"
#include "forms/NamePainting.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Pixmap.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/PageDrawing.h"

namespace {

constexpr int kPages = 100;

struct Worksheet {
  std::shared_ptr<pdf::Document> document;
  std::vector<std::vector<forms::FormSlot>> slotsByPage;
  std::vector<forms::FieldValues> valuesByPage;
};

// Made once and kept to the end: the document must not outlive MuPDF's context at exit.
const Worksheet& worksheet() {
  static const Worksheet& w = *[] {
    auto* made = new Worksheet;
    Worksheet& result = *made;
    result.document = formstest::openDocument(
        formstest::classWorksheet(kPages, {}, formstest::WorksheetFields::studentsOnly));
    forms::DocumentFont::registerEmbeddedFonts(*result.document);
    result.slotsByPage.resize(kPages);
    result.valuesByPage.resize(kPages);
    const forms::FieldValues values = formstest::classListValues(kPages);
    for (const forms::FormSlot& slot : forms::buildFormIndex(*result.document).formSlots) {
      result.slotsByPage[std::size_t(slot.pageIndex)].push_back(slot);
      result.valuesByPage[std::size_t(slot.pageIndex)][slot.name] = values.at(slot.name);
    }
    return made;
  }();
  return w;
}

std::size_t paintNamesOfPage(const Worksheet& w, int page) {
  forms::DocumentFont::FontDocumentScope scope(w.document->stableID());
  const auto ops = forms::makeNameDrawOps(w.valuesByPage[std::size_t(page)], w.slotsByPage[std::size_t(page)],
                                          forms::FormTextStyle{});
  mupdf::DisplayListRef list;
  gfx::Context context = gfx::Context::forDisplayList(list, {0, 0, 612, 792});
  for (const forms::NameDrawOp& op : ops) forms::drawNameOp(op, context);
  context.finish();
  return ops.size();
}

void renderPage(const Worksheet& w, int page) {
  gfx::Pixmap pixmap = gfx::Pixmap::opaque(1224, 1584);
  gfx::Context context = gfx::Context::forPixmap(pixmap, 2);
  pdf::drawPage(context, *w.document->page(page));
  context.finish();
  benchmark::DoNotOptimize(pixmap.samples());
}

void BM_NamesOfAPage(benchmark::State& state) {
  const Worksheet& w = worksheet();
  int page = 0;
  std::size_t ops = 0;
  for (auto _ : state) {
    ops += paintNamesOfPage(w, page);
    page = (page + 1) % kPages;
  }
  state.counters["ops_per_page"] = double(ops) / double(state.iterations());
}

void BM_MuPdfRenderOfAPageAt2x(benchmark::State& state) {
  const Worksheet& w = worksheet();
  int page = 0;
  for (auto _ : state) {
    renderPage(w, page);
    page = (page + 1) % kPages;
  }
}

BENCHMARK(BM_NamesOfAPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MuPdfRenderOfAPageAt2x)->Unit(benchmark::kMillisecond);

struct Seconds {
  double wall = 0;
  double cpu = 0;  // of this thread: on a busy shared machine the fairer figure
};

double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

Seconds secondsOf(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = threadCpuSeconds();
  work();
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), threadCpuSeconds() - cpuStart};
}

// Both on the same page in each iteration, so that the ratio compares runs on the same machine at the same
// moment.
void BM_NamesAgainstPageRender(benchmark::State& state) {
  const Worksheet& w = worksheet();
  Seconds render, names;
  int page = 0;
  for (auto _ : state) {
    const Seconds r = secondsOf([&] { renderPage(w, page); });
    const Seconds own = secondsOf([&] { paintNamesOfPage(w, page); });
    render.wall += r.wall;
    render.cpu += r.cpu;
    names.wall += own.wall;
    names.cpu += own.cpu;
    state.SetIterationTime(own.wall);
    page = (page + 1) % kPages;
  }
  const double n = double(state.iterations());
  state.counters["render_2x_ms"] = render.wall / n * 1000;
  state.counters["names_ms"] = names.wall / n * 1000;
  state.counters["ratio"] = render.wall > 0 ? names.wall / render.wall : 0;
  state.counters["cpu_ratio"] = render.cpu > 0 ? names.cpu / render.cpu : 0;
}
BENCHMARK(BM_NamesAgainstPageRender)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
