#pragma once
// Where glyphs were drawn, read back with MuPDF's text extraction: from a display list recorded in a
// context's user space, and from a page of a document as MuPDF itself draws it (contents and annotations).

#include <functional>
#include <string>
#include <vector>

#include "platform/mupdf/Handles.h"

namespace gfx {
class Context;
}
namespace pdf {
class OverlayAnnotation;
class Page;
}  // namespace pdf

namespace formstest {

struct PlacedGlyph {
  char32_t character;
  double x, y;  // origin on the baseline, PDF user space (y up)
  double size;
};

// Records what `draw` paints into a display list and extracts its glyphs, in the context's user space.
std::vector<PlacedGlyph> drawnGlyphs(const std::function<void(gfx::Context&)>& draw);
// MuPDF's own drawing of the page (pdf::drawPage: contents, then annotations and widgets from their
// appearance streams), in the page's user space.
std::vector<PlacedGlyph> pageGlyphs(pdf::Page& page);
// What an overlay draws, in the page's user space, recorded as page views record it.
mupdf::DisplayListRef overlayRecording(const pdf::OverlayAnnotation& overlay);
std::vector<PlacedGlyph> overlayGlyphs(const pdf::OverlayAnnotation& overlay);

std::u32string charactersOf(const std::vector<PlacedGlyph>& glyphs);

}  // namespace formstest
