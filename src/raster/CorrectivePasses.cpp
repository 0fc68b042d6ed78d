#include "raster/CorrectivePasses.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Clock.h"
#include "raster/AliasedTextPass.h"
#include "raster/ColorTable.h"
#include "raster/ContentPlacements.h"
#include "raster/ContentText.h"
#include "raster/CoveragePlan.h"
#include "raster/FrameEdgeCorrection.h"
#include "raster/MemoryDiagnostics.h"
#include "raster/RasterOwnedImage.h"

namespace raster::PageRasterizer {
namespace {

// Placements this large are page backgrounds, not pictures in the text: their text stays aliased.
constexpr double kLargestPlacementShare = 0.45;

// Runs one pass, replaces the image with its result, and logs it. The passes are handed the image to change
// in its own buffer: the render holds no second raster while a pass runs. A pass gives the image back as its
// result whenever it took it.
template <class Pass>
void timedPass(std::string_view name, RasterImage& image, const PassContext& context, Pass&& pass) {
  const double start = core::uptimeSeconds();
  if (std::optional<RasterImage> result = pass()) image = std::move(*result);
  logRasterPass(name, image.width(), image.height(), core::uptimeSeconds() - start, "");
  if (context.pixelCount >= kLargeRenderPixels) logMemoryFootprint("phase " + std::string(name));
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
                          cancelTest(context), context.rect, context.palette);
  if (!coverage) return std::nullopt;
  // A large render frees the band buffer now, not at the page's end: the composite needs it no more.
  if (context.pixelCount >= kLargeRenderPixels) RasterOwnedImage::releaseScratch();
  return compositeAliasedCoverage(*coverage, std::move(image), placements, context.fullFrame, context.rect,
                                  context.bounds, context.scale);
}

}  // namespace

void printPass(RasterImage& image, const PassContext& context) {
  timedPass("print", image, context, [&] { return applyColorTable(std::move(image)); });
}

void textPass(RasterImage& image, const PassContext& context) {
  timedPass("text", image, context, [&] { return aliasedText(image, context); });
}

void framePass(RasterImage& image, const PassContext& context) {
  if (context.edges == 0) return;
  timedPass("frame", image, context, [&] {
    return FrameEdgeCoverage::apply(std::move(image), FrameEdgeCoverage::Edges{context.edges}, cancelTest(context),
                                    context.scale);
  });
}

}  // namespace raster::PageRasterizer
