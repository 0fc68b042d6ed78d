/*
 * Redraws the selected replays at 4 x 4 samples per pixel, band by band, and blends the averaged
 * result into the page image. tracePass drives it: each band that a replay reaches is drawn into
 * one reused scratch buffer and averaged into its rows of a mask as large as the image. After the
 * last band the mask becomes the overlay that assembleImage composites. The page image stays
 * untouched until that last step, so an early return can hand it back as it came.
 */
#include "raster/DottedGlyphPass.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>
#include <utility>

#include <QString>

#include "forms/DrawingFonts.h"
#include "forms/ReplayDrawing.h"
#include "platform/core/Log.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Pixmap.h"
#include "raster/CoveragePixels.h"
#include "raster/HeldScratch.h"
#include "raster/PassCopy.h"
#include "raster/RasterOwnedImage.h"

namespace raster::PageRasterizer {
namespace {

constexpr std::int64_t kSamplesPerPixel = kTraceFactor * kTraceFactor;

bool reachesBand(const std::vector<const RasterReplay*>& selected, const gfx::Rect& bandRect) {
  return std::any_of(selected.begin(), selected.end(),
                     [&](const RasterReplay* replay) { return replay->bounds.intersects(bandRect); });
}

// Draws the replays reaching the band into the cleared band buffer, in the page's space.
void drawBand(std::uint8_t* scratch, const TraceBand& band, const std::vector<const RasterReplay*>& selected,
              const gfx::Rect& rect, const TraceGeometry& geometry) {
  const int bandSamples = static_cast<int>(band.endSample - band.firstSample);
  // The buffer still holds the previous band, and whatever is left in it would be averaged into
  // this one; zero bytes are transparent.
  std::memset(scratch, 0, static_cast<std::size_t>(geometry.sampleRowBytes) * static_cast<std::size_t>(bandSamples));
  gfx::Pixmap pixmap = gfx::Pixmap::wrap(scratch, static_cast<int>(geometry.sampleWidth), bandSamples,
                                         static_cast<int>(geometry.sampleRowBytes), gfx::PixelOrder::rgba);
  gfx::Context context = gfx::Context::forPixmap(pixmap, 1, gfx::Antialiasing::smooth);
  const gfx::Rect bandRect = traceBandRect(band, rect, geometry);
  context.save();
  // The buffer's bottom row is the image's sample row endSample - 1.
  context.translate(0, -static_cast<double>(geometry.sampleHeight - band.endSample));
  // A page point passes these transforms from the last to the first: moved to the rectangle's
  // corner, scaled to samples, then shifted down to the band. With 400 sample rows and a band
  // ending at sample 320, the shift is 80, which puts the band's lowest row at the buffer's
  // bottom.
  context.scale(static_cast<double>(geometry.sampleWidth) / rect.width,
                static_cast<double>(geometry.sampleHeight) / rect.height);
  context.translate(-rect.minX(), -rect.minY());
  for (const RasterReplay* replay : selected) {
    if (replay->bounds.intersects(bandRect)) forms::AppearanceReplay::draw(replay->placement, context, replay->bounds);
  }
  context.restore();
  context.finish();
}

// value / 255 rounded to the nearest, for value up to 255 x 255.
inline std::uint32_t divideBy255(std::uint32_t value) {
  // Gives the rounded quotient without a division: 65025 becomes 65153, plus 254 is 65407, and its
  // upper bits are 255. For 16256 (63.7 as a fraction) the result is 64.
  value += 128;
  return (value + (value >> 8)) >> 8;
}

// Source-over of the overlay onto the pixels (red first, packed rows) in place.
void compositeOver(const RasterImage& overlay, std::uint8_t* pixels, int width, int height) {
  const std::span<const std::uint8_t> source = overlay.bytes();
  const bool blueFirst = overlay.order() == gfx::PixelOrder::bgra;
  const std::size_t red = blueFirst ? 2 : 0, blue = blueFirst ? 0 : 2;
  // Byte offsets of the overlay pixel under each output column, worked out once for all rows. An
  // overlay 4 pixels wide over 8 columns gives column 5 the pixel 5 x 4 / 8 = 2, at byte 8.
  std::vector<std::size_t> columns(static_cast<std::size_t>(width));
  for (int x = 0; x < width; ++x) {
    columns[static_cast<std::size_t>(x)] =
        static_cast<std::size_t>(static_cast<std::int64_t>(x) * overlay.width() / width) * 4;
  }
  for (int y = 0; y < height; ++y) {
    const std::int64_t overlayRow = static_cast<std::int64_t>(y) * overlay.height() / height;
    const std::uint8_t* sourceRow = source.data() + overlayRow * overlay.bytesPerRow();
    std::uint8_t* pixel = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4;
    for (int x = 0; x < width; ++x, pixel += 4) {
      const std::uint8_t* s = sourceRow + columns[static_cast<std::size_t>(x)];
      const std::uint32_t sr = s[red], sg = s[1], sb = s[blue], sa = s[3];
      // A wholly transparent overlay pixel would leave the page pixel as it is anyway, so this
      // only saves the arithmetic.
      if ((sr | sg | sb | sa) == 0) continue;
      const std::uint32_t keep = 255 - sa;
      // The overlay's colour already carries its alpha, so only the page pixel is scaled: black at
      // alpha 128 over white keeps 127 of 255, giving 0 + 127. The clamp stops a sum above 255
      // from wrapping round to a dark value.
      pixel[0] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, sr + divideBy255(pixel[0] * keep)));
      pixel[1] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, sg + divideBy255(pixel[1] * keep)));
      pixel[2] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, sb + divideBy255(pixel[2] * keep)));
      pixel[3] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, sa + divideBy255(pixel[3] * keep)));
    }
  }
}

