#pragma once
// What each adding tool makes, as drafts (AnnotationDraft.h): markup over a text selection, a text box, a
// note, a freehand ink stroke and a placed signature. The builders only build; the editor adds the
// annotations to pages and registers their undo. Geometry is page space (PDF user space, y up).

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "editor/AnnotationDraft.h"
#include "platform/gfx/Path.h"
#include "platform/gfx/Quad.h"
#include "platform/gfx/Rect.h"
#include "platform/gfx/Rgba.h"
#include "platform/pdf/AnnotationTypes.h"

namespace pdf {
class Page;
class TextSelection;
}  // namespace pdf

namespace editor {

// Markup for one page of a selection.
struct PageMarkup {
  std::shared_ptr<pdf::Page> page;
  AnnotationDraft draft;
};

// One draft per page of the selection, in the selection's page order, for the subtype "Highlight",
// "Underline" or "StrikeOut": bounds are the selection's bounds on the page, one quadrilateral per line on
// it; highlights take the colour at alpha 0.45, the others opaque. Pages where the selection's bounds are no
// more than 0.5 point wide or high are skipped.
std::vector<PageMarkup> markupDrafts(const pdf::TextSelection& selection, std::string_view subtype,
                                     const gfx::Rgba& color);

// Four corners per rectangle (top edge first), relative to the bounds' origin; no rectangles counts as the
// bounds alone.
std::vector<gfx::Quad> quadPointsRelative(const std::vector<gfx::Rect>& rectangles, const gfx::Rect& bounds);

// A text box without fill or border in the system font at 14 points, left-aligned.
AnnotationDraft freeTextDraft(const gfx::Rect& rectangle, std::string_view contents, const gfx::Rgba& fontColor);

// A comment note whose 22-point square has its top-left corner at the point.
AnnotationDraft noteDraft(gfx::Point topLeft, const gfx::Rgba& color);

// An ink stroke of the path, stored as polylines, in bounds grown by twice the width on every side; none
// when those bounds are no more than 1 point wide or high.
std::optional<AnnotationDraft> inkDraft(const gfx::Path& path, const gfx::Rgba& color, double width);

// The signature's strokes scaled down to fit 220 x 90 points, proportions kept and never enlarged, with the
// lower-left corner at `origin`; none without strokes or when they span no more than 1 point either way.
std::optional<AnnotationDraft> signatureDraft(const std::vector<gfx::Path>& paths, const gfx::Rgba& color,
                                              gfx::Point origin);

}  // namespace editor
