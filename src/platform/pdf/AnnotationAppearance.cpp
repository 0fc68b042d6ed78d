/*
 * Turns what an annotation's dictionary says into a form ready to be written. appearanceFor
 * chooses by subtype name, reads colours, text and geometry through the annotation's getters,
 * fills in defaults and hands plain values to a builder. Quads and ink points come relative to the
 * /Rect, so they are moved to user space first, as the builders expect. The annotation itself is
 * not changed here; the caller receives the form, or none for other subtypes.
 */
#include "platform/pdf/AnnotationAppearance.h"

#include "platform/core/Numbers.h"
#include "platform/gfx/FzGeometry.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/AppearanceBuilders.h"

namespace pdf {

namespace {

constexpr gfx::Rgba kYellow{1, 1, 0};
constexpr gfx::Rgba kBlack{0, 0, 0};
// Where the line of a text markup runs, as a fraction of the marked text's height above its bottom.
constexpr float kUnderlineHeight = 0.12f;
// On a quad 20 high with its bottom at y 700, an underline runs at 702.4 and a strike-out at 709.
constexpr float kStrikeOutHeight = 0.45f;

// Points relative to the /Rect's origin moved to user space, in MuPDF's single precision as they are stored.
gfx::Point inUserSpace(gfx::Point relative, fz_rect rect) {
  const fz_point p = gfx::toFz(relative);
  return gfx::fromFz(fz_make_point(p.x + rect.x0, p.y + rect.y0));
}

std::vector<gfx::Quad> quadsInUserSpace(const Annotation& annotation, fz_rect rect) {
  std::vector<gfx::Quad> quads = annotation.quadPoints();
  // Without quads the whole /Rect counts as marked. Its y values are swapped because
  // fz_quad_from_rect takes y0 as the upper edge, while y grows upwards here: for 10,20 to 110,40,
  // ul becomes 10,40 and ll 10,20. Unswapped, an underline would run near the top.
  if (quads.empty()) return {gfx::fromFz(fz_quad_from_rect(fz_make_rect(rect.x0, rect.y1, rect.x1, rect.y0)))};
  for (gfx::Quad& q : quads) {
    for (gfx::Point* p : {&q.ul, &q.ur, &q.ll, &q.lr}) *p = inUserSpace(*p, rect);
  }
  return quads;
}

std::vector<InkPath> pathsInUserSpace(const Annotation& annotation, fz_rect rect) {
  std::vector<InkPath> paths = annotation.inkPaths();
  for (InkPath& path : paths) {
    for (gfx::Point& p : path) p = inUserSpace(p, rect);
  }
  return paths;
}

// The entry may be an integer or a real; other types, and numbers that narrowToInt rejects, count
// as no rotation.
int rotationOf(const Annotation& annotation) {
  const auto rotate = annotation.value("Rotate");
  if (!rotate) return 0;
  if (const auto* whole = std::get_if<std::int64_t>(&rotate->value)) return core::narrowToInt(*whole).value_or(0);
  if (const auto* real = std::get_if<double>(&rotate->value)) return core::narrowToInt(*real).value_or(0);
  return 0;
}

}  // namespace

std::optional<AppearanceForm> appearanceFor(const Annotation& annotation, pdf_document* document) {
  const std::string type = annotation.type();
  const gfx::Rect bounds = annotation.bounds();
  const fz_rect rect = gfx::toFz(bounds);
  if (type == "Highlight")
    return highlightAppearance(bounds, quadsInUserSpace(annotation, rect), annotation.color().value_or(kYellow));
  if (type == "Underline" || type == "StrikeOut") {
    return textLineAppearance(bounds, quadsInUserSpace(annotation, rect), annotation.color().value_or(kBlack),
                              type == "Underline" ? kUnderlineHeight : kStrikeOutHeight);
  }
  if (type == "Ink") {
    return inkAppearance(bounds, pathsInUserSpace(annotation, rect), annotation.color().value_or(kBlack),
                         annotation.borderWidth());
  }
  if (type == "Text") return noteAppearance(bounds, annotation.color().value_or(kYellow));
  if (type == "FreeText") {
    FreeTextLook look;
    look.rect = bounds;
    look.rotation = rotationOf(annotation);
    look.contents = annotation.contents().value_or("");
    look.font = annotation.font().value_or(AnnotationFont{"Helvetica", 0});
    look.textColor = annotation.fontColor().value_or(kBlack);
    look.alignment = annotation.alignment();
    // Passed on without a default: a missing /C means no background.
    look.background = annotation.color();
    look.borderWidth = annotation.borderWidth();
    return freeTextAppearance(document, look);
  }
  return std::nullopt;
}

}  // namespace pdf
