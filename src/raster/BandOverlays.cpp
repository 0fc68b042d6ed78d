/*
 * Records a snapshot's marks, replays and name operations into one MuPDF display list in page user
 * space, and plays that list into a band's device through the band's own transform. Recording must
 * be finished before the list is played. A null list stands for nothing to paint, both when the
 * snapshot has no items and when the recording as a whole fails.
 */
#include "raster/BandOverlays.h"

#include <exception>

#include "forms/NamePainting.h"
#include "forms/ReplayDrawing.h"
#include "platform/core/Log.h"
#include "platform/gfx/Context.h"
#include "platform/mupdf/Guard.h"
#include "raster/BandTarget.h"

namespace raster::PageRasterizer {
namespace {

// Draws one item; a failure leaves it out of the recording and is logged.
template <class Draw>
void drawItem(gfx::Context& context, const char* what, Draw&& draw) {
  // The catch below swallows the error, so the restore is still reached and a clip or transform
  // left by a half-drawn item does not carry over to the next.
  context.save();
  try {
    draw();
  } catch (const std::exception& error) {
    qCInfo(lcRasterMemory, "%s over the page could not be drawn: %s", what, error.what());
  }
  context.restore();
}

}  // namespace

mupdf::DisplayListRef recordOverlays(const RasterPageSnapshot& snapshot) {
  mupdf::DisplayListRef list;
  if (snapshot.annotationMarks.empty() && snapshot.replays.empty() && snapshot.ops.empty()) return list;
  try {
    gfx::Context context = gfx::Context::forDisplayList(list, snapshot.bounds.standardized());
    for (const RasterAnnotationMark& mark : snapshot.annotationMarks) {
      // A mark without an appearance is passed over without a log entry.
      if (mark.appearance) drawItem(context, "an annotation", [&] { context.drawDisplayList(mark.appearance); });
    }
    for (const RasterReplay& replay : snapshot.replays) {
      drawItem(context, "a replayed widget",
               [&] { forms::AppearanceReplay::draw(replay.placement, context, replay.bounds); });
    }
    for (const forms::NameDrawOp& op : snapshot.ops)
      drawItem(context, "a field value", [&] { forms::drawNameOp(op, context); });
    // Finishing belongs inside the try: if it fails, the whole recording is given up.
    context.finish();
  } catch (const std::exception& error) {
    qCInfo(lcRasterMemory, "what is painted over the page could not be recorded: %s", error.what());
    // A new null reference is returned rather than `list`, which may hold an unfinished recording.
    return {};
  }
  return list;
}

fz_irect bandOverlayClip(const fz_rect& samples) {
  if (fz_is_empty_rect(samples)) return fz_empty_irect;
  const fz_irect window = samplesWithCentresIn(samples);
  // An area that is not empty can still hold no sample centre: 3.6 to 4.4 gives first sample 4 and
  // end 4.
  return fz_is_empty_irect(window) ? fz_empty_irect : window;
}

void drawBandOverlays(fz_device* device, const fz_matrix& userToSamples, const fz_rect& bandSamples,
                      const BandPage& page, fz_cookie* cookie) {
  if (!page.overlays) return;
  mupdf::guarded([&](fz_context* ctx) {
    fz_run_display_list(ctx, page.overlays.get(), device, userToSamples, bandSamples, cookie);
  });
}

}  // namespace raster::PageRasterizer
