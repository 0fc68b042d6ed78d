// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// The matched render's corrective passes as the driver runs them: each is timed into the RasterMemory log
// (with the footprint for large renders) and replaces the image with its result, or leaves the image as it
// was when it gives nothing.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/gfx/Rect.h"
#include "raster/BandPage.h"
#include "raster/CancelFlag.h"
#include "raster/HeldMemoryFigures.h"
#include "raster/PagePalette.h"
#include "raster/RasterImage.h"
#include "raster/RasterSnapshots.h"

namespace gfx {
class GlyphOutlineCache;
}

namespace pdf {
class Reader;
}

namespace raster::PageRasterizer {

class GlyphMaskStore;

// What the passes need of the render.
struct PassContext {
  const pdf::Reader* document = nullptr;  // the snapshot's document
  int pageIndex = 0;                      // 0-based
  const BandPage* page = nullptr;         // the render's recording of the page
  gfx::Rect rect;                         // the render rectangle (page space)
  gfx::Rect bounds;                       // the page's bounds
  bool fullFrame = false;                 // all four edges asked for and the whole page rendered
  double scale = 1;                       // pixels per point across
  std::int64_t edges = 0;                 // the page edges inside this render
  const CancelFlag* cancelFlag = nullptr;
  std::int64_t pixelCount = 0;            // W x H of the render
  const PagePalette* palette = nullptr;   // the page's colours when its bands are drawn one byte a sample
  const std::vector<RasterReplay>* replays = nullptr;  // the widgets replayed over the page
  int workers = 1;                        // threads the coverage step drew on; the text and frame passes use as many
  HeldMemoryFigures* figures = nullptr;   // the render's footprint readings (else each tag reads anew)
  // The glyph outlines the coverage step took from the page's fonts: the text pass draws the same glyphs.
  gfx::GlyphOutlineCache* outlines = nullptr;
  // The render's glyph masks: the text pass keeps its own in the same store.
  GlyphMaskStore* masks = nullptr;
};

// "print": the colour table.
void printPass(RasterImage& image, const PassContext& context);
// The same, with `meanwhile` run on another thread while the colour table changes the image in its own buffer
// (the pass then allocates nothing), or first when the image shares its pixels; its log lines come before
// the pass's.
void printPass(RasterImage& image, const PassContext& context, const std::function<void()>& meanwhile);
// "text": aliased text and line work, for pages whose content sets a font.
void textPass(RasterImage& image, const PassContext& context);
// "tracing": replayed values in large dotted faces laid over antialiased.
void tracingPass(RasterImage& image, const PassContext& context, const std::vector<RasterReplay>& replays);
// "unhinted": small black text of the page's embedded TrueType faces and of the replayed widgets repainted
// from their unhinted outlines, for pages only (the driver skips it for thumbnails).
void unhintedPass(RasterImage& image, const PassContext& context);
// "frame": frame lines along the requested edges; not run (nor logged) when no edge is asked for.
void framePass(RasterImage& image, const PassContext& context);

}  // namespace raster::PageRasterizer
