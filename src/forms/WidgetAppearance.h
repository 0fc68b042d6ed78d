#pragma once
// How a form widget's text should look (font, size, alignment, colour, comb, rotation, background, border,
// baseline), from the widget's dictionary with field inheritance, then the annotation's own /Q and /DA, then
// the font and alignment the platform annotation reports. Readings from the dictionary are cached for the
// document (AppearanceCache.h). Main thread: it reads the live document.

#include <optional>
#include <utility>
#include <vector>

extern "C" {
#include <mupdf/pdf.h>
}

#include "forms/AppearanceCache.h"
#include "forms/Appearance.h"
#include "forms/PlatformAnnotations.h"

namespace pdf {
class Annotation;
}

namespace forms::DocumentFont {

// What reading the widgets of one page needs besides each widget: where the page is, the catalog, the form's
// own entries, and the dictionaries of the page's /Annots that have a readable /Rect, in order, with that
// rectangle. A caller that reads many widgets of a page makes it once and passes it along; knowing the
// page's place spares a search of the page tree per widget.
struct PageReading {
  platform::Placement placement{};
  pdf_obj* catalog = nullptr;
  Appearance formDefaults;
  std::vector<std::pair<pdf_obj*, gfx::Rect>> rects;
};
PageReading pageReading(pdf_obj* catalog, const platform::Placement& placement);
// The same with the form's own entries already read, for a caller that reads many pages of one document.
PageReading pageReading(pdf_obj* catalog, const platform::Placement& placement, const Appearance& formDefaults);

// Always a record, possibly empty. For a widget whose dictionary is found the reading is cached. `page`,
// when given, is that of the widget's page.
Appearance widgetAppearance(const pdf::Annotation& annotation, const PageReading* page = nullptr);
// The same with the annotation's bounds (platform::bounds) read already, for a caller that needs them too.
Appearance widgetAppearance(const pdf::Annotation& annotation, const PageReading* page, const gfx::Rect& bounds);

// The first /Annots entry of the widget's page whose /Rect lies within 2 points of the widget's bounds, read
// with inheritance; nothing when the page has no such entry.
std::optional<Appearance> pdfWidgetAppearance(const pdf::Annotation& annotation, const PageReading* page = nullptr);
// The annotation's own /Q and /DA.
Appearance annotationKeyAppearance(const pdf::Annotation& annotation);
// Alignment, font name and (unless automatic) size from the platform annotation where the record has none.
Appearance fillFromAnnotation(Appearance appearance, const pdf::Annotation& annotation);

// Nothing when the annotation is on no page of a document.
std::optional<AppearanceCacheKey> appearanceCacheKey(const pdf::Annotation& annotation);
AppearanceCacheKey appearanceCacheKey(const pdf::Annotation& annotation, const platform::Placement& placement);
// Drops the cached reading of one widget, for a caller that has just changed its /DA, /Q or /MK.
void invalidateWidgetAppearance(const pdf::Annotation& annotation);

}  // namespace forms::DocumentFont
