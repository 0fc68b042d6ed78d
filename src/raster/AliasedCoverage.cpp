#include "raster/AliasedTextPass.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

#include "platform/core/Log.h"
#include "platform/gfx/AntialiasScope.h"
#include "platform/gfx/RelayDevice.h"
#include "platform/mupdf/Guard.h"
#include "platform/mupdf/Handles.h"
#include "raster/AliasedLevels.h"
#include "raster/BandTarget.h"
#include "raster/MemoryDiagnostics.h"
#include "raster/RasterOwnedImage.h"

namespace raster {
namespace {

constexpr int kPixelCentreLevel = 9;  // MuPDF fills each sample whose centre is inside a shape
constexpr std::int64_t kSampleBytes = 4;

// Page space to the samples of the whole output, y down; shifted like the coverage step's samples so that
// edges on whole pixels fall clear of sample centres.
fz_matrix userToAliasedSamples(const gfx::Rect& rect, std::int64_t width, std::int64_t height) {
  const double shift = 0.02 * kAliasedSamples;
  const double sampleHeight = static_cast<double>(height * kAliasedSamples);
  const double sx = static_cast<double>(width * kAliasedSamples) / rect.width;
  const double sy = sampleHeight / rect.height;
  return fz_matrix{static_cast<float>(sx), 0, 0, static_cast<float>(-sy),
                   static_cast<float>(-rect.minX() * sx + shift),
                   static_cast<float>(sampleHeight + rect.minY() * sy + shift)};
}

// Draws sample rows [top, bottom) of the page into `buffer` (already white), clipped to `clip`.
void drawAliasedBand(const PageRasterizer::BandPage& page, const fz_matrix& matrix, const fz_irect& clip,
                     std::uint8_t* buffer, std::size_t stride, std::int64_t top, std::int64_t bottom) {
  const fz_irect window =
      fz_intersect_irect(clip, fz_irect{clip.x0, static_cast<int>(top), clip.x1, static_cast<int>(bottom)});
  if (fz_is_empty_irect(window)) return;
  gfx::AntialiasScope aliased(kPixelCentreLevel);
  mupdf::PixmapRef pixmap = mupdf::PixmapRef::adopt(mupdf::guarded(
      [&](fz_context* c) { return PageRasterizer::newBandPixmap(c, buffer, stride, top, window); }));
  const fz_rect samples = fz_rect_from_irect(window);
  mupdf::DeviceRef draw = mupdf::DeviceRef::adopt(
      mupdf::guarded([&](fz_context* c) { return fz_new_draw_device(c, fz_identity, pixmap.get()); }));
  gfx::RelayOptions options;
  options.text = gfx::RelayOptions::Text::outline;
  options.cull = samples;
  mupdf::DeviceRef relay = mupdf::DeviceRef::adopt(
      mupdf::guarded([&](fz_context* c) { return gfx::newRelayDevice(c, draw.get(), options); }));
  PageRasterizer::drawBandPage(relay.get(), matrix, samples, page);
  mupdf::guarded([&](fz_context* c) { fz_close_device(c, relay.get()); });
}

}  // namespace

bool isColouredSample(const std::uint8_t* rgb) {
  return std::max({rgb[0], rgb[1], rgb[2]}) - std::min({rgb[0], rgb[1], rgb[2]}) > 18;
}

std::uint8_t aliasedLevelForSamples(int darkSamples) {
  const double steps = std::round(darkSamples * 0.0625 * 15);
  return aliasedCoverageLevel(static_cast<int>(std::clamp(steps, 0.0, 15.0)));
}

std::optional<AliasedBandPlan> aliasedBandPlan(std::int64_t width, std::int64_t height, std::int64_t byteBudget) {
  constexpr std::int64_t kLimit = std::int64_t{1} << 40;
  if (width < 1 || height < 0 || width > kLimit || height > kLimit || byteBudget < 1) return std::nullopt;
  AliasedBandPlan plan;
  plan.rowBytes = width * kAliasedSamples * kSampleBytes;  // 16W
  const std::int64_t pageSampleRows = kAliasedSamples * height;
  const bool banded = std::max(byteBudget, plan.rowBytes) < plan.rowBytes * pageSampleRows;
  if (banded) {
    const std::int64_t rows = byteBudget / plan.rowBytes;
    plan.bandRows = rows < 2 * kAliasedBandOverlap + kAliasedSamples
                        ? 1
                        : (rows - 2 * kAliasedBandOverlap) / kAliasedSamples;
  } else {
    plan.bandRows = std::max<std::int64_t>(height, 1);
  }
  plan.bufferRows = std::max<std::int64_t>(
      std::min(kAliasedSamples * plan.bandRows + 2 * kAliasedBandOverlap, pageSampleRows), kAliasedSamples);
  return plan;
}

bool onPlacement(const std::vector<gfx::Rect>& placements, gfx::Point point) {
  return std::any_of(placements.begin(), placements.end(),
                     [&](const gfx::Rect& placement) { return placement.insetBy(-1, -1).contains(point); });
}

std::optional<AliasedCoverage> AliasedCoverage::allocate(std::int64_t width, std::int64_t height) {
  if (width < 0 || height < 0 || (width > 0 && height > INT64_MAX / width)) return std::nullopt;
  AliasedCoverage coverage;
  coverage.byteCount = static_cast<std::size_t>(width * height);
  for (std::uint8_t** buffer : {&coverage.levels, &coverage.inked, &coverage.plain}) {
    *buffer = RasterOwnedImage::allocateBySizeRule(coverage.byteCount);
    if (!*buffer) return std::nullopt;
  }
  std::memset(coverage.levels, 255, coverage.byteCount);
  std::memset(coverage.inked, 0, coverage.byteCount);
  std::memset(coverage.plain, 0, coverage.byteCount);
  return coverage;
}

AliasedCoverage::AliasedCoverage(AliasedCoverage&& other) noexcept
    : levels(other.levels), inked(other.inked), plain(other.plain), byteCount(other.byteCount) {
  other.levels = other.inked = other.plain = nullptr;
}

AliasedCoverage::~AliasedCoverage() {
  for (std::uint8_t* buffer : {levels, inked, plain}) {
    if (buffer) RasterOwnedImage::freePixels(buffer, byteCount);
  }
}

std::optional<AliasedCoverage> aliasedBandCoverage(const PageRasterizer::BandPage& page, std::int64_t width,
                                                   std::int64_t height, const std::vector<gfx::Rect>& placements,
                                                   std::int64_t byteBudget, const std::function<bool()>& isCancelled,
                                                   const gfx::Rect& renderRect) {
  const std::optional<AliasedBandPlan> plan = aliasedBandPlan(width, height, byteBudget);
  if (!plan || !(renderRect.width > 0) || !(renderRect.height > 0)) return std::nullopt;
  std::optional<AliasedCoverage> coverage = AliasedCoverage::allocate(width, height);
  if (!coverage) return std::nullopt;
  const std::size_t stride = static_cast<std::size_t>(plan->rowBytes);
  const RasterOwnedImage::Scratch scratch =
      RasterOwnedImage::takeScratch(static_cast<std::size_t>(plan->bufferRows) * stride);
  struct GiveBack {
    RasterOwnedImage::Scratch scratch;
    ~GiveBack() { RasterOwnedImage::giveScratch(scratch); }
  } giveBack{scratch};
  if (!scratch.address) return std::nullopt;

  const fz_matrix matrix = userToAliasedSamples(renderRect, width, height);
  const std::int64_t sampleRows = height * kAliasedSamples;
  const fz_irect clip = PageRasterizer::bandPageClip(
      page, renderRect, matrix,
      fz_rect{0, 0, static_cast<float>(width * kAliasedSamples), static_cast<float>(sampleRows)});
  const double pixelsPerPointX = static_cast<double>(width) / renderRect.width;
  const double pixelsPerPointY = static_cast<double>(height) / renderRect.height;
  for (std::int64_t y0 = 0; y0 < height; y0 += plan->bandRows) {
    if (isCancelled && isCancelled()) return std::nullopt;
    const std::int64_t rows = std::min(height - y0, plan->bandRows);
    const std::int64_t top = std::max<std::int64_t>(kAliasedSamples * y0 - kAliasedBandOverlap, 0);
    const std::int64_t bottom = std::min(kAliasedSamples * (y0 + rows) + kAliasedBandOverlap, sampleRows);
    std::memset(scratch.address, 255, static_cast<std::size_t>(bottom - top) * stride);
    try {
      drawAliasedBand(page, matrix, clip, scratch.address, stride, top, bottom);
    } catch (const std::exception& error) {
      qCInfo(lcRasterMemory, "aliased band at row %lld failed: %s", static_cast<long long>(y0), error.what());
      return std::nullopt;
    }
    for (std::int64_t y = y0; y < y0 + rows; ++y) {
      const std::uint8_t* sampleRow = scratch.address + static_cast<std::size_t>(kAliasedSamples * y - top) * stride;
      for (std::int64_t x = 0; x < width; ++x) {
        int dark = 0;
        bool coloured = false;
        for (std::int64_t sy = 0; sy < kAliasedSamples; ++sy) {
          const std::uint8_t* sample = sampleRow + sy * stride + x * kAliasedSamples * kSampleBytes;
          for (std::int64_t sx = 0; sx < kAliasedSamples; ++sx, sample += kSampleBytes) {
            coloured = coloured || isColouredSample(sample);
            dark += isDarkSample(sample) ? 1 : 0;
          }
        }
        if (coloured) continue;
        const std::size_t at = static_cast<std::size_t>(y * width + x);
        coverage->plain[at] = 1;
        coverage->levels[at] = aliasedLevelForSamples(dark);
        if (coverage->levels[at] == 255) continue;
        const gfx::Point centre{renderRect.minX() + (x + 0.5) / pixelsPerPointX,
                                renderRect.maxY() - (y + 0.5) / pixelsPerPointY};
        coverage->inked[at] = onPlacement(placements, centre) ? 0 : 1;
      }
    }
  }
  return coverage;
}

}  // namespace raster
