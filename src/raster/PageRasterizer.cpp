#include "raster/PageRasterizer.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "forms/FontDocumentScope.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/ParallelFor.h"
#include "platform/gfx/GlyphOutlineCache.h"
#include "raster/BandOverlays.h"
#include "raster/BandPage.h"
#include "raster/BandTarget.h"
#include "raster/CorrectivePasses.h"
#include "raster/CoveragePixels.h"
#include "raster/CoverageWorker.h"
#include "raster/GlyphMaskStore.h"
#include "raster/HeldMemoryFigures.h"
#include "raster/MemoryDiagnostics.h"
#include "raster/RasterOwnedImage.h"
#include "raster/RasterWorkerGate.h"

namespace raster::PageRasterizer {
namespace {

// Sides of the render the driver accepts: the sample rows and columns must fit MuPDF's int coordinates.
constexpr std::int64_t kMaxPixelSide = INT_MAX / kSupersampling;

// Anything of 1 point or less (or not a number) is too small to render.
bool largerThanOnePoint(double length) { return length > 1; }

// The page rectangle and pixel size of the render, settled before anything is logged or allocated: the page's
// bounds and the asked rectangle larger than a point and overlapping, a meaningful dpi, and pixel sides MuPDF's
// coordinates can hold.
struct Geometry {
  gfx::Rect rect;
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::int64_t count = 0;
};

std::optional<Geometry> renderGeometry(const RasterPageSnapshot& snapshot, const RenderRequest& request,
                                       const CancelFlag& cancelFlag) {
  const gfx::Rect bounds = snapshot.bounds.standardized();
  if (!largerThanOnePoint(bounds.width) || !largerThanOnePoint(bounds.height) || !(request.dpi > 1))
    return std::nullopt;
  Geometry geometry;
  geometry.rect = bounds;
  if (request.renderRect) {
    const gfx::Rect renderRect = request.renderRect->standardized();
    const std::optional<gfx::Rect> overlap = renderRect.intersection(bounds);
    if (!overlap || !largerThanOnePoint(overlap->width) || !largerThanOnePoint(overlap->height)) return std::nullopt;
    geometry.rect = renderRect;
  }
  if (cancelFlag.isCancelled()) return std::nullopt;
  const std::optional<std::int64_t> width = pixelExtent(request.pixelWidth, geometry.rect.width, request.dpi);
  const std::optional<std::int64_t> height = pixelExtent(request.pixelHeight, geometry.rect.height, request.dpi);
  if (!width || !height || *width > kMaxPixelSide || *height > kMaxPixelSide) return std::nullopt;
  geometry.width = *width;
  geometry.height = *height;
  geometry.count = *width * *height;  // both below 2^28: no overflow
  return geometry;
}

// All four edges asked for and the whole page rendered.
bool fullFrame(const RenderRequest& request, const gfx::Rect& bounds) {
  return request.edges == 15 && (!request.renderRect || sameRect(bounds, *request.renderRect));
}

std::string planDetail(int workers, const MemoryProjection& projection, bool primedWorker) {
  return "workers " + std::to_string(workers) + " footprint " + std::to_string(projection.footprint / kMiB) +
         " MB projected " + std::to_string(projection.projected / kMiB) + " MB primed " +
         std::to_string(primedWorker ? 1 : 0);
}

// Where the page can leave ink in this render; nothing when the page cannot be run or the job is cancelled
// meanwhile (the areas would be incomplete).
std::optional<InkAreas> pageInk(const CoverageJob& job) {
  fz_cookie cookie{};
  const CancelFlag::CookieLink cancelStopsRunning(*job.cancelFlag, cookie);
  try {
    InkAreas ink = collectInkAreas(
        [&](fz_device* device, const fz_rect& area) { job.drawer(device, job.userToSamples, area, &cookie); },
        job.clip);
    if (job.overlayDrawer) {
      const InkAreas over = collectInkAreas(
          [&](fz_device* device, const fz_rect& area) { job.overlayDrawer(device, job.userToSamples, area, &cookie); },
          job.overlayClip);
      ink.rects.insert(ink.rects.end(), over.rects.begin(), over.rects.end());
    }
    if (job.cancelFlag->isCancelled()) return std::nullopt;
    return ink;
  } catch (const std::exception& error) {
    qCInfo(lcRasterMemory, "ink areas of the page failed: %s", error.what());
    return std::nullopt;
  }
}

// The page's palette in this render; nothing when the page needs full colour, cannot be run, or the job is
// cancelled meanwhile.
std::optional<PagePalette> pagePalette(const CoverageJob& job) {
  fz_cookie cookie{};
  const CancelFlag::CookieLink cancelStopsRunning(*job.cancelFlag, cookie);
  try {
    std::optional<PagePalette> palette = collectPagePalette([&](fz_device* device) {
      job.drawer(device, job.userToSamples, fz_rect_from_irect(job.clip), &cookie);
      if (job.overlayDrawer)
        job.overlayDrawer(device, job.userToSamples, fz_rect_from_irect(job.overlayClip), &cookie);
    });
    if (job.cancelFlag->isCancelled()) return std::nullopt;
    return palette;
  } catch (const std::exception& error) {
    qCInfo(lcRasterMemory, "palette of the page failed: %s", error.what());
    return std::nullopt;
  }
}

// Whether the render may draw on the worker document. Asked before the footprint is read: that document may load
// its page tree to answer.
struct WorkerDocument {
  bool hasPage = false;  // the worker document is there, allowed, and has the page
  bool primed = false;   // and a two-worker render has already drawn on it
};
WorkerDocument workerDocument(const RasterPageSnapshot& snapshot, const RenderRequest& request) {
  const RasterDocumentSnapshot& document = *snapshot.document;
  const bool pageThere =
      request.allowWorkerDocument && document.workerPDF && hasPage(*document.workerPDF, snapshot.pageNumber);
  return {pageThere, pageThere && document.workerGate && document.workerGate->isPrimed()};
}

// The render's memory footprint in the RasterMemory log, kept beside its steps: the phase tags of large renders,
// and the page's end, logged however the render ends once what it held is freed. Made before anything the render
// holds, so that it outlives all of it.
class FootprintLog {
 public:
  FootprintLog(std::int64_t width, std::int64_t height, double startSeconds)
      : width_(width), height_(height), startSeconds_(startSeconds) {
    // Read once for this tag and the plan's projection: nothing is allocated between them.
    if (width * height >= kLargeRenderPixels) logMemoryFootprint("phase before-coverage", figures_);
  }
  ~FootprintLog() {
    const bool onlyFreed = pixelsAtLastTag_ && *pixelsAtLastTag_ == RasterOwnedImage::pixelSetSizes();
    logPageDone(width_, height_, startSeconds_, figures_, onlyFreed);
  }
  FootprintLog(const FootprintLog&) = delete;
  FootprintLog& operator=(const FootprintLog&) = delete;

