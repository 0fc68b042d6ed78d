/*
 * Sorts a page's annotations into the three lists a snapshot carries. collectAnnotations hands the
 * work to sortAnnotations, which gathers replays and marks in local lists and moves them into the
 * snapshot at the end. The bounds of the replays tie the lists together: they decide which of the
 * program's overlays are skipped and are passed on when the remaining operations are chosen. An
 * mupdf error that ends the sort leaves no replays, no marks and the full list of operations.
 */
#include "raster/SnapshotAnnotations.h"

#include <algorithm>
#include <memory>
#include <optional>

#include <QString>

#include "forms/FontDocumentScope.h"
#include "forms/OwnOverlays.h"
#include "platform/core/Log.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/OverlayAnnotation.h"
#include "platform/pdf/Page.h"
#include "raster/AnnotationSorting.h"

namespace raster {

namespace {

// Marks thinner than this in either direction draw nothing worth a pass.
constexpr double kSmallestMark = 0.5;

bool largeEnough(const gfx::Rect& bounds) {
  // Both comparisons are strict, so bounds of 100 by 0.5 are left out.
  const gfx::Rect standard = bounds.standardized();
  return standard.width > kSmallestMark && standard.height > kSmallestMark;
}

void sortAnnotations(RasterPageSnapshot& snapshot, pdf::Page& page, std::span<const forms::NameDrawOp> ops,
                     pdf::Box displayBox) {
  const pdf::Document* document = page.document();
  // Held until the function returns, so it spans every call below; a page without a document
  // passes no ID.
  forms::DocumentFont::FontDocumentScope scope(document ? std::optional(document->stableID()) : std::nullopt);

  const auto replayed = PageRasterizer::replayedAnnotations(page);
  const std::vector<gfx::Rect> onReplays = PageRasterizer::replayBounds(replayed);
  std::vector<RasterReplay> replays;
  for (const auto& item : replayed) replays.push_back({item.annotation->bounds(), item.placement});

  PageRasterizer::AnnotationList leftOut = PageRasterizer::widgetAnnotations(page, ops);
  // A replayed annotation must be in this list too, or the loop below would also record it and it
  // would be painted twice.
  for (const auto& item : replayed) PageRasterizer::appendIfAbsent(item.annotation, leftOut);

  std::vector<RasterAnnotationMark> marks;
  for (const auto& annotation : page.annotations().all()) {
    if (!annotation->shouldDisplay()) continue;
    if (std::find(leftOut.begin(), leftOut.end(), annotation) != leftOut.end()) continue;
    const gfx::Rect bounds = annotation->bounds();
    // Only an own overlay gives way to a replay at its bounds; another annotation at the same
    // place is still recorded.
    if (forms::isOwnOverlay(*annotation) && PageRasterizer::matchesAny(bounds, onReplays)) continue;
    if (!largeEnough(bounds)) continue;
    try {
      // Links and pop-ups draw nothing of their own.
      if (auto appearance = annotation->recordAppearance()) marks.push_back({std::move(appearance), bounds, displayBox});
    } catch (const mupdf::Error& error) {
      qCWarning(lcDocument, "an annotation could not be drawn: %s", error.what());
    }
  }
  // The program's own overlays live only in the page model; they are always displayed.
  const gfx::Rect mediaBox = page.bounds(pdf::Box::media);
  for (const auto& overlay : page.annotations().overlays()) {
    const gfx::Rect& bounds = overlay->bounds();
    if (forms::isOwnOverlay(QString::fromStdString(overlay->name())) && PageRasterizer::matchesAny(bounds, onReplays))
      continue;
    if (!largeEnough(bounds)) continue;
    // Overlays come after the page's listed annotations in marks.
    marks.push_back({overlay->record(mediaBox), bounds, displayBox});
  }

  snapshot.replays = std::move(replays);
  snapshot.annotationMarks = std::move(marks);
  snapshot.ops = PageRasterizer::opsLeftToPaint(ops, onReplays);
}

}  // namespace

void collectAnnotations(RasterPageSnapshot& snapshot, pdf::Page& page, std::span<const forms::NameDrawOp> ops,
                        pdf::Box displayBox) {
  try {
    sortAnnotations(snapshot, page, ops, displayBox);
  } catch (const mupdf::Error& error) {
    // A page whose annotation list cannot be read still renders, with the values painted over it.
    qCWarning(lcDocument, "the page's annotations could not be read: %s", error.what());
    // The three lists are reset together: operations already reduced for replays that are now gone
    // would leave values unpainted.
    snapshot.replays.clear();
    snapshot.annotationMarks.clear();
    snapshot.ops.assign(ops.begin(), ops.end());
  }
}

}  // namespace raster
