#include "raster/BandTarget.h"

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

fz_pixmap* newBandPixmap(fz_context* ctx, std::uint8_t* buffer, std::int64_t widthSamples, std::int64_t firstRow,
                         std::int64_t rows, std::size_t stride) {
  fz_pixmap* pixmap = fz_new_pixmap_with_data(ctx, fz_device_rgb(ctx), static_cast<int>(widthSamples),
                                              static_cast<int>(rows), nullptr, 1, static_cast<int>(stride), buffer);
  pixmap->x = 0;
  pixmap->y = static_cast<int>(firstRow);
  return pixmap;
}

}  // namespace raster::PageRasterizer
