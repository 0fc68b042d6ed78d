/*
 * Finds the page's dictionary for a FreeText annotation and collects what its default appearance
 * and its painted stream say about the text. Values from the dictionary come first; the replayed
 * stream adds the painted size and inset, and supplies the font name and baseline only where the
 * dictionary gave none. Each stage that finds nothing returns what was gathered so far.
 */
#include "forms/FreeTextPaint.h"

#include "forms/AppearanceReplay.h"
#include "forms/AppearanceStreams.h"
#include "forms/FieldDictionaryAppearance.h"
#include "forms/FontNames.h"
#include "forms/PdfObjects.h"
#include "forms/PlatformAnnotations.h"

namespace forms::DocumentFont {

namespace po = pdfobjects;

namespace {

bool isFreeText(pdf_obj* dictionary) {
  pdf_obj* subtype = po::get(dictionary, "Subtype");
  if (const auto name = po::name(subtype)) return *name == "FreeText";
  return po::textString(subtype) == QStringLiteral("FreeText");
}

}  // namespace

FreeTextPaint freeTextPaintFromDictionary(pdf_obj* dictionary, pdf_obj* catalog) {
  const Appearance a = fieldDictionaryAppearance(dictionary, catalog);
  FreeTextPaint paint;
  // A size of 0 or an automatic one leaves this empty, so a caller can tell a stated size from a
  // fitted one.
  if (!a.explicitAutoSize && a.size && *a.size > 0) paint.explicitDASize = a.size;
  paint.red = a.red;
  paint.green = a.green;
  paint.blue = a.blue;
  paint.alignment = a.alignment;
  paint.baselineFraction = a.baselineFraction;
  paint.name = a.name;
  const auto g = streamGeometry(dictionary);
  if (!g) return paint;
  const auto runs = AppearanceReplay::replayContent(g->text);
  if (!runs.empty()) {
    const auto& first = runs.front();
    if (first.fontSize > 0) paint.paintedSize = first.fontSize;
    if (!a.name && !first.fontName.isEmpty())
      paint.name = QString::fromStdString(normalizedFontName(first.fontName.toStdString()));
  }
  const auto origin = firstRunOrigin(g->text, g->matrix, g->bbox);
  if (!origin) return paint;
  // The origin is compared with the transformed box, so both must be in the same space. A box from
  // y 0 to 20 with the origin at y 6 gives a fraction of 0.3.
  const gfx::Rect box = g->matrix.apply(g->bbox);
  if (!paint.baselineFraction && box.height > 1) paint.baselineFraction = (origin->y - box.minY()) / box.height;
  if (!a.alignment || *a.alignment == Alignment::left) {
    const double d = origin->x - box.minX();
    // An origin further in than this is not taken for an inset: in a box 200 wide the limit is 90,
    // so 4 is kept, -0.3 becomes 0 and 95 gives nothing.
    const double limit = box.width >= 1 ? 0.45 * box.width : 0.45;
    if (d >= -0.5 && d <= limit) paint.leadingInset = std::max(0.0, d);
  }
  return paint;
}

std::optional<FreeTextPaint> freeTextPaint(const pdf::Annotation& annotation) {
  const auto placement = platform::placementOf(annotation);
  if (!placement) return std::nullopt;
  pdf_obj* annots = po::get(placement->pageDictionary, "Annots");
  if (!po::isArray(annots)) return std::nullopt;
  const gfx::Rect bounds = platform::bounds(annotation);
  for (int i = 0, n = po::length(annots); i < n; ++i) {
    pdf_obj* entry = po::item(annots, i);
    if (!po::isDictionary(entry) || !isFreeText(entry)) continue;
    const auto rect = AppearanceReplay::rectValue(entry, PDF_NAME(Rect));
    if (!rect || !AppearanceReplay::rectMatchesBounds(*rect, bounds)) continue;
    return freeTextPaintFromDictionary(entry, platform::catalog(*placement->document));
  }
  return std::nullopt;
}

}  // namespace forms::DocumentFont
