#include "raster/PageRasterizer.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <functional>
#include <string>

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

namespace raster::PageRasterizer {
namespace {

// Sides of the render the driver accepts: the sample rows and columns must fit MuPDF's int coordinates.
constexpr std::int64_t kMaxPixelSide = INT_MAX / kSupersampling;

// Anything of 1 point or less (or not a number) is too small to render.
bool largerThanOnePoint(double length) { return length > 1; }

// What steps 2 to 6 settle before anything is logged or allocated.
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

}  // namespace

void releaseBandBuffers(std::vector<std::uint8_t*>& buffers, std::size_t bandBytes, bool logIt,
                        HeldMemoryFigures& figures) {
  for (std::uint8_t*& buffer : buffers) {
    if (buffer) RasterOwnedImage::freePixels(buffer, bandBytes);
    buffer = nullptr;
  }
  figures.renew();
  if (logIt) logMemoryFootprint("phase coverage-released", figures);
}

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

std::optional<RasterImage> render(const RasterPageSnapshot& snapshot, const RenderRequest& request,
                                  const CancelFlag& cancelFlag, const RenderTuning& tuning) {
  if (!snapshot.document || !snapshot.document->pdf) return std::nullopt;
  const RasterDocumentSnapshot& document = *snapshot.document;
  forms::DocumentFont::FontDocumentScope fontOwner(document.fontOwner);

  if (!hasPage(*document.pdf, snapshot.pageNumber)) return std::nullopt;
  const std::optional<Geometry> geometry = renderGeometry(snapshot, request, cancelFlag);
  if (!geometry) return std::nullopt;
  const auto [rect, width, height, count] = *geometry;
  const std::optional<CoveragePlan> plan = coveragePlan(width, height, tuning.bandBudget);
  if (!plan) return std::nullopt;

  const double startSeconds = core::uptimeSeconds();
  // Asked before the footprint is read: a worker document may load its page tree to answer.
  const bool workerPage = request.allowWorkerDocument && document.workerPDF &&
                          hasPage(*document.workerPDF, snapshot.pageNumber);
  const bool primed = document.workerGate && document.workerGate->isPrimed();
  const bool primedWorker = primed && workerPage;
  // Read once for the two tags and the projection below: nothing is allocated between them.
  HeldMemoryFigures figures;
  if (count >= kLargeRenderPixels) logMemoryFootprint("phase before-coverage", figures);
  // Every way out from here on logs the end of a large render, once what the render held is freed. One that
  // ran every pass has only freed heap memory since its last pass's tag, unless its pixel buffers changed.
  struct PageDone {
    std::int64_t width, height;
    double start;
    HeldMemoryFigures& figures;
    std::optional<RasterOwnedImage::PixelSetSizes> pixelsAtLastTag;  // nothing when the render ended early
    ~PageDone() {
      const bool onlyFreed = pixelsAtLastTag && *pixelsAtLastTag == RasterOwnedImage::pixelSetSizes();
      logPageDone(width, height, start, figures, onlyFreed);
    }
  } pageDone{width, height, startSeconds, figures, std::nullopt};

  const MemoryProjection projection = projectMemoryFootprint(primedWorker, 0, true, figures);
  const int workers = tuning.workers.value_or(workerCount(count, workerPage, projection.ok));
  logRasterPass("coverage-plan", width, height, 0, planDetail(workers, projection, primedWorker));
  if (count >= kTwoWorkerPixels) logMemoryFootprint("phase coverage-open", figures);
  const bool logBuffers = count >= kTwoWorkerPixels;

  // One recording of the page serves both workers; it is read under the document's draw lock. What is painted
  // over it is recorded here too, with this thread's font owner.
  std::optional<BandPage> page = recordBandPage(*document.pdf, snapshot.pageNumber);
  if (!page) return std::nullopt;
  page->overlays = recordOverlays(snapshot);

  const std::size_t bandBytes = static_cast<std::size_t>(plan->bandBytes);
  const std::size_t outputBytes = static_cast<std::size_t>(count) * 4;
  std::vector<std::uint8_t*> buffers(static_cast<std::size_t>(workers), nullptr);
  for (std::uint8_t*& buffer : buffers) buffer = RasterOwnedImage::allocatePixels(bandBytes);
  // Each band's worker whitens its own output rows: fresh pages are first touched in parallel.
  std::uint8_t* output = RasterOwnedImage::allocateBySizeRule(outputBytes);
  // Gives nothing, freeing what the coverage step holds.
  const auto abandon = [&]() -> std::optional<RasterImage> {
    if (output) RasterOwnedImage::freePixels(output, outputBytes);
    releaseBandBuffers(buffers, bandBytes, logBuffers, figures);
    return std::nullopt;
  };
  if (!output || std::find(buffers.begin(), buffers.end(), nullptr) != buffers.end()) return abandon();
  const double coverageStart = core::uptimeSeconds();

  CoverageCursor cursor;
  CoverageJob job;
  job.cancelFlag = &cancelFlag;
  job.cursor = &cursor;
  job.bandRows = plan->bandRows;
  job.width = width;
  job.height = height;
  job.bandBuffers = buffers;
  job.sampleRowBytes = static_cast<std::size_t>(plan->sampleRowBytes);
  job.userToSamples = userToSamples(rect, width, height);
  const fz_rect imageSamples{0, 0, static_cast<float>(width * kSupersampling),
                             static_cast<float>(height * kSupersampling)};
  job.clip = bandPageClip(*page, rect, job.userToSamples, imageSamples);
  job.drawer = [&page](fz_device* device, const fz_matrix& matrix, const fz_rect& bandSamples, fz_cookie* cookie) {
    drawBandPage(device, matrix, bandSamples, *page, cookie);
  };
  if (page->overlays) {
    job.overlayClip = bandOverlayClip(imageSamples);
    job.overlayDrawer = [&page](fz_device* device, const fz_matrix& matrix, const fz_rect& bandSamples,
                                fz_cookie* cookie) { drawBandOverlays(device, matrix, bandSamples, *page, cookie); };
  }
  job.fontOwner = document.fontOwner;
  job.output = output;
  const std::optional<InkAreas> ink = tuning.everySample ? std::nullopt : pageInk(job);
  if (!tuning.everySample && !ink) return abandon();
  job.ink = ink ? &*ink : nullptr;
  const std::optional<PagePalette> palette = tuning.fullColour ? std::nullopt : pagePalette(job);
  job.palette = palette ? &*palette : nullptr;
  const std::optional<IndexedCells> cells = palette ? indexedCells(palette->samples(), palette->size()) : std::nullopt;
  job.cells = cells ? &*cells : nullptr;
  gfx::GlyphOutlineCache outlines;
  job.outlines = &outlines;
  GlyphMaskStore masks;
  job.masks = tuning.glyphMasks ? &masks : nullptr;
  core::parallelFor(static_cast<std::size_t>(workers), [&job](std::size_t index) { coverageWorker(index, job); });
  if (cursor.failed()) return abandon();
  if (workers == 2 && workerPage && document.workerGate) document.workerGate->setPrimed();
  logRasterPass("coverage-bands", width, height, core::uptimeSeconds() - coverageStart,
                "bands " + std::to_string(cursor.bands()) + " rows " + std::to_string(plan->bandRows) +
                    " workers " + std::to_string(workers));

  std::optional<RasterImage> image = coverageImage(CoveragePixels(output, outputBytes), width, height);
  // The footprint after the release is read while the colour pass runs, when it does: in the image's own
  // buffer that pass allocates nothing.
  releaseBandBuffers(buffers, bandBytes, false, figures);
  std::function<void()> logReleased;
  if (logBuffers) logReleased = [&figures] { logMemoryFootprint("phase coverage-released", figures); };
  if (!image) {
    if (logReleased) logReleased();
    return std::nullopt;
  }

  // The corrective passes ("print", "text", "tracing", "unhinted", "frame"), each polling the cancel flag
  // before it runs. A render asked to stop after a pass gives the image as that pass left it.
  PassContext passes{document.pdf.get(), static_cast<int>(snapshot.pageNumber - 1), &*page, rect,
                     snapshot.bounds.standardized(), fullFrame(request, snapshot.bounds), width / rect.width,
                     request.edges, &cancelFlag, count, job.palette, &snapshot.replays};
  passes.workers = workers;
  passes.figures = &figures;
  passes.outlines = &outlines;
  passes.masks = job.masks;
  if (tuning.stopAfter == "coverage" || cancelFlag.isCancelled()) {
    if (logReleased) logReleased();
    return tuning.stopAfter == "coverage" ? image : std::nullopt;
  }
  printPass(*image, passes, logReleased);
  if (tuning.stopAfter == "print") return image;
  if (cancelFlag.isCancelled()) return std::nullopt;
  textPass(*image, passes);
  if (tuning.stopAfter == "text") return image;
  if (cancelFlag.isCancelled()) return std::nullopt;
  tracingPass(*image, passes, snapshot.replays);
  // Cancelled between bands: the pass gave its input back, and the render ends.
  if (cancelFlag.isCancelled()) return std::nullopt;
  if (tuning.stopAfter == "tracing") return image;
  if (!request.isThumbnail) {
    unhintedPass(*image, passes);
    // Cancelled while painting: the pass gave nothing and the render ends.
    if (cancelFlag.isCancelled()) return std::nullopt;
  }
  framePass(*image, passes);
  // A frame pass cut short by cancellation leaves a partly repaired copy: it is not a result.
  if (cancelFlag.isCancelled()) return std::nullopt;
  pageDone.pixelsAtLastTag = RasterOwnedImage::pixelSetSizes();
  return image;
}

}  // namespace raster::PageRasterizer