// Passes on a missing copy as nothing; an overlay without pixels leaves the copy as it was, which
// also keeps compositeOver from indexing an empty source.
std::optional<RasterImage> assembled(const RasterImage& overlay, std::optional<PassCopy> copy) {
  if (!copy) return std::nullopt;
  if (!overlay.isNull() && overlay.width() > 0 && overlay.height() > 0)
    compositeOver(overlay, copy->pixels(), copy->width(), copy->height());
  return std::move(*copy).wrap();
}

bool hasNoPixels(const RasterImage& image) { return image.isNull() || image.width() <= 0 || image.height() <= 0; }

}  // namespace

bool isDottedReplay(const RasterReplay& replay, double largeGlyphSize) {
  return std::any_of(replay.placement.runs.begin(), replay.placement.runs.end(), [&](const auto& run) {
    return run.fontName.contains(QLatin1String("dotted"), Qt::CaseInsensitive) && run.fontSize >= largeGlyphSize;
  });
}

// The pointers lead into `replays`, so that vector must outlive the result and must not be resized
// meanwhile.
std::vector<const RasterReplay*> dottedReplays(const std::vector<RasterReplay>& replays, double largeGlyphSize) {
  std::vector<const RasterReplay*> selected;
  for (const RasterReplay& replay : replays) {
    if (isDottedReplay(replay, largeGlyphSize)) selected.push_back(&replay);
  }
  return selected;
}

// An image of 100 x 50 pixels gives 400 x 200 samples and 1600 bytes a sample row.
TraceGeometry TraceGeometry::of(std::int64_t width, std::int64_t height) {
  return {width, height, width * kTraceFactor, height * kTraceFactor, width * kTraceFactor * 4};
}

std::int64_t TraceGeometry::scratchBytes() const {
  // The overlap is turned into output rows and back: (64 + 2 x 16) x 4 = 384 sample rows, which is
  // what a band with full overlap on both sides needs. This must cover the largest span
  // traceBandAt can return, or drawBand writes past the buffer.
  const std::int64_t tallestBand = (kTraceBandRows + 2 * (kTraceOverlapRows / kTraceFactor)) * kTraceFactor;
  return std::min(std::max<std::int64_t>(sampleHeight, 1), tallestBand) * sampleRowBytes;
}

// Expects firstRow below the image's height. For an image 100 rows high, the band at row 64 has 36
// rows and starts at sample 256 - 64 = 192; its end, 464, is cut to the image's 400.
TraceBand traceBandAt(std::int64_t firstRow, const TraceGeometry& geometry) {
  TraceBand band;
  band.firstRow = firstRow;
  band.rowCount = std::min(geometry.height - firstRow, kTraceBandRows);
  band.firstSample = std::max<std::int64_t>(firstRow * kTraceFactor - kTraceOverlapRows, 0);
  band.endSample = std::min((firstRow + band.rowCount) * kTraceFactor + kTraceOverlapRows, geometry.sampleHeight);
  return band;
}

gfx::Rect traceBandRect(const TraceBand& band, const gfx::Rect& rect, const TraceGeometry& geometry) {
  // Sample rows count down from the top while page y grows upwards, hence the subtraction from
  // maxY. With a page 100 points high from 0 and 400 sample rows, samples 192 to 400 span y 52 to
  // 0, widened to 56 and -4.
  const double sampleHeight = rect.height / static_cast<double>(geometry.sampleHeight);
  const double top = rect.maxY() - sampleHeight * static_cast<double>(band.firstSample);
  const double bottom = rect.maxY() - sampleHeight * static_cast<double>(band.endSample);
  return {rect.minX() - kTraceBandMargin, bottom - kTraceBandMargin, rect.width + 2 * kTraceBandMargin,
          top - bottom + 2 * kTraceBandMargin};
}

bool traceBand(std::uint8_t* scratch, const TraceBand& band, const std::vector<const RasterReplay*>& selected,
               const gfx::Rect& rect, const TraceGeometry& geometry, std::uint8_t* mask) {
  if (!scratch || !mask || band.endSample <= band.firstSample || band.rowCount <= 0) return false;
  // A drawing exception ends here as false, before the band's mask rows are written; tracePass
  // then gives up the whole pass.
  try {
    drawBand(scratch, band, selected, rect, geometry);
  } catch (const std::exception& error) {
    qCInfo(lcRasterMemory, "dotted glyph band failed: %s", error.what());
    return false;
  }
  averageTraceBand(scratch, band, geometry, mask);
  return true;
}

