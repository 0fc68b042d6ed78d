#include "raster/AliasedTextPass.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <exception>
#include <utility>

#include "platform/core/Log.h"
#include "platform/gfx/AntialiasScope.h"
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

// Draws sample rows [top, bottom) of the page into `buffer` (already paper), clipped to `clip`. False when
// the palette could not stand for a drawing call.
bool drawAliasedBand(const PageRasterizer::BandPage& page, const fz_matrix& matrix, const fz_irect& clip,
                     std::uint8_t* buffer, std::size_t stride, std::int64_t top, std::int64_t bottom,
                     PageRasterizer::SampleFormat format, const PageRasterizer::PagePalette* palette) {
  const fz_irect window =
      fz_intersect_irect(clip, fz_irect{clip.x0, static_cast<int>(top), clip.x1, static_cast<int>(bottom)});
  if (fz_is_empty_irect(window)) return true;
  gfx::AntialiasScope aliased(kPixelCentreLevel);
  return PageRasterizer::drawBandSamples(
      buffer, stride, top, window, format, palette,
      [&](fz_device* device, const fz_rect& samples) { PageRasterizer::drawBandPage(device, matrix, samples, page); });
}

// Bit 1: a dark sample; bit 2: a coloured one.
std::uint8_t sampleClasses(const std::uint8_t* rgb) {
  return static_cast<std::uint8_t>((isDarkSample(rgb) ? 1 : 0) | (isColouredSample(rgb) ? 2 : 0));
}

// How the band buffer holds its samples: RGBA, or palette indices read through a table of their classes.
struct AliasedLayout {
  PageRasterizer::SampleFormat format = PageRasterizer::SampleFormat::rgba;
  std::size_t stride = 0;    // bytes of a sample row
  std::uint8_t paper = 255;  // the byte every sample starts as
  std::array<std::uint8_t, PageRasterizer::PagePalette::kMaxColours> indexClasses{};

  std::size_t sampleBytes() const { return PageRasterizer::sampleBytes(format); }
  std::uint8_t classes(const std::uint8_t* sample) const {
    return format == PageRasterizer::SampleFormat::rgba ? sampleClasses(sample) : indexClasses[*sample];
  }
};

AliasedLayout rgbaLayout(std::int64_t width) {
  return {PageRasterizer::SampleFormat::rgba, static_cast<std::size_t>(width * kAliasedSamples * kSampleBytes), 255,
          {}};
}

AliasedLayout indexedLayout(std::int64_t width, const PageRasterizer::PagePalette& palette) {
  AliasedLayout layout{PageRasterizer::SampleFormat::indexed, static_cast<std::size_t>(width * kAliasedSamples), 0,
                       {}};
  for (int index = 0; index < palette.size(); ++index)
    layout.indexClasses[index] = sampleClasses(palette.samples() + index * 4);
  return layout;
}

// The band buffer: the shared scratch buffer, given back on every path.
class BandBuffer {
 public:
  explicit BandBuffer(std::size_t byteCount) : scratch_(RasterOwnedImage::takeScratch(byteCount)) {}
  ~BandBuffer() { RasterOwnedImage::giveScratch(scratch_); }
  BandBuffer(const BandBuffer&) = delete;
  BandBuffer& operator=(const BandBuffer&) = delete;

  // Trades the buffer for one of byteCount bytes; false when none can be had.
  bool renew(std::size_t byteCount) {
    RasterOwnedImage::giveScratch(std::exchange(scratch_, {}));
    scratch_ = RasterOwnedImage::takeScratch(byteCount);
    return scratch_.address;
  }
  std::uint8_t* data() const { return scratch_.address; }

 private:
  RasterOwnedImage::Scratch scratch_;
};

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
                                                   const gfx::Rect& renderRect,
                                                   const PageRasterizer::PagePalette* palette) {
  const std::optional<AliasedBandPlan> plan = aliasedBandPlan(width, height, byteBudget);
  if (!plan || !(renderRect.width > 0) || !(renderRect.height > 0)) return std::nullopt;
  std::optional<AliasedCoverage> coverage = AliasedCoverage::allocate(width, height);
  if (!coverage) return std::nullopt;
  // A page with a palette is drawn one byte a sample, a quarter of the buffer, until a band needs full colour.
  AliasedLayout layout = palette ? indexedLayout(width, *palette) : rgbaLayout(width);
  const auto bufferBytes = [&] { return static_cast<std::size_t>(plan->bufferRows) * layout.stride; };
  BandBuffer buffer(bufferBytes());
  if (!buffer.data()) return std::nullopt;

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
    try {
      for (;;) {
        std::memset(buffer.data(), layout.paper, static_cast<std::size_t>(bottom - top) * layout.stride);
        if (drawAliasedBand(page, matrix, clip, buffer.data(), layout.stride, top, bottom, layout.format, palette))
          break;
        layout = rgbaLayout(width);
        if (!buffer.renew(bufferBytes())) return std::nullopt;
      }
    } catch (const std::exception& error) {
      qCInfo(lcRasterMemory, "aliased band at row %lld failed: %s", static_cast<long long>(y0), error.what());
      return std::nullopt;
    }
    const std::size_t stride = layout.stride;
    const std::size_t sampleBytes = layout.sampleBytes();
    for (std::int64_t y = y0; y < y0 + rows; ++y) {
      const std::uint8_t* sampleRow = buffer.data() + static_cast<std::size_t>(kAliasedSamples * y - top) * stride;
      for (std::int64_t x = 0; x < width; ++x) {
        int dark = 0;
        bool coloured = false;
        for (std::int64_t sy = 0; sy < kAliasedSamples; ++sy) {
          const std::uint8_t* sample = sampleRow + sy * stride + x * kAliasedSamples * sampleBytes;
          for (std::int64_t sx = 0; sx < kAliasedSamples; ++sx, sample += sampleBytes) {
            const std::uint8_t classes = layout.classes(sample);
            coloured = coloured || (classes & 2);
            dark += classes & 1;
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
