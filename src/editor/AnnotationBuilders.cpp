/*
 * Turns tool input (a text selection, a rectangle, a point or drawn paths) into drafts without
 * touching a page. Markup and ink take their bounds from the geometry itself, and quads and
 * strokes are then shifted to be relative to those bounds, as the draft expects. Ink and
 * signatures share one route: flatten the paths to polylines, measure them, refuse what is too
 * small, then map the points.
 */
#include "editor/AnnotationBuilders.h"

#include <algorithm>

#include "editor/Polylines.h"
#include "platform/gfx/Affine.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/TextSelection.h"
#include "platform/text/FontService.h"

namespace editor {
namespace {

constexpr float highlightAlpha = 0.45f;
constexpr double noteSide = 22;
constexpr double signatureMaxWidth = 220;
constexpr double signatureMaxHeight = 90;
constexpr float signatureLineWidth = 1.6f;
constexpr double textBoxFontSize = 14;

// Builders refuse geometry this small either way.
bool tooSmall(const gfx::Rect& r) { return r.width <= 1 || r.height <= 1; }

// Empty only when there is no point at all; a single point gives a rectangle of zero size, which
// callers judge by tooSmall.
std::optional<gfx::Rect> boundsOf(const std::vector<pdf::InkPath>& lines) {
  std::optional<gfx::Rect> bounds;
  for (const pdf::InkPath& line : lines)
    for (gfx::Point p : line) {
      const gfx::Rect dot{p.x, p.y, 0, 0};
      bounds = bounds ? bounds->united(dot) : dot;
    }
  return bounds;
}

std::vector<pdf::InkPath> mapped(std::vector<pdf::InkPath> lines, const gfx::Affine& transform) {
  for (pdf::InkPath& line : lines)
    for (gfx::Point& p : line) p = transform.apply(p);
  return lines;
}

}  // namespace

// The corners go top left, top right, bottom left, bottom right, not round the edge. With the
// bounds' origin at (100, 200), a rectangle from (110, 210) to (150, 222) gives (10, 22), (50,
// 22), (10, 10), (50, 10).
std::vector<gfx::Quad> quadPointsRelative(const std::vector<gfx::Rect>& rectangles, const gfx::Rect& bounds) {
  const std::vector<gfx::Rect> used = rectangles.empty() ? std::vector<gfx::Rect>{bounds} : rectangles;
  const gfx::Point o = bounds.origin();
  std::vector<gfx::Quad> quads;
  quads.reserve(used.size());
  for (const gfx::Rect& r : used)
    quads.push_back({{r.minX() - o.x, r.maxY() - o.y},
                     {r.maxX() - o.x, r.maxY() - o.y},
                     {r.minX() - o.x, r.minY() - o.y},
                     {r.maxX() - o.x, r.minY() - o.y}});
  return quads;
}

std::vector<PageMarkup> markupDrafts(const pdf::TextSelection& selection, std::string_view subtype,
                                     const gfx::Rgba& color) {
  std::vector<PageMarkup> result;
  const std::vector<pdf::TextSelection> lines = selection.selectionsByLine();
  for (const std::shared_ptr<pdf::Page>& page : selection.pages()) {
    const gfx::Rect bounds = selection.boundsForPage(*page).standardized();
    if (bounds.width <= 0.5 || bounds.height <= 0.5) continue;
    std::vector<gfx::Rect> lineRects;
    for (const pdf::TextSelection& line : lines) {
      const auto linePages = line.pages();
      // Lines come from the whole selection, so each page picks out its own. If none names this
      // page, the list stays empty and quadPointsRelative marks the full bounds.
      if (std::find(linePages.begin(), linePages.end(), page) != linePages.end())
        lineRects.push_back(line.boundsForPage(*page));
    }
    AnnotationDraft draft;
    draft.subtype = std::string(subtype);
    draft.bounds = bounds;
    draft.color = color.withAlpha(subtype == "Highlight" ? highlightAlpha : 1.0f);
    draft.quads = quadPointsRelative(lineRects, bounds);
    result.push_back({page, std::move(draft)});
  }
  return result;
}

AnnotationDraft freeTextDraft(const gfx::Rect& rectangle, std::string_view contents, const gfx::Rgba& fontColor) {
  AnnotationDraft draft;
  draft.subtype = "FreeText";
  draft.bounds = rectangle;
  draft.color = std::nullopt;  // no fill
  draft.font = pdf::AnnotationFont{text::FontService::systemFont(textBoxFontSize).postScriptName(),
                                   static_cast<float>(textBoxFontSize)};
  draft.fontColor = fontColor;
  draft.alignment = pdf::TextAlignment::left;
  draft.contents = std::string(contents);
  // An explicit zero, since makeAnnotation passes on a width only when one is set.
  draft.borderWidth = 0;
  return draft;
}

AnnotationDraft noteDraft(gfx::Point topLeft, const gfx::Rgba& color) {
  AnnotationDraft draft;
  draft.subtype = "Text";
  // With y up, the square hangs below the point: a top-left of (100, 700) gives y from 678 to 700.
  draft.bounds = {topLeft.x, topLeft.y - noteSide, noteSide, noteSide};
  draft.color = color;
  draft.contents = std::string();
  draft.iconName = "Comment";
  return draft;
}

std::optional<AnnotationDraft> inkDraft(const gfx::Path& path, const gfx::Rgba& color, double width) {
  const std::vector<pdf::InkPath> lines = polylines(path);
  const std::optional<gfx::Rect> stroke = boundsOf(lines);
  if (!stroke) return std::nullopt;
  // The negative inset grows the box, so a single dot can pass the size check: at width 2 it
  // becomes 8 by 8, while at width 0.25 it is 1 by 1 and refused.
  const gfx::Rect bounds = stroke->insetBy(-2 * width, -2 * width);
  if (tooSmall(bounds)) return std::nullopt;
  AnnotationDraft draft;
  draft.subtype = "Ink";
  draft.bounds = bounds;
  draft.color = color;
  draft.borderWidth = static_cast<float>(width);
  draft.inkPaths = mapped(lines, gfx::Affine::translation(-bounds.x, -bounds.y));
  return draft;
}

std::optional<AnnotationDraft> signatureDraft(const std::vector<gfx::Path>& paths, const gfx::Rgba& color,
                                              gfx::Point origin) {
  std::vector<pdf::InkPath> lines;
  for (const gfx::Path& path : paths)
    for (pdf::InkPath& line : polylines(path)) lines.push_back(std::move(line));
  const std::optional<gfx::Rect> b = boundsOf(lines);
  if (!b || tooSmall(*b)) return std::nullopt;
  // The tighter side decides: 440 by 90 gives min(0.5, 1) = 0.5, so 220 by 45. Smaller signatures
  // get 1. The size check above keeps the divisors from being zero.
  const double scale = std::min(std::min(b->width, signatureMaxWidth) / b->width,
                                std::min(b->height, signatureMaxHeight) / b->height);
  AnnotationDraft draft;
  draft.subtype = "Ink";
  draft.bounds = {origin.x, origin.y, b->width * scale, b->height * scale};
  draft.color = color;
  draft.borderWidth = signatureLineWidth;
  // Moving to the origin comes before scaling; the other way round, the full offset would be
  // applied to points already shrunk. The line width is not scaled with them.
  draft.inkPaths = mapped(lines, gfx::Affine::translation(-b->x, -b->y).concatenating(gfx::Affine::scale(scale, scale)));
  return draft;
}

}  // namespace editor
