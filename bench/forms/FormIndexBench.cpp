// Building the form index, with every widget's appearance read from its dictionary, for a generated form of
// 500 pages with 20 text fields a page, against MuPDF loading every page and walking its widgets. Both start
// from the opened bytes each time; the ratio of the two is reported by the paired benchmark.

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "forms/AppearanceCache.h"
#include "forms/FormIndex.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "support/PdfFromObjects.h"

namespace {

constexpr int kPages = 500;
constexpr int kFieldsPerPage = 20;

// Objects: 1 catalog, 2 pages, 3 font, then per page: the page, then per field a widget and its appearance.
core::Bytes generatedForm() {
  std::vector<std::string> objects(3);
  std::string kids, fields;
  for (int p = 0; p < kPages; ++p) {
    const int page = int(objects.size()) + 1;
    kids += std::to_string(page) + " 0 R ";
    objects.emplace_back();
    std::string annots;
    for (int f = 0; f < kFieldsPerPage; ++f) {
      const int widget = int(objects.size()) + 1;
      const std::string value = "Value " + std::to_string(p) + "." + std::to_string(f);
      const double y = 740 - 35.0 * f;
      objects.push_back("<< /Type /Annot /Subtype /Widget /FT /Tx /T (Field " + std::to_string(p) + "." +
                        std::to_string(f) + ") /V (" + value + ") /DA (/Helv 10 Tf 0 0 0.5 rg) /Q " + std::to_string(f % 3) +
                        " /MK << /BG [0.9 0.9 1] /BC [0 0 0] >> /P " + std::to_string(page) + " 0 R /Rect [72 " +
                        std::to_string(y) + " 300 " + std::to_string(y + 20) + "] /AP << /N " + std::to_string(widget + 1) +
                        " 0 R >> >>");
      const std::string content = "/Tx BMC q 1 1 226 18 re W n BT /Helv 10 Tf 0 0 0.5 rg 2 6 Td (" + value + ") Tj ET Q EMC";
      objects.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 228 20] /Resources << /Font << /Helv 3 0 R >> >> "
                        "/Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
      annots += std::to_string(widget) + " 0 R ";
    }
    fields += annots;
    objects[std::size_t(page - 1)] =
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + annots + "] >>";
  }
  objects[0] = "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + fields +
               "] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 3 0 R >> >> >> >>";
  objects[1] = "<< /Type /Pages /Count " + std::to_string(kPages) + " /Kids [" + kids + "] >>";
  objects[2] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
  return core::bytesOf(testsupport::pdfFromObjects(objects));
}

const core::Bytes& formBytes() {
  static const core::Bytes bytes = generatedForm();
  return bytes;
}

// MuPDF alone: every page loaded, its widgets walked, the page dropped.
int walkWidgets(pdf::Document& document) {
  pdf_document* doc = document.pdfDocument();
  return mupdf::guarded([&](fz_context* ctx) {
    int n = 0;
    for (int p = 0, pages = pdf_count_pages(ctx, doc); p < pages; ++p) {
      pdf_page* page = pdf_load_page(ctx, doc, p);
      for (pdf_annot* w = pdf_first_widget(ctx, page); w; w = pdf_next_widget(ctx, w)) ++n;
      fz_drop_page(ctx, &page->super);
    }
    return n;
  });
}

int buildIndex(pdf::Document& document) {
  const forms::FormIndex index = forms::buildFormIndex(document);
  forms::DocumentFont::forgetDocumentAppearances(document.stableID());
  return int(index.formSlots.size());
}

double secondsOf(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_MuPdfWidgetWalk(benchmark::State& state) {
  formBytes();
  for (auto _ : state) {
    auto document = pdf::Document::open(formBytes());
    benchmark::DoNotOptimize(walkWidgets(*document));
  }
}
BENCHMARK(BM_MuPdfWidgetWalk)->Unit(benchmark::kMillisecond);

void BM_FormIndexWithAppearances(benchmark::State& state) {
  formBytes();
  for (auto _ : state) {
    auto document = pdf::Document::open(formBytes());
    benchmark::DoNotOptimize(buildIndex(*document));
  }
}
BENCHMARK(BM_FormIndexWithAppearances)->Unit(benchmark::kMillisecond);

// Both in each iteration, so that the ratio compares runs on the same machine at the same moment.
void BM_FormIndexAgainstWidgetWalk(benchmark::State& state) {
  formBytes();  // made once, outside both timings
  double mupdf = 0, index = 0;
  int widgets = 0;
  for (auto _ : state) {
    mupdf += secondsOf([&] {
      auto document = pdf::Document::open(formBytes());
      benchmark::DoNotOptimize(walkWidgets(*document));
    });
    const double own = secondsOf([&] {
      auto document = pdf::Document::open(formBytes());
      widgets = buildIndex(*document);
    });
    index += own;
    state.SetIterationTime(own);
  }
  const double n = double(state.iterations());
  state.counters["widgets"] = widgets;
  state.counters["mupdf_walk_ms"] = mupdf / n * 1000;
  state.counters["form_index_ms"] = index / n * 1000;
  state.counters["ratio"] = mupdf > 0 ? index / mupdf : 0;
}
BENCHMARK(BM_FormIndexAgainstWidgetWalk)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
