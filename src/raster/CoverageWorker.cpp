#include "raster/CoverageWorker.h"

#include <cstring>
#include <exception>

#include "forms/FontDocumentScope.h"
#include "platform/core/Log.h"
#include "platform/gfx/AntialiasScope.h"
#include "platform/gfx/RelayDevice.h"
#include "platform/mupdf/Context.h"
#include "platform/mupdf/Guard.h"
#include "platform/mupdf/Handles.h"
#include "raster/BandTarget.h"
#include "raster/CoveragePlan.h"
#include "raster/DarkestSample.h"

namespace raster::PageRasterizer {
namespace {

// MuPDF's rule that fills each sample whose centre is inside a shape.
constexpr int kPixelCentreLevel = 9;
// Strokes thinner than one sample could fall between sample centres and vanish; one sample wide they cannot.
constexpr float kMinimumStrokeSamples = 1.0f;

class MinimumStrokeScope {
 public:
  explicit MinimumStrokeScope(fz_context* ctx)
      : ctx_(ctx), previous_(fz_graphics_min_line_width(ctx)) {
    fz_set_graphics_min_line_width(ctx_, kMinimumStrokeSamples);
  }
  ~MinimumStrokeScope() { fz_set_graphics_min_line_width(ctx_, previous_); }
  MinimumStrokeScope(const MinimumStrokeScope&) = delete;
  MinimumStrokeScope& operator=(const MinimumStrokeScope&) = delete;

 private:
  fz_context* ctx_;
  float previous_;
};

// Draws one band's own sample rows (they start at `firstSample`) into the buffer, white first.
void drawBand(const CoverageJob& job, std::uint8_t* buffer, std::int64_t firstSample, std::int64_t sampleRows) {
  const std::int64_t widthSamples = job.width * kSupersampling;
  std::memset(buffer, 255, static_cast<std::size_t>(sampleRows) * job.sampleRowBytes);

  fz_context* ctx = mupdf::context();
  gfx::AntialiasScope aliased(kPixelCentreLevel);
  MinimumStrokeScope minimumStroke(ctx);
  mupdf::PixmapRef pixmap = mupdf::PixmapRef::adopt(mupdf::guarded([&](fz_context* c) {
    return newBandPixmap(c, buffer, widthSamples, firstSample, sampleRows, job.sampleRowBytes);
  }));
  const fz_rect bandSamples{0, static_cast<float>(firstSample), static_cast<float>(widthSamples),
                            static_cast<float>(firstSample + sampleRows)};
  mupdf::DeviceRef draw = mupdf::DeviceRef::adopt(
      mupdf::guarded([&](fz_context* c) { return fz_new_draw_device(c, fz_identity, pixmap.get()); }));
  gfx::RelayOptions options;
  options.text = gfx::RelayOptions::Text::outline;
  options.cull = bandSamples;
  mupdf::DeviceRef relay = mupdf::DeviceRef::adopt(
      mupdf::guarded([&](fz_context* c) { return gfx::newRelayDevice(c, draw.get(), options); }));
  {
    forms::DocumentFont::FontDocumentScope fontOwner(job.fontOwner);
    job.drawer(relay.get(), job.userToSamples, bandSamples);
  }
  mupdf::guarded([&](fz_context* c) { fz_close_device(c, relay.get()); });  // closes the draw device too
}

}  // namespace

void coverageWorker(std::size_t index, const CoverageJob& job) {
  CoverageCursor& cursor = *job.cursor;
  if (job.isCancelled()) {
    cursor.fail();
    return;
  }
  std::uint8_t* buffer = job.bandBuffers.at(index);
  while (const std::optional<BandClaim> band = cursor.claim(job.bandRows, job.height)) {
    if (job.isCancelled()) {
      cursor.fail();
      return;
    }
    const BandSampleRows rows = bandSampleRows(band->firstRow, band->endRow, job.height);
    try {
      drawBand(job, buffer, rows.top, rows.bottom - rows.top);
    } catch (const std::exception& error) {
      qCInfo(lcRasterMemory, "coverage band at row %lld failed: %s", static_cast<long long>(band->firstRow),
             error.what());
      cursor.fail();
      return;
    }
    reduceDarkestSamples(buffer + static_cast<std::size_t>(rows.first - rows.top) * job.sampleRowBytes,
                         job.sampleRowBytes, job.width, band->endRow - band->firstRow,
                         job.output + static_cast<std::size_t>(band->firstRow * job.width * 4),
                         static_cast<std::size_t>(job.width * 4));
    if (job.isCancelled()) {
      cursor.fail();
      return;
    }
  }
}

}  // namespace raster::PageRasterizer
