#include "raster/CorrectivePasses.h"

#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/ParallelFor.h"
#include "raster/AliasedTextPass.h"
#include "raster/ColorTable.h"
#include "raster/ContentPlacements.h"
#include "raster/ContentText.h"
#include "raster/CoveragePlan.h"
#include "raster/DottedGlyphPass.h"
#include "raster/FrameEdgeCorrection.h"
#include "raster/MemoryDiagnostics.h"
#include "raster/PageObjectReads.h"
#include "raster/PassCopy.h"
#include "raster/RasterOwnedImage.h"
#include "raster/ReplayStamps.h"
#include "raster/TextInterpreter.h"
#include "raster/UnhintedPaint.h"
#include "raster/UnhintedReference.h"

namespace raster::PageRasterizer {
namespace {

// Placements this large are page backgrounds, not pictures in the text: their text stays aliased.
constexpr double kLargestPlacementShare = 0.45;

// The footprint tag after a pass of a large render. A pass that allocated and freed nothing leaves the
// figures read after the pass before it standing; one that may have, the footprint unless the pixel memory
// and what malloc holds from the system are as they were when it was read.
void logPassFootprint(std::string_view name, const PassContext& context, bool changedMemory) {
  if (context.pixelCount < kLargeRenderPixels) return;
  const std::string tag = "phase " + std::string(name);
  if (!context.figures) return logMemoryFootprint(tag);
  if (changedMemory) context.figures->renewUnlessUnchanged();
  logMemoryFootprint(tag, *context.figures);
}

// Runs one pass, replaces the image with its result, and logs it. The passes are handed the image to change
// in its own buffer: the render holds no second raster while a pass runs. A pass gives the image back as its
// result whenever it took it.
// `changedMemory` tells, once the pass is done, whether it may have allocated or freed anything. `meanwhile`,
// when given, runs on another thread while the pass does.
template <class Pass, class ChangedMemory>
void timedPass(std::string_view name, RasterImage& image, const PassContext& context, Pass&& pass,
               ChangedMemory&& changedMemory, const std::function<void()>& meanwhile = {}) {
  std::optional<RasterImage> result;
  double seconds = 0;
  const auto run = [&] {
    const double start = core::uptimeSeconds();
    result = pass();
    seconds = core::uptimeSeconds() - start;
  };
  if (meanwhile)
    core::parallelFor(2, [&](std::size_t part) { part == 0 ? run() : meanwhile(); });
  else
    run();
  if (result) image = std::move(*result);
  logRasterPass(name, image.width(), image.height(), seconds, "");
  logPassFootprint(name, context, changedMemory());
}
template <class Pass>
void timedPass(std::string_view name, RasterImage& image, const PassContext& context, Pass&& pass) {
  timedPass(name, image, context, std::forward<Pass>(pass), [] { return true; });
}

// For a pass that works in the image's own buffer: once it is done, whether it moved the image to another
// buffer (and so allocated or freed pixels). Left in place, it kept nothing the figures would show.
auto movedToAnotherBuffer(const RasterImage& image) {
  return [&image, pixels = image.bytes().data()] { return image.bytes().data() != pixels; };
}

std::function<bool()> cancelTest(const PassContext& context) {
  return [flag = context.cancelFlag] { return flag && flag->isCancelled(); };
}

std::vector<gfx::Rect> keptPlacements(std::string_view content, const gfx::Rect& bounds) {
  std::vector<gfx::Rect> kept;
  const double largest = kLargestPlacementShare * bounds.width * bounds.height;
  for (const gfx::Rect& placement : imagePlacements(content)) {
    const double area = placement.width * placement.height;
    if (area > 1 && area < largest) kept.push_back(placement);
  }
  return kept;
}

// Takes the image (changed in its own buffer when it is the only owner) only once the coverage is drawn.
std::optional<RasterImage> aliasedText(RasterImage& image, const PassContext& context) {
  if (context.cancelFlag->isCancelled() || image.width() < 2 || image.height() < 2 || !(context.rect.width > 1) ||
      !(context.rect.height > 1) || !context.document || !context.page) {
    return std::nullopt;
  }
  const ContentText content = UnhintedCoverage::contentText(*context.document, context.pageIndex);
  if (content.view().find(" Tf") == std::string_view::npos) return std::nullopt;
  const std::vector<gfx::Rect> placements = keptPlacements(content.view(), context.bounds);
  const std::optional<AliasedCoverage> coverage =
      aliasedBandCoverage(*context.page, image.width(), image.height(), placements, kAliasedByteBudget,
                          cancelTest(context), context.rect, context.palette, context.workers, context.outlines,
                          context.masks);
  if (!coverage) return std::nullopt;
  // A large render frees the band buffer now, not at the page's end: the composite needs it no more.
  if (context.pixelCount >= kLargeRenderPixels) RasterOwnedImage::releaseScratch();
  return compositeAliasedCoverage(*coverage, std::move(image), placements, context.fullFrame, context.rect,
                                  context.bounds, context.scale, context.workers);
}

// The page's own stamps: none when the page shows no text, has no faces, or the job is cancelled meanwhile.
std::vector<UnhintedCoverage::Stamp> pageStamps(const PassContext& context, double scaleX, double scaleY) {
  const std::function<bool()> cancelled = cancelTest(context);
  if (cancelled()) return {};
  const ContentText content = UnhintedCoverage::contentText(*context.document, context.pageIndex);
  const std::string_view text = content.view();
  if (text.find("Tj") == std::string_view::npos && text.find("TJ") == std::string_view::npos) return {};
  const UnhintedCoverage::Faces faces = UnhintedCoverage::pageFaces(*context.document, context.pageIndex);
  if (faces.empty() || cancelled()) return {};
  UnhintedCoverage::TextRender render;
  render.rect = context.rect;
  render.scaleX = scaleX;
  render.scaleY = scaleY;
  render.scale = context.scale;
  render.iccSpaces = pageIccColorSpaces(*context.document, context.pageIndex);
  render.isCancelled = cancelled;
  return UnhintedCoverage::stamps(text, faces, render);
}

// Takes the image only once there are stamps to paint.
std::optional<RasterImage> unhintedGlyphs(RasterImage& image, const PassContext& context) {
  if (context.cancelFlag->isCancelled() || image.width() < 2 || image.height() < 2 || !(context.rect.width > 1) ||
      !(context.rect.height > 1) || !context.document || !context.page) {
    return std::nullopt;
  }
  const double scaleX = image.width() / context.rect.width, scaleY = image.height() / context.rect.height;
  const double layoutStart = core::uptimeSeconds();
  std::vector<UnhintedCoverage::Stamp> stamps = pageStamps(context, scaleX, scaleY);
  if (context.cancelFlag->isCancelled()) return std::nullopt;
  // Replayed values are restamped whether or not the page shows text of its own.
  if (context.replays) {
    std::vector<UnhintedCoverage::Stamp> replayed = replayStamps(*context.replays, context.rect, scaleX, scaleY);
    stamps.insert(stamps.end(), std::make_move_iterator(replayed.begin()), std::make_move_iterator(replayed.end()));
  }
  // Only stamps whose glyph the page or its overlays draw are painted, and only where the page and its
  // overlays without them are white.
  std::optional<UnhintedCoverage::PaintableArea> paintable;
  if (!stamps.empty()) {
    paintable = UnhintedCoverage::paintableArea(*context.page, context.rect, image.width(), image.height(), stamps,
                                                UnhintedCoverage::boxGrowth(context.scale));
    if (!paintable) stamps.clear();
  }
  logRasterPass("unhinted-layout", image.width(), image.height(), core::uptimeSeconds() - layoutStart,
                "stamps " + std::to_string(stamps.size()));
  if (stamps.empty()) return std::nullopt;
  UnhintedCoverage::PaintInputs inputs;
  inputs.fullFrame = context.fullFrame;
  inputs.rect = context.rect;
  inputs.bounds = context.bounds;
  inputs.scaleX = scaleX;
  inputs.scaleY = scaleY;
  inputs.scale = context.scale;
  inputs.isCancelled = cancelTest(context);
  inputs.paintable = &*paintable;
  return UnhintedCoverage::paint(stamps, std::move(image), inputs);
}

}  // namespace

void printPass(RasterImage& image, const PassContext& context) { printPass(image, context, {}); }

void printPass(RasterImage& image, const PassContext& context, const std::function<void()>& meanwhile) {
  // In the image's own buffer the colour table allocates nothing: the image keeps its pixels' address.
  const bool inPlace = PassCopy::worksInPlace(image);
  if (meanwhile && !inPlace) meanwhile();
  timedPass(
      "print", image, context, [&] { return applyColorTable(std::move(image), context.workers); },
      movedToAnotherBuffer(image), inPlace ? meanwhile : std::function<void()>{});
}

void textPass(RasterImage& image, const PassContext& context) {
  timedPass("text", image, context, [&] { return aliasedText(image, context); });
}

void tracingPass(RasterImage& image, const PassContext& context, const std::vector<RasterReplay>& replays) {
  // Without replays the pass hands the image straight back, allocating nothing.
  timedPass(
      "tracing", image, context,
      [&] {
        return std::optional<RasterImage>(
            tracePass(replays, std::move(image), context.rect, largeGlyphSize(context.scale), cancelTest(context)));
      },
      [&] { return !replays.empty(); });
}

void unhintedPass(RasterImage& image, const PassContext& context) {
  timedPass("unhinted", image, context, [&] { return unhintedGlyphs(image, context); });
}

void framePass(RasterImage& image, const PassContext& context) {
  if (context.edges == 0) return;
  // Repaired in the image's own buffer, the frame keeps nothing once done (its line depths are a passing list).
  timedPass(
      "frame", image, context,
      [&] {
        return FrameEdgeCoverage::apply(std::move(image), FrameEdgeCoverage::Edges{context.edges},
                                        cancelTest(context), context.scale, context.workers);
      },
      movedToAnotherBuffer(image));
}

}  // namespace raster::PageRasterizer
