/*
 * Maps page space to samples and runs a drawing into one window of a band's buffer. The drawing
 * passes through a chain of devices: the relay outlines and culls glyphs, the indexed device (for
 * palette indices only) turns colours into indices, and MuPDF's draw device writes the pixmap. The
 * chain is built from the bottom up, and closing the relay ends it.
 */
#include "raster/BandTarget.h"

#include <cmath>
#include <optional>

#include "platform/gfx/RelayDevice.h"
#include "platform/mupdf/Guard.h"
#include "raster/CoveragePlan.h"
#include "raster/GlyphStamps.h"
#include "raster/IndexedColourDevice.h"

namespace raster::PageRasterizer {

namespace {
constexpr double kSampleShift = 0.02 * kSupersampling;  // 0.16 sample right and down
constexpr int kPixelCentreLevel = 9;  // MuPDF's antialiasing level that fills by sample centres
}

fz_matrix userToSamples(const gfx::Rect& rect, std::int64_t width, std::int64_t height) {
  // Both sides of the rectangle are divisors and must not be zero. For a 100 x 100 rectangle at
  // the origin drawn as 50 x 50 pixels there are 400 samples a side and the scale is 4: y = 100
  // lands on 0.16 and y = 0 on 400.16.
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
  // Edges 3.6 and 7.5 give 4 and 7, so samples 4, 5 and 6: the centre 7.5 lies on the end edge and
  // is left out. Areas that share an edge therefore never share a sample.
  return fz_irect{first(samples.x0), first(samples.y0), first(samples.x1), first(samples.y1)};
}

fz_pixmap* newBandPixmap(fz_context* ctx, std::uint8_t* buffer, std::size_t stride, std::int64_t bufferTop,
                         const fz_irect& window, SampleFormat format) {
  // Rows count from `bufferTop`, but columns count from sample 0 of the page image. With bufferTop
  // 800, a stride of 4000 and an RGBA window at x 10, y 803, the offset is 3 * 4000 + 10 * 4 =
  // 12040 bytes. The window must not start above `bufferTop`.
  std::uint8_t* first = buffer + static_cast<std::size_t>(window.y0 - bufferTop) * stride +
                        static_cast<std::size_t>(window.x0) * sampleBytes(format);
  const bool rgba = format == SampleFormat::rgba;
  fz_pixmap* pixmap = fz_new_pixmap_with_data(ctx, rgba ? fz_device_rgb(ctx) : fz_device_gray(ctx),
                                              window.x1 - window.x0, window.y1 - window.y0, nullptr, rgba ? 1 : 0,
                                              static_cast<int>(stride), first);
  // The pixmap takes its place in sample space, which is why the draw device can use the identity
  // transform.
  pixmap->x = window.x0;
  pixmap->y = window.y0;
  return pixmap;
}

bool drawBandSamples(std::uint8_t* buffer, std::size_t stride, std::int64_t bufferTop, const fz_irect& window,
                     SampleFormat format, const PagePalette* palette,
                     const std::function<void(fz_device* device, const fz_rect& samples)>& draw) {
  // Default glyph settings have an infinite area and no masks: glyphs are culled by the window
  // alone and none are stamped.
  return drawBandSamples(buffer, stride, bufferTop, window, format, palette, BandGlyphs{}, draw);
}

bool drawBandSamples(std::uint8_t* buffer, std::size_t stride, std::int64_t bufferTop, const fz_irect& window,
                     SampleFormat format, const PagePalette* palette, const BandGlyphs& glyphs,
                     const std::function<void(fz_device* device, const fz_rect& samples)>& draw) {
  mupdf::PixmapRef pixmap = mupdf::PixmapRef::adopt(
      mupdf::guarded([&](fz_context* c) { return newBandPixmap(c, buffer, stride, bufferTop, window, format); }));
  const fz_rect samples = fz_rect_from_irect(window);
  mupdf::DeviceRef device = mupdf::DeviceRef::adopt(
      mupdf::guarded([&](fz_context* c) { return fz_new_draw_device(c, fz_identity, pixmap.get()); }));
  bool missed = false;
  std::optional<GlyphStamps> stamps;
  if (glyphs.masks) stamps.emplace(*glyphs.masks, glyphs.outlines, glyphs.grid);
  // Only this branch reads `palette`, which must not be null for indices.
  if (format == SampleFormat::indexed)
    device = mupdf::DeviceRef::adopt(mupdf::guarded([&](fz_context* c) {
      // The draw device took its rasteriser from the level set now.
      if (fz_graphics_aa_level(c) != kPixelCentreLevel)
        return newIndexedColourDevice(c, device.get(), *palette, &missed);
      // The direct fill follows MuPDF's rule for this level alone, so the pixmap's samples and the
      // stamps are handed over only here; at another level the masks go unused.
      return newIndexedColourDevice(c, device.get(), *palette, &missed, centreSampleTarget(c, pixmap.get()),
                                    stamps ? &*stamps : nullptr);
    }));
  gfx::RelayOptions options;
  options.text = gfx::RelayOptions::Text::outline;
  // The cull area may be smaller than the window: with a window of rows 0 to 128 and an area of
  // rows 0 to 64, glyphs wholly below row 64 are dropped, while the draw window stays at 128.
  options.cull = fz_intersect_rect(glyphs.area, samples);
  options.outlines = glyphs.outlines;
  options.drawWindow = samples;  // the draw device below has no transform of its own
  // Here `device` is already the indexed device, so this has to come after the replacement above.
  if (format == SampleFormat::indexed) options.lineFill = directLineFill(device.get());
  mupdf::DeviceRef relay = mupdf::DeviceRef::adopt(
      mupdf::guarded([&](fz_context* c) { return gfx::newRelayDevice(c, device.get(), options); }));
  draw(relay.get(), samples);
  // `missed` is read only once the whole chain is closed.
  mupdf::guarded([&](fz_context* c) { fz_close_device(c, relay.get()); });  // closes the devices below too
  return !missed;
}

}  // namespace raster::PageRasterizer