  HeldMemoryFigures& figures() { return figures_; }
  void coverageOpen() {
    if (tagsCoverage()) logMemoryFootprint("phase coverage-open", figures_);
  }
  // The band buffers are freed: the figures are read anew. Gives the tag of their release, to be logged when the
  // caller chooses (empty when the render is too small to tag it): while the colour pass runs, when it does, in
  // the image's own buffer that pass allocates nothing.
  std::function<void()> bandBuffersFreed() {
    figures_.renew();
    if (!tagsCoverage()) return {};
    return [this] { logMemoryFootprint("phase coverage-released", figures_); };
  }
  // Every step ran: since the last pass's tag the render has only freed heap memory, unless its pixel buffers
  // change before the page's end.
  void ranEveryStep() { pixelsAtLastTag_ = RasterOwnedImage::pixelSetSizes(); }

 private:
  bool tagsCoverage() const { return width_ * height_ >= kTwoWorkerPixels; }

  std::int64_t width_ = 0, height_ = 0;
  double startSeconds_ = 0;
  HeldMemoryFigures figures_;
  std::optional<RasterOwnedImage::PixelSetSizes> pixelsAtLastTag_;  // nothing when the render ended early
};

// The plan: the bands are drawn on one worker or two, from the render's size, whether the worker document has the
// page, and the footprint projected with it.
int planWorkers(const Geometry& geometry, const WorkerDocument& worker, const RenderTuning& tuning,
                HeldMemoryFigures& figures) {
  const bool primedWorker = worker.hasPage && worker.primed;
  const MemoryProjection projection = projectMemoryFootprint(primedWorker, 0, true, figures);
  const int workers = tuning.workers.value_or(workerCount(geometry.count, worker.hasPage, projection.ok));
  logRasterPass("coverage-plan", geometry.width, geometry.height, 0, planDetail(workers, projection, primedWorker));
  return workers;
}

// The coverage step's pixel buffers: one band buffer per worker, and the output, whose rows each band's worker
// whitens itself (fresh pages are first touched in parallel). Freed when the step ends, the output first, unless
// it was handed on.
class CoverageBuffers {
 public:
  CoverageBuffers(int workers, std::size_t bandBytes, std::size_t outputBytes)
      : bands_(static_cast<std::size_t>(workers), nullptr), bandBytes_(bandBytes), outputBytes_(outputBytes) {
    for (std::uint8_t*& band : bands_) band = RasterOwnedImage::allocatePixels(bandBytes);
    output_ = RasterOwnedImage::allocateBySizeRule(outputBytes);
  }
  ~CoverageBuffers() {
    if (output_) RasterOwnedImage::freePixels(output_, outputBytes_);
    for (std::uint8_t* band : bands_)
      if (band) RasterOwnedImage::freePixels(band, bandBytes_);
  }
  CoverageBuffers(const CoverageBuffers&) = delete;
  CoverageBuffers& operator=(const CoverageBuffers&) = delete;

