/*
 * Finds an annotation's raw dictionary by its place on the page and lets weaker sources fill what
 * that dictionary leaves open. pageReading lists the page's /Annots rectangles, and the first one
 * that matches the annotation's bounds is read with the form's defaults. widgetAppearance asks the
 * cache first, under document, page index and bounds, and on a miss stores the finished record. A
 * widget whose look has changed therefore needs invalidateWidgetAppearance before it is read
 * again.
 */
#include "forms/WidgetAppearance.h"

#include <variant>

#include "forms/AppearanceStreams.h"
#include "forms/DefaultAppearance.h"
#include "forms/FieldDictionaryAppearance.h"
#include "forms/PdfObjects.h"
#include "forms/PlatformAnnotations.h"
#include "platform/pdf/Annotation.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/Document.h"

namespace forms::DocumentFont {

namespace po = pdfobjects;

std::optional<AppearanceCacheKey> appearanceCacheKey(const pdf::Annotation& annotation) {
  const auto placement = platform::placementOf(annotation);
  if (!placement) return std::nullopt;
  return appearanceCacheKey(annotation, *placement);
}

AppearanceCacheKey appearanceCacheKey(const pdf::Annotation& annotation, const platform::Placement& placement) {
  return makeAppearanceCacheKey(placement.document->stableID(), placement.pageIndex, platform::bounds(annotation));
}

// The key is built from the bounds the annotation has now, so this drops the reading stored under
// those bounds, not one stored before a move.
void invalidateWidgetAppearance(const pdf::Annotation& annotation) {
  if (const auto key = appearanceCacheKey(annotation)) forgetAppearance(*key);
}

namespace {

// The dictionary an /Annots entry refers to, resolved once here: every key a widget's reading looks up in an
// indirect reference would resolve it again. Nothing when the entry is no dictionary.
pdf_obj* resolvedDictionary(pdf_obj* annots, int index) {
  try {
    return mupdf::guarded([&](fz_context* ctx) -> pdf_obj* {
      // Neither MuPDF call adds a reference: the pointer is borrowed from the document and must
      // not be dropped or kept beyond it.
      pdf_obj* entry = pdf_resolve_indirect(ctx, pdf_array_get(ctx, annots, index));
      return pdf_is_dict(ctx, entry) ? entry : nullptr;
    });
  } catch (const mupdf::Error&) {
    return nullptr;
  }
}

}  // namespace

PageReading pageReading(pdf_obj* catalog, const platform::Placement& placement) {
  return pageReading(catalog, placement, formDefaultsAppearance(catalog));
}

PageReading pageReading(pdf_obj* catalog, const platform::Placement& placement, const Appearance& formDefaults) {
  PageReading page{placement, catalog, formDefaults, {}};
  pdf_obj* annots = po::get(placement.pageDictionary, PDF_NAME(Annots));
  // A missing or non-array /Annots counts as length 0, which leaves the list of rectangles empty.
  for (int i = 0, n = po::isArray(annots) ? po::length(annots) : 0; i < n; ++i) {
    pdf_obj* entry = resolvedDictionary(annots, i);
    if (!entry) continue;
    if (const auto rect = AppearanceReplay::rectValue(entry, PDF_NAME(Rect))) page.rects.emplace_back(entry, *rect);
  }
  return page;
}

namespace {

std::optional<Appearance> pdfWidgetAppearanceWithin(const pdf::Annotation& annotation, const PageReading* page,
                                                    const gfx::Rect& bounds) {
  // Declared outside the branch because `page` may point to it until the function returns.
  PageReading own;
  if (!page) {
    const auto placement = platform::placementOf(annotation);
    if (!placement) return std::nullopt;
    own = pageReading(platform::catalog(*placement->document), *placement);
    page = &own;
  }
  for (const auto& [entry, rect] : page->rects) {
    // The rectangle is the only link between the platform annotation and its dictionary, so the
    // order of /Annots decides between entries that lie equally close.
    if (AppearanceReplay::rectMatchesBounds(rect, bounds))
      return fieldDictionaryAppearance(entry, page->catalog, page->formDefaults);
  }
  return std::nullopt;
}

}  // namespace

std::optional<Appearance> pdfWidgetAppearance(const pdf::Annotation& annotation, const PageReading* page) {
  return pdfWidgetAppearanceWithin(annotation, page, platform::bounds(annotation));
}

Appearance annotationKeyAppearance(const pdf::Annotation& annotation) {
  Appearance a;
  // Both spellings of the key are tried, and a value of an unusable type lets the loop go on to
  // the second.
  for (const char* key : {"Q", "/Q"}) {
    const auto value = annotation.value(key);
    if (!value) continue;
    if (const auto* i = std::get_if<std::int64_t>(&value->value)) {
      a.alignment = alignmentFromInteger(*i);
      break;
    }
    if (const auto* d = std::get_if<double>(&value->value)) {
      // The cast cuts the fraction off, so 2.0 reads as 2 and 1.5 as 1.
      a.alignment = alignmentFromInteger(static_cast<long long>(*d));
      break;
    }
  }
  for (const char* key : {"DA", "/DA"}) {
    const auto value = annotation.value(key);
    if (!value) continue;
    if (const auto* text = std::get_if<std::string>(&value->value)) {
      a.overlay(parseDefaultAppearance(QString::fromStdString(*text)));
      break;
    }
  }
  return a;
}

namespace {

// The annotation's own /Q and /DA give only alignment, font, size and colour; a reading that has all four
// keeps none of theirs, so the entries need not be read.
bool annotationKeysCanFill(const Appearance& a) {
  // An explicit automatic size counts as a size, and red alone is tested for the whole colour. A
  // record with alignment, name, automatic size and red thus skips the look-ups.
  return !a.alignment || !a.name || (!a.size && !a.explicitAutoSize) || !a.red;
}

}  // namespace

Appearance fillFromAnnotation(Appearance a, const pdf::Annotation& annotation) {
  // Only centre and right are taken over; with any other platform alignment the record stays
  // without one.
  if (!a.alignment) {
    const pdf::TextAlignment alignment = annotation.alignment();
    if (alignment == pdf::TextAlignment::center) a.alignment = Alignment::center;
    if (alignment == pdf::TextAlignment::right) a.alignment = Alignment::right;
  }
  // Name and size are filled separately: a record with a name but no size keeps its name and takes
  // just the platform's size. An empty name or a size of 0 fills nothing.
  if (!a.name || (!a.size && !a.explicitAutoSize)) {
    if (const auto font = annotation.font()) {
      if (!a.name && !font->postScriptName.empty()) a.name = QString::fromStdString(font->postScriptName);
      if (!a.size && !a.explicitAutoSize && font->size > 0) a.size = font->size;
    }
  }
  return a;
}

Appearance widgetAppearance(const pdf::Annotation& annotation, const PageReading* page) {
  return widgetAppearance(annotation, page, platform::bounds(annotation));
}

// The bounds are read once: they make the cache key and find the widget's entry of the page.
Appearance widgetAppearance(const pdf::Annotation& annotation, const PageReading* page, const gfx::Rect& bounds) {
  if (pdf::isWidget(annotation)) {
    std::optional<platform::Placement> placement;
    if (page)
      placement = page->placement;
    else
      placement = platform::placementOf(annotation);
    // The page index goes into the cache key, so a `page` that belongs to another page would read
    // and store under the wrong key.
    if (placement) {
      const AppearanceCacheKey key =
          makeAppearanceCacheKey(placement->document->stableID(), placement->pageIndex, bounds);
      if (auto hit = cachedAppearance(key)) return *hit;
      if (auto reading = pdfWidgetAppearanceWithin(annotation, page, bounds)) {
        // This has to come before fillFromAnnotation, so that the annotation's own /Q and /DA win
        // over the font and alignment the platform reports.
        if (annotationKeysCanFill(*reading)) reading->fillGaps(annotationKeyAppearance(annotation));
        const Appearance result = fillFromAnnotation(*reading, annotation);
        // Stored after both fills, which is why a cache hit can be returned as it is.
        storeAppearance(result, key);
        return result;
      }
    }
  }
  // Annotations that are no widgets, have no placement or match no /Annots entry end here; their
  // result is not cached and is worked out again on each call.
  return fillFromAnnotation(annotationKeyAppearance(annotation), annotation);
}

}  // namespace forms::DocumentFont
