/*
 * Turns the text runs of replayed widget appearances into glyph stamps. replayStamps drops the
 * replays too far from the render rectangle, builds one placement mapping for each of the rest,
 * and lets stampRun append to a shared vector. Every check that rejects a run comes before its
 * first stamp, so a rejected run leaves nothing half painted.
 */
#include "raster/ReplayStamps.h"

#include <cmath>
#include <memory>

#include "forms/DrawingFonts.h"
#include "forms/GlyphCoverage.h"
#include "forms/ReplayDrawing.h"
#include "platform/text/Unicode.h"
#include "raster/DeviceRounding.h"
#include "raster/TextFill.h"

namespace raster::PageRasterizer {
namespace {

// Replays this far outside the render rectangle cannot reach its pixels.
constexpr double kReplayMargin = 24;
// Outlines are read from the drawing font at this size, in thousandths of the run's size.
constexpr double kOutlineSize = 1000;
// Size in points (in the page) from which glyphs take the warmer process black.
constexpr double kProcessBlackSize = 19.5;
// The dotted handwriting faces sit this many pixels lower in the reference rendering.
constexpr double kDottedDropPixels = 0.06;

bool isPrimaryDots(const QString& fontName) { return fontName.contains(QStringLiteral("PrimaryDots"), Qt::CaseInsensitive); }

void stampRun(const forms::AppearanceReplay::Run& run, const forms::AppearanceReplay::PlacementMapping& mapping,
              const gfx::Rect& rect, double scaleX, double scaleY, std::vector<UnhintedCoverage::Stamp>& stamps) {
  if (!TextFill::rgb(run.red, run.green, run.blue).isNearBlack()) return;
  const auto font = forms::DocumentFont::drawingFont(run.fontName.toStdString(), run.text, kOutlineSize);
  if (!font) return;
  const auto glyphs = forms::DocumentFont::glyphs(run.text, *font);
  if (!glyphs) return;
  const std::size_t characters = static_cast<std::size_t>(text::graphemeClusters(run.text).size());
  // Glyphs and advances are both indexed by character below, so a ligature that merged two
  // characters would shift everything after it.
  if (glyphs->size() != characters || run.advances.size() != characters) return;
  // The absolute value admits a mapping that flips y; the negated test also turns away NaN.
  const double size = std::abs(mapping.sy * run.fontSize);
  if (!(size > 0)) return;

  const gfx::Point pen = mapping.map(run.origin);
  const std::optional<gfx::Rect> clip = run.clip ? std::optional(mapping.mapCorners(*run.clip)) : std::nullopt;
  // Converts the drop from pixels to page units: at scaleY 2 it is 0.03.
  const double drop = isPrimaryDots(run.fontName) && scaleY > 0 ? kDottedDropPixels / scaleY : 0;
  const UnhintedCoverage::Ink ink =
      size >= kProcessBlackSize ? UnhintedCoverage::Ink::processBlack : UnhintedCoverage::Ink::deviceBlack;
  // Outlines come at size 1000, so a 12-point run scales them by 0.012 before the mapping's own
  // scale.
  const double k = run.fontSize / kOutlineSize;
  double penX = pen.x;
  for (std::size_t i = 0; i < characters; ++i) {
    const text::GlyphId glyph = (*glyphs)[i];
    auto outline = std::make_shared<const gfx::Path>(font->outline(glyph));
    const std::optional<gfx::Rect> bounds = outline->controlBounds();
    // A blank glyph such as a space gets no stamp, but the pen still advances past it.
    if (bounds && bounds->width > 0 && bounds->height > 0) {
      // Snapping starts from the exact pen each time and never feeds back into penX, so rounding
      // does not build up along the run. The drop is subtracted after snapping, which could
      // otherwise round it away.
      const double gx = snappedToPixelGrid(penX, rect.minX(), scaleX);
      const double gy = snappedToPixelGrid(pen.y, rect.minY(), scaleY);
      UnhintedCoverage::Stamp stamp;
      stamp.outline = std::move(outline);
      stamp.placement = gfx::Affine{mapping.sx * k, 0, 0, mapping.sy * k, gx, gy - drop};
      stamp.clip = clip;
      stamp.ink = ink;
      stamp.glyph = glyph;
      stamp.origin = {penX, pen.y};
      stamps.push_back(std::move(stamp));
    }
    // Advances are in the run's own units and need only the mapping's x scale, not the font size.
    penX += run.advances[i] * mapping.sx;
  }
}

}  // namespace

std::vector<UnhintedCoverage::Stamp> replayStamps(const std::vector<RasterReplay>& replays, const gfx::Rect& rect,
                                                  double scaleX, double scaleY) {
  std::vector<UnhintedCoverage::Stamp> stamps;
  // A negative inset grows the rectangle: 0 to 100 becomes -24 to 124.
  const gfx::Rect reach = rect.standardized().insetBy(-kReplayMargin, -kReplayMargin);
  for (const RasterReplay& replay : replays) {
    if (!replay.bounds.standardized().intersects(reach)) continue;
    const forms::AppearanceReplay::PlacementMapping mapping(replay.placement, replay.bounds);
    for (const forms::AppearanceReplay::Run& run : replay.placement.runs)
      stampRun(run, mapping, rect.standardized(), scaleX, scaleY, stamps);
  }
  return stamps;
}

}  // namespace raster::PageRasterizer
