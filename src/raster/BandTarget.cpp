#include "raster/BandTarget.h"

#include <cmath>

#include "raster/CoveragePlan.h"

namespace raster::PageRasterizer {

namespace {
constexpr double kSampleShift = 0.02 * kSupersampling;  // 0.16 sample right and down
}

fz_matrix userToSamples(const gfx::Rect& rect, std::int64_t width, std::int64_t height) {
  const gfx::Rect r = rect.standardized();
  const double sampleWidth = static_cast<double>(width * kSupersampling);
  const double sampleHeight = static_cast<double>(height * kSupersampling);
  const double sx = sampleWidth / r.width;
  const double sy = sampleHeight / r.height;
  // x' = (x - minX) sx + shift; y' = sampleHeight - ((y - minY) sy - shift).
  return fz_matrix{static_cast<float>(sx),
                   0,
                   0,
                   static_cast<float>(-sy),
                   static_cast<float>(-r.minX() * sx + kSampleShift),
                   static_cast<float>(sampleHeight + r.minY() * sy + kSampleShift)};
}

fz_irect samplesWithCentresIn(const fz_rect& samples) {
  // Sample c is inside when x0 <= c + 0.5 < x1.
  const auto first = [](float edge) { return static_cast<int>(std::ceil(static_cast<double>(edge) - 0.5)); };
  return fz_irect{first(samples.x0), first(samples.y0), first(samples.x1), first(samples.y1)};
}

fz_pixmap* newBandPixmap(fz_context* ctx, std::uint8_t* buffer, std::size_t stride, std::int64_t bufferTop,
                         const fz_irect& window, SampleFormat format) {
  std::uint8_t* first = buffer + static_cast<std::size_t>(window.y0 - bufferTop) * stride +
                        static_cast<std::size_t>(window.x0) * sampleBytes(format);
  const bool rgba = format == SampleFormat::rgba;
  fz_pixmap* pixmap = fz_new_pixmap_with_data(ctx, rgba ? fz_device_rgb(ctx) : fz_device_gray(ctx),
                                              window.x1 - window.x0, window.y1 - window.y0, nullptr, rgba ? 1 : 0,
                                              static_cast<int>(stride), first);
  pixmap->x = window.x0;
  pixmap->y = window.y0;
  return pixmap;
}

}  // namespace raster::PageRasterizer
