// What a dragged text box snaps to and the guides that show it: the page's other shown annotations and its
// text lines, gathered once when the drag begins, and the snapping at the view's zoom.
//
// Text lines come from MuPDF's structured text, which splits lines by its own rules (a column gap or a
// change of baseline may start a new line where another reader keeps one); the targets follow its lines.

#include <algorithm>

#include "editor/AlignmentGuideOverlay.h"
#include "editor/AnnotationKinds.h"
#include "editor/EditorPDFView.h"
#include "editor/FreeTextBaselineStyle.h"
#include "editor/FreeTextEditorMetrics.h"
#include "editor/FreeTextSelectionChrome.h"
#include "forms/OwnOverlays.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/TextSelection.h"

namespace editor {
namespace {

constexpr std::size_t kMostTextLines = 500;
// Annotations this thin offer nothing to line up with.
constexpr double kThinnestTarget = 0.5;
// Line boxes outside these sizes are rules, specks or display type rather than lines of text.
constexpr double kNarrowestLine = 4;
constexpr double kLowestLine = 2;
constexpr double kTallestLine = 48;

}  // namespace

void EditorPDFView::alignmentSnapTargets(const std::shared_ptr<pdf::Annotation>& dragged,
                                         const std::shared_ptr<pdf::Page>& page) {
  alignmentTargets.clear();
  if (!page) return;
  for (const std::shared_ptr<pdf::Annotation>& annotation : page->annotations().all()) {
    if (annotation == dragged || !annotation->shouldDisplay() || forms::isOwnOverlay(*annotation)) continue;
    const gfx::Rect bounds = annotation->bounds().standardized();
    if (bounds.width <= kThinnestTarget || bounds.height <= kThinnestTarget) continue;
    std::optional<double> baseline;
    if (isFreeText(*annotation))
      baseline = FreeTextEditorMetrics::boxBaseline(bounds, freeTextBaselineStyle(makeFreeTextEditStyle(*annotation)));
    alignmentTargets.push_back({bounds, baseline, false});
  }
  const core::Uuid id = page->stableID();
  if (!cachedTextLineSnaps || cachedTextLineSnaps->page != id) cachedTextLineSnaps = TextLineSnaps{id, textLineSnapTargets(page)};
  alignmentTargets.insert(alignmentTargets.end(), cachedTextLineSnaps->targets.begin(),
                          cachedTextLineSnaps->targets.end());
}

std::vector<FreeTextEditorMetrics::SnapTarget> EditorPDFView::textLineSnapTargets(
    const std::shared_ptr<pdf::Page>& page) {
  std::vector<FreeTextEditorMetrics::SnapTarget> targets;
  if (!page) return targets;
  const gfx::Rect crop = page->bounds(pdf::Box::crop).standardized();
  if (crop.width <= 1 || crop.height <= 1) return targets;
  const pdf::TextSelection text = pdf::TextSelection::inRect(page, crop);
  if (text.isEmpty() || text.string().empty()) return targets;
  for (const pdf::TextSelection& line : text.selectionsByLine()) {
    const gfx::Rect r = line.boundsForPage(*page).standardized();
    if (r.width <= kNarrowestLine || r.height <= kLowestLine || r.height >= kTallestLine) continue;
    targets.push_back({r, r.minY() + std::min(4.0, 0.22 * r.height), true});
    if (targets.size() == kMostTextLines) break;
  }
  return targets;
}

double EditorPDFView::snapScale(const pdf::Page& page) const {
  const gfx::Rect box = pageBounds(page);
  const QRectF shown = pageToView(box, page);
  if (shown.width() > 2 && shown.height() > 2)
    return FreeTextEditorMetrics::scale(page.rotation(), box.size(), {shown.width(), shown.height()});
  return std::max(0.05, scaleFactor());
}

FreeTextEditorMetrics::SnapResult EditorPDFView::snapDraggedFrame(const gfx::Rect& rect, const pdf::Page& page,
                                                                  Qt::KeyboardModifiers modifiers,
                                                                  std::optional<FreeTextEdge> edge) const {
  const double scale = snapScale(page);
  std::optional<FreeTextEditorMetrics::BaselineStyle> style = dragSnapStyle;
  if (!style && freeTextEditStyle_) style = freeTextBaselineStyle(*freeTextEditStyle_);
  const bool snapping = !(modifiers & Qt::ControlModifier);
  if (!edge) {
    std::optional<double> baseline;
    if (style) baseline = FreeTextEditorMetrics::boxBaseline(rect, *style);
    return FreeTextEditorMetrics::snapMovedFrame(rect, baseline, alignmentTargets,
                                                 FreeTextEditorMetrics::snapTolerance(scale), snapping);
  }
  return FreeTextEditorMetrics::snapResize(style.value_or(FreeTextEditorMetrics::BaselineStyle{}),
                                           sidesMovedBy(*edge), rect, scale, 8, alignmentTargets, snapping);
}

void EditorPDFView::showAlignmentGuides(const std::vector<FreeTextEditorMetrics::Guide>& guides,
                                        const std::shared_ptr<pdf::Page>& page) {
  if (guides.empty()) {
    hideAlignmentGuides();
    return;
  }
  if (!alignmentGuideOverlay) {
    alignmentGuideOverlay = new AlignmentGuideOverlay(*this);
    if (freeTextChrome && freeTextChrome->parentWidget() == viewport())
      alignmentGuideOverlay->stackUnder(freeTextChrome);
    else
      alignmentGuideOverlay->raise();
  }
  alignmentGuideOverlay->setGeometry(viewport()->rect());
  alignmentGuideOverlay->setGuides(guides, page);
  alignmentGuideOverlay->show();
}

void EditorPDFView::hideAlignmentGuides() {
  if (AlignmentGuideOverlay* overlay = alignmentGuideOverlay) {
    alignmentGuideOverlay = nullptr;
    overlay->hide();
    overlay->deleteLater();
  }
}

}  // namespace editor
