/*
 * Decides by annotation kind, replay and coverage whether the regular drawing of an annotation
 * happens, with replaysItself as the test shared by screen and print.
 */
#include "document/AnnotationDrawFilter.h"

#include "forms/CoveredBounds.h"
#include "forms/OwnOverlays.h"
#include "forms/ReplayPlacements.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/OverlayAnnotation.h"
#include "platform/pdf/Widget.h"

namespace document::AnnotationDrawFilter {

bool replaysItself(const pdf::Annotation& annotation) {
  // Only text widgets: buttons and choices keep their own drawing.
  const auto* widget = dynamic_cast<const pdf::Widget*>(&annotation);
  // Anything that is not a widget gives a null cast and counts as not replayed.
  if (!widget || widget->fieldType() != pdf::Widget::FieldType::text) return false;
  return forms::AppearanceReplay::placement(annotation).has_value();
}

bool skipsOnScreen(const pdf::Page&, const pdf::Annotation& annotation) { return replaysItself(annotation); }

bool drawsInPrint(const pdf::Annotation& annotation, std::span<const forms::NameDrawOp> pageOps) {
  if (!annotation.shouldPrint()) return false;
  const bool covered = forms::isCovered(annotation.bounds(), pageOps);
  // Coverage alone does not leave an annotation out: a covered one that is neither an own overlay
  // nor a widget reaches the last line and is drawn.
  if (covered && forms::isOwnOverlay(annotation)) return false;
  if (pdf::isWidget(annotation)) return !replaysItself(annotation) && !covered;
  return true;
}

bool drawsInPrint(const pdf::OverlayAnnotation& overlay, std::span<const forms::NameDrawOp> pageOps) {
  return !forms::isCovered(overlay.bounds(), pageOps);
}

}  // namespace document::AnnotationDrawFilter