void averageTraceBand(const std::uint8_t* scratch, const TraceBand& band, const TraceGeometry& geometry,
                      std::uint8_t* mask) {
  const std::size_t width = static_cast<std::size_t>(geometry.width);
  std::vector<std::uint32_t> sums(width * 4);
  for (std::int64_t row = band.firstRow; row < band.firstRow + band.rowCount; ++row) {
    std::fill(sums.begin(), sums.end(), 0);
    // The buffer begins at the band's overlap, not at its first output row: for row 64 of a band
    // starting at sample 192 this is 64, which steps over the overlap rows.
    const std::int64_t firstSampleRow = row * kTraceFactor - band.firstSample;
    for (std::int64_t sampleRow = 0; sampleRow < kTraceFactor; ++sampleRow) {
      const std::uint8_t* sample =
          scratch + static_cast<std::size_t>(firstSampleRow + sampleRow) * static_cast<std::size_t>(geometry.sampleRowBytes);
      for (std::size_t x = 0; x < width; ++x) {
        std::uint32_t* sum = &sums[x * 4];
        // `sample` is not reset between pixels: it runs through the whole sample row, four samples
        // for each x.
        for (std::int64_t column = 0; column < kTraceFactor; ++column, sample += 4) {
          sum[0] += sample[0];
          sum[1] += sample[1];
          sum[2] += sample[2];
          sum[3] += sample[3];
        }
      }
    }
    std::uint8_t* out = mask + static_cast<std::size_t>(row) * width * 4;
    // The division truncates: 8 opaque samples of 16 give 2040 / 16 = 127, and all 16 give exactly
    // 255.
    for (std::size_t i = 0; i < width * 4; ++i) out[i] = static_cast<std::uint8_t>(sums[i] / kSamplesPerPixel);
  }
}

RasterImage tracePass(const std::vector<RasterReplay>& replays, RasterImage image, const gfx::Rect& rect,
                      double largeGlyphSize, const std::function<bool()>& isCancelled) {
  const std::vector<const RasterReplay*> selected = dottedReplays(replays, largeGlyphSize);
  // The negated comparisons also turn away a NaN size, which would otherwise reach the scale in
  // drawBand.
  if (selected.empty() || hasNoPixels(image) || !(rect.width > 0) || !(rect.height > 0)) return image;
  const TraceGeometry geometry = TraceGeometry::of(image.width(), image.height());
  // The band buffer is drawn as a pixmap, whose sizes are ints.
  if (geometry.sampleRowBytes > INT_MAX || geometry.sampleHeight > INT_MAX) return image;
  const std::optional<std::size_t> maskBytes = RasterOwnedImage::pixelByteCount(image.width(), image.height());
  if (!maskBytes) return image;

  RasterOwnedImage::HeldScratch scratch(static_cast<std::size_t>(geometry.scratchBytes()));
  if (!scratch.address()) return image;
  CoveragePixels mask(RasterOwnedImage::allocateBySizeRule(*maskBytes), *maskBytes);
  if (!mask.pointer()) return image;
  // Bands that no replay reaches are skipped below and never write their rows, which must read as
  // transparent in the overlay.
  std::memset(mask.pointer(), 0, *maskBytes);

  // Each band draws the same runs: their fonts are looked up once for the pass.
  const forms::DocumentFont::FontLookupScope lookups;
  bool traced = false;
  for (std::int64_t firstRow = 0; firstRow < geometry.height; firstRow += kTraceBandRows) {
    // Asked once a band, so a cancelled job finishes at most the band in hand; the half-filled
    // mask is dropped.
    if (isCancelled && isCancelled()) return image;
    const TraceBand band = traceBandAt(firstRow, geometry);
    if (!reachesBand(selected, traceBandRect(band, rect, geometry))) continue;
    if (!traceBand(scratch.address(), band, selected, rect, geometry, mask.pointer())) return image;
    traced = true;
  }
  if (!traced) return image;

  // The band buffer has no further use, so it is released before the overlay is made and
  // composited instead of at the end of the function.
  scratch.giveBack();
  const std::optional<RasterImage> overlay = coverageImage(std::move(mask), geometry.width, geometry.height);
  if (!overlay) return image;
  // Nothing comes back only when the image was not taken.
  if (std::optional<RasterImage> result = assembleImage(*overlay, std::move(image))) return std::move(*result);
  return image;
}

std::optional<RasterImage> assembleImage(const RasterImage& overlay, const RasterImage& base) {
  if (hasNoPixels(base)) return base;
  return assembled(overlay, PassCopy::of(base));
}

// Unlike the form above, this hands the base over to PassCopy as an rvalue. An image without
// pixels goes straight back, since there is nothing to composite onto.
std::optional<RasterImage> assembleImage(const RasterImage& overlay, RasterImage&& base) {
  if (hasNoPixels(base)) return std::move(base);
  return assembled(overlay, PassCopy::of(std::move(base)));
}

}  // namespace raster::PageRasterizer
