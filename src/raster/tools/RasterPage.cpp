// raster-page FILE PAGE DPI [--workers N] [--band-budget B] [--stop-after STEP] [--out PNG]
// Renders one page through the matched rasteriser and writes it as a PNG; prints the size and the time.

#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Bytes.h"
#include "platform/core/Clock.h"
#include "platform/pdf/Reader.h"
#include "raster/PageRasterizer.h"
#include "raster/RasterWorkerGate.h"

namespace {

// Returns 2 so that main can end with it directly: 2 stands for a wrong command line, 1 for a
// document, page, render or write that failed, 0 for success.
int usage() {
  std::fprintf(stderr, "usage: raster-page FILE PAGE DPI [--workers 1|2] [--band-budget BYTES]\n"
                       "                   [--stop-after coverage|print|text|tracing] [--out PNG]\n");
  return 2;
}

// The steps the tool stops after, by the names the render's log gives them.
std::optional<raster::PageRasterizer::RenderStep> stepNamed(std::string_view name) {
  using raster::PageRasterizer::RenderStep;
  // A name outside these four gives nullopt, which main treats as a wrong command line.
  if (name == "coverage") return RenderStep::coverage;
  if (name == "print") return RenderStep::colour;
  if (name == "text") return RenderStep::text;
  if (name == "tracing") return RenderStep::dottedGlyphs;
  return std::nullopt;
}

// Accepts the text only when strtoll took at least one character and stopped at the terminator:
// "12" passes, while "12a" and the empty string fail. On failure `value` may still have been
// overwritten.
bool parseInteger(const char* text, long long& value) {
  char* end = nullptr;
  value = std::strtoll(text, &end, 10);
  return end != text && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc < 4) return usage();
  long long pageNumber = 0;
  char* dpiEnd = nullptr;
  const double dpi = std::strtod(argv[3], &dpiEnd);
  if (!parseInteger(argv[2], pageNumber) || *dpiEnd != '\0') return usage();
  raster::PageRasterizer::RenderTuning tuning;
  std::string out = "page.png";
  // Options are read as name and value pairs, and the bound keeps argv[i + 1] inside the array. A
  // name left without a value ends the loop unread and is caught by the parity check below: with
  // argc 7 the loop handles index 4, skips 6, and (7 - 4) % 2 is 1.
  for (int i = 4; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    long long value = 0;
    if (option == "--out") {
      out = argv[i + 1];
    } else if (option == "--workers" && parseInteger(argv[i + 1], value) && (value == 1 || value == 2)) {
      tuning.workers = static_cast<int>(value);
    } else if (option == "--stop-after" && stepNamed(argv[i + 1])) {
      tuning.stopAfter = *stepNamed(argv[i + 1]);
    } else if (option == "--band-budget" && parseInteger(argv[i + 1], value) && value > 0) {
      tuning.bandBudget = value;
    } else {
      // Reached for an unknown option and equally for a known one whose value was refused, such as
      // --workers 3 or --band-budget 0, since each condition above tests the name and the value
      // together.
      return usage();
    }
  }
  if ((argc - 4) % 2 != 0) return usage();

  auto document = std::make_shared<raster::RasterDocumentSnapshot>();
  auto bytes = std::make_shared<core::Bytes>();
  if (!core::readFile(argv[1], *bytes)) {
    std::fprintf(stderr, "raster-page: cannot read %s\n", argv[1]);
    return 1;
  }
  document->bytes = bytes;
  document->pdf = pdf::Reader::open(*bytes);
  // The order matters: the null test guards the calls after it, and the empty password is tried
  // only on a locked document. One that needs a real password ends here.
  if (!document->pdf || (document->pdf->isLocked() && !document->pdf->unlockWithEmptyPassword())) {
    std::fprintf(stderr, "raster-page: %s is not a PDF this tool can open\n", argv[1]);
    return 1;
  }
  document->workerPDF = pdf::Reader::open(*bytes);
  document->workerGate = std::make_shared<raster::RasterWorkerGate>();
  // The command line counts pages from 1, the reader from 0. The range is tested before the cast,
  // so a huge number is refused rather than narrowed to int; 0 or a number past the end leaves no
  // box.
  const std::optional<gfx::Rect> crop =
      pageNumber >= 1 && pageNumber <= document->pdf->pageCount()
          ? document->pdf->pageBox(static_cast<int>(pageNumber - 1), pdf::Box::crop)
          : std::nullopt;
  if (!crop) {
    std::fprintf(stderr, "raster-page: no page %lld (the document has %d)\n", pageNumber, document->pdf->pageCount());
    return 1;
  }
  raster::RasterPageSnapshot snapshot;
  snapshot.document = document;
  snapshot.pageNumber = pageNumber;
  snapshot.bounds = *crop;
  // A point is 1/72 inch, so 144 dpi gives 2 pixels per point.
  snapshot.pixelsPerPoint = dpi / 72;

  raster::PageRasterizer::RenderRequest request;
  request.dpi = dpi;
  raster::CancelFlag cancel;
  // The clock covers the render alone: opening the document comes before it and writing the PNG
  // after.
  const double start = core::uptimeSeconds();
  const std::optional<raster::RasterImage> image = raster::PageRasterizer::render(snapshot, request, cancel, tuning);
  const double seconds = core::uptimeSeconds() - start;
  if (!image) {
    std::fprintf(stderr, "raster-page: the page gave no image\n");
    return 1;
  }
  if (!image->image().save(QString::fromStdString(out), "PNG")) {
    std::fprintf(stderr, "raster-page: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("%dx%d %.1f ms %s\n", image->width(), image->height(), seconds * 1000, out.c_str());
  return 0;
}