  bool complete() const { return output_ && std::find(bands_.begin(), bands_.end(), nullptr) == bands_.end(); }
  const std::vector<std::uint8_t*>& bands() const { return bands_; }
  std::uint8_t* output() const { return output_; }
  CoveragePixels takeOutput() { return CoveragePixels(std::exchange(output_, nullptr), outputBytes_); }

 private:
  std::vector<std::uint8_t*> bands_;
  std::uint8_t* output_ = nullptr;
  std::size_t bandBytes_ = 0, outputBytes_ = 0;
};

// What the coverage step draws: the page's recording over the render rectangle, on the plan's workers.
struct CoverageSetup {
  const BandPage& page;
  const Geometry& geometry;
  const CoveragePlan& plan;
  int workers = 1;
  const CancelFlag& cancelFlag;
  std::optional<core::Uuid> fontOwner;
  RasterWorkerGate* primes = nullptr;  // the worker document's gate, primed once two workers drew on it
};

CoverageJob coverageJob(const CoverageSetup& setup, const CoverageBuffers& buffers, CoverageCursor& cursor) {
  const Geometry& geometry = setup.geometry;
  CoverageJob job;
  job.cancelFlag = &setup.cancelFlag;
  job.cursor = &cursor;
  job.bandRows = setup.plan.bandRows;
  job.width = geometry.width;
  job.height = geometry.height;
  job.bandBuffers = buffers.bands();
  job.sampleRowBytes = static_cast<std::size_t>(setup.plan.sampleRowBytes);
  job.userToSamples = userToSamples(geometry.rect, geometry.width, geometry.height);
  const fz_rect imageSamples{0, 0, static_cast<float>(geometry.width * kSupersampling),
                             static_cast<float>(geometry.height * kSupersampling)};
  job.clip = bandPageClip(setup.page, geometry.rect, job.userToSamples, imageSamples);
  job.drawer = [&page = setup.page](fz_device* device, const fz_matrix& matrix, const fz_rect& bandSamples,
                                    fz_cookie* cookie) { drawBandPage(device, matrix, bandSamples, page, cookie); };
  if (setup.page.overlays) {
    job.overlayClip = bandOverlayClip(imageSamples);
    job.overlayDrawer = [&page = setup.page](fz_device* device, const fz_matrix& matrix, const fz_rect& bandSamples,
                                             fz_cookie* cookie) {
      drawBandOverlays(device, matrix, bandSamples, page, cookie);
    };
  }
  job.fontOwner = setup.fontOwner;
  job.output = buffers.output();
  return job;
}

// The coverage step: the page drawn in bands on the plan's workers, each block of samples reduced to its pixel,
// only where the page can leave ink (unless every sample is asked for). `palette` receives the page's colours
// when they fit one byte a sample: the passes draw with them too. Nothing when a buffer cannot be had, the ink
// areas cannot be found or a band fails; the band buffers are freed either way.
std::optional<RasterImage> drawCoverage(const CoverageSetup& setup, const RenderTuning& tuning,
                                        gfx::GlyphOutlineCache& outlines, GlyphMaskStore* masks,
                                        std::optional<PagePalette>& palette) {
  const Geometry& geometry = setup.geometry;
  CoverageBuffers buffers(setup.workers, static_cast<std::size_t>(setup.plan.bandBytes),
                          static_cast<std::size_t>(geometry.count) * 4);
  if (!buffers.complete()) return std::nullopt;
  const double start = core::uptimeSeconds();
  CoverageCursor cursor;
  CoverageJob job = coverageJob(setup, buffers, cursor);
  const std::optional<InkAreas> ink = tuning.everySample ? std::nullopt : pageInk(job);
  if (!tuning.everySample && !ink) return std::nullopt;
  job.ink = ink ? &*ink : nullptr;
  palette = tuning.fullColour ? std::nullopt : pagePalette(job);
  job.palette = palette ? &*palette : nullptr;
  const std::optional<IndexedCells> cells = palette ? indexedCells(palette->samples(), palette->size()) : std::nullopt;
  job.cells = cells ? &*cells : nullptr;
  job.outlines = &outlines;
  job.masks = masks;
  core::parallelFor(static_cast<std::size_t>(setup.workers), [&job](std::size_t index) { coverageWorker(index, job); });
  if (cursor.failed()) return std::nullopt;
  if (setup.primes) setup.primes->setPrimed();
  logRasterPass("coverage-bands", geometry.width, geometry.height, core::uptimeSeconds() - start,
                "bands " + std::to_string(cursor.bands()) + " rows " + std::to_string(setup.plan.bandRows) +
                    " workers " + std::to_string(setup.workers));
  return coverageImage(buffers.takeOutput(), geometry.width, geometry.height);
}

// What the corrective passes need of the render.
PassContext passContext(const RasterPageSnapshot& snapshot, const RenderRequest& request, const CoverageSetup& setup,
                        const PagePalette* palette, gfx::GlyphOutlineCache& outlines, GlyphMaskStore* masks,
                        HeldMemoryFigures& figures) {
  const Geometry& geometry = setup.geometry;
  PassContext passes{snapshot.document->pdf.get(), static_cast<int>(snapshot.pageNumber - 1), &setup.page,
                     geometry.rect, snapshot.bounds.standardized(), fullFrame(request, snapshot.bounds),
                     geometry.width / geometry.rect.width, request.edges, &setup.cancelFlag, geometry.count, palette,
                     &snapshot.replays};
  passes.workers = setup.workers;
  passes.figures = &figures;
  passes.outlines = &outlines;
  passes.masks = masks;
  return passes;
}

// The corrective steps after the coverage, in their order; each polls the cancel flag before it runs. A render
// cancelled by the time a step ends gives nothing: a pass cut short gives its input back, or leaves a partly
// repaired copy. One asked to stop after a step gives the image as that step left it. `coverageReleased` (may be
// empty) runs beside the colour pass, or first when that pass does not run.
std::optional<RasterImage> correctiveSteps(RasterImage image, const PassContext& passes, bool thumbnail,
                                           RenderStep stopAfter, const std::function<void()>& coverageReleased) {
  const auto endsAfter = [&](RenderStep step) { return passes.cancelFlag->isCancelled() || step == stopAfter; };
  const auto result = [&]() -> std::optional<RasterImage> {
    if (passes.cancelFlag->isCancelled()) return std::nullopt;
    return std::move(image);
  };
  if (endsAfter(RenderStep::coverage)) {
    if (coverageReleased) coverageReleased();
    return result();
  }
  printPass(image, passes, coverageReleased);
  if (endsAfter(RenderStep::colour)) return result();
  textPass(image, passes);
  if (endsAfter(RenderStep::text)) return result();
  tracingPass(image, passes, *passes.replays);
  if (endsAfter(RenderStep::dottedGlyphs)) return result();
  if (!thumbnail) unhintedPass(image, passes);
  if (endsAfter(RenderStep::unhinted)) return result();
  framePass(image, passes);
  return result();
}

}  // namespace

void logPageDone(std::int64_t width, std::int64_t height, double startSeconds, HeldMemoryFigures& figures,
                 bool onlyFreedSinceLastTag) {
  if (width * height < kLargeRenderPixels) return;
  // The text pass of a large render has freed the scratch buffer already: mostly there is nothing to free.
  const bool scratchFreed = RasterOwnedImage::releaseScratch();
  if (scratchFreed || !onlyFreedSinceLastTag)
    figures.renew();
  else
    figures.renewAfterFreeing();
  logRasterPass("page", width, height, core::uptimeSeconds() - startSeconds, "total");
  logMemoryFootprint("phase page-done", figures);
}

// The pipeline: plan, coverage, then the corrective steps (colour, text, dotted glyphs, unhinted, frame).
std::optional<RasterImage> render(const RasterPageSnapshot& snapshot, const RenderRequest& request,
                                  const CancelFlag& cancelFlag, const RenderTuning& tuning) {
  if (!snapshot.document || !snapshot.document->pdf) return std::nullopt;
  const RasterDocumentSnapshot& document = *snapshot.document;
  forms::DocumentFont::FontDocumentScope fontOwner(document.fontOwner);
  if (!hasPage(*document.pdf, snapshot.pageNumber)) return std::nullopt;
  const std::optional<Geometry> geometry = renderGeometry(snapshot, request, cancelFlag);
  if (!geometry) return std::nullopt;
  const std::optional<CoveragePlan> plan = coveragePlan(geometry->width, geometry->height, tuning.bandBudget);
  if (!plan) return std::nullopt;

  const double startSeconds = core::uptimeSeconds();
  const WorkerDocument worker = workerDocument(snapshot, request);
  FootprintLog footprint(geometry->width, geometry->height, startSeconds);
  const int workers = planWorkers(*geometry, worker, tuning, footprint.figures());
  footprint.coverageOpen();

  // One recording of the page serves both workers; it is read under the document's draw lock. What is painted
  // over it is recorded here too, with this thread's font owner.
  std::optional<BandPage> page = recordBandPage(*document.pdf, snapshot.pageNumber, &cancelFlag);
  if (!page) return std::nullopt;
  page->overlays = recordOverlays(snapshot);
  RasterWorkerGate* primes = workers == 2 && worker.hasPage ? document.workerGate.get() : nullptr;
  const CoverageSetup setup{*page, *geometry, *plan, workers, cancelFlag, document.fontOwner, primes};
  gfx::GlyphOutlineCache outlines;  // taken from the page's fonts by the coverage; the text pass draws the same
  GlyphMaskStore masks;  // the glyphs' masks, filled by the coverage and the text pass, freed with the render
  GlyphMaskStore* const glyphMasks = tuning.glyphMasks ? &masks : nullptr;
  std::optional<PagePalette> palette;
  std::optional<RasterImage> image = drawCoverage(setup, tuning, outlines, glyphMasks, palette);
  const std::function<void()> coverageReleased = footprint.bandBuffersFreed();
  if (!image) {
    if (coverageReleased) coverageReleased();
    return std::nullopt;
  }

  const PassContext passes =
      passContext(snapshot, request, setup, palette ? &*palette : nullptr, outlines, glyphMasks, footprint.figures());
  image = correctiveSteps(std::move(*image), passes, request.isThumbnail, tuning.stopAfter, coverageReleased);
  if (image && tuning.stopAfter == RenderStep::frame) footprint.ranEveryStep();
  return image;
}

}  // namespace raster::PageRasterizer
