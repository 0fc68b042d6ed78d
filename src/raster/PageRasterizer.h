#pragma once
// The matched render of one page, or of one rectangle of it: the page drawn without antialiasing at 8 x 8
// samples per pixel in bands on one or two workers, each block reduced to a pixel by the darkest-sample rule,
// then the corrective passes in a fixed order. Runs on the render queue, never on the main thread.
//
// Nothing is given (no image, no error) when the page cannot be fetched or read, the sizes are not meaningful,
// the job is cancelled at one of its polls, or a band fails. Every step is timed into the RasterMemory log;
// large pages also log the process's memory footprint at each phase.

#include <cstdint>
#include <optional>

#include "platform/gfx/Rect.h"
#include "raster/CancelFlag.h"
#include "raster/CoveragePlan.h"
#include "raster/RasterImage.h"
#include "raster/RasterSnapshots.h"

namespace raster {
class HeldMemoryFigures;
}

namespace raster::PageRasterizer {

struct RenderRequest {
  std::optional<gfx::Rect> renderRect;  // page space; nothing: the snapshot's bounds
  std::optional<std::int64_t> pixelWidth;  // nothing: from the rectangle and the dpi
  std::optional<std::int64_t> pixelHeight;
  double dpi = 72;                 // pixels per point x 72
  std::int64_t edges = 15;         // the page edges inside this render, for the frame pass
  bool allowWorkerDocument = true;  // false for thumbnails
  bool isThumbnail = false;
};

// The steps that leave an image, in the order the render runs them (the plan comes before them all).
enum class RenderStep {
  coverage,      // the page drawn in bands, each block of samples reduced to its pixel
  colour,        // the colour table ("print" in the log)
  text,          // aliased text and line work
  dottedGlyphs,  // replayed values in large dotted faces ("tracing" in the log)
  unhinted,      // small black text repainted from its unhinted outlines (pages only, not thumbnails)
  frame,         // frame lines along the requested edges
};

// Settings the command-line tool and the tests change; a render from the cache uses the defaults.
struct RenderTuning {
  std::int64_t bandBudget = kBandBudget;
  std::optional<int> workers;  // 1 or 2 regardless of the page's size, memory and worker document
  // Clear, draw and reduce every sample, also where nothing can draw (the reference the faster path is
  // held to).
  bool everySample = false;
  // The render gives its image as it stands after this step; the last: every step runs.
  RenderStep stopAfter = RenderStep::frame;
  // Draw in full colour (four bytes a sample) also when the page's colours fit a one-byte palette (the
  // reference the palette is held to).
  bool fullColour = false;
  // Stamp the glyphs of opaque text fills from masks shared by their instances; false: every glyph is
  // filled from its outline where it lies (what stroked, clipped and Type 3 text is held to).
  bool glyphMasks = true;
};

std::optional<RasterImage> render(const RasterPageSnapshot& snapshot, const RenderRequest& request,
                                  const CancelFlag& cancelFlag, const RenderTuning& tuning = {});

// The entry points of the raster cache (whole pages, strip-plan tiles) and the thumbnail store.
inline std::optional<RasterImage> renderPage(const RasterPageSnapshot& snapshot, const RenderRequest& request,
                                             const CancelFlag& cancelFlag) {
  return render(snapshot, request, cancelFlag);
}
inline std::optional<RasterImage> renderTile(const RasterPageSnapshot& snapshot, const RenderRequest& request,
                                             const CancelFlag& cancelFlag) {
  return render(snapshot, request, cancelFlag);
}
inline std::optional<RasterImage> renderThumbnail(const RasterPageSnapshot& snapshot, const RenderRequest& request,
                                                  const CancelFlag& cancelFlag) {
  return render(snapshot, request, cancelFlag);
}

// For renders of 1,000,000 pixels and more: frees the kept scratch buffer and logs the render's total time
// (from startSeconds, uptime) and the footprint. The figures are read anew, except the footprint when the
// render has only freed heap memory since the figures were read (`onlyFreedSinceLastTag`), no scratch buffer
// was freed and malloc holds as much from the system as then.
void logPageDone(std::int64_t width, std::int64_t height, double startSeconds, HeldMemoryFigures& figures,
                 bool onlyFreedSinceLastTag);

}  // namespace raster::PageRasterizer
