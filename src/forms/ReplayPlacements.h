#pragma once
// A widget's own appearance stream kept as replayed runs, so that a widget that still shows the value its
// stream was made for is drawn exactly as that stream draws it.
//
// Placements are prepared once per form refresh from the document's template bytes and kept per document,
// keyed by the document's identity and the widget's page index and bounds. A widget the template does not
// give is looked up once in the page as the document was opened (never the live page, whose streams follow
// every edit), and the answer, a miss included, is remembered until the next preparation. A document's
// entries go when it closes (forgetDocument).
//
// Threading: prepare, placement and replayAnnotation read live annotations and run on the main thread. The
// cache has its own lock, held only for one lookup or store. A Placement is plain data: render threads are
// handed copies and draw them (ReplayDrawing.h).

#include <optional>
#include <vector>

#include <QString>

#include "forms/AppearanceReplay.h"
#include "platform/core/Bytes.h"
#include "platform/core/Uuid.h"
#include "platform/gfx/Affine.h"
#include "platform/gfx/Rect.h"

namespace pdf {
class Annotation;
class Document;
}  // namespace pdf

namespace forms::AppearanceReplay {

struct Placement {
  std::vector<Run> runs;  // never empty
  gfx::Rect bbox;         // the stream's /BBox, else (0, 0, widget size)
  gfx::Affine matrix;     // the stream's /Matrix, else the identity

  friend bool operator==(const Placement&, const Placement&) = default;
};

// "<page index>:<min x>:<min y>:<width>:<height>", one decimal each: widgets whose bounds agree to one
// decimal share a key.
QString cacheKey(int pageIndex, const gfx::Rect& bounds);

// Replaces the document's placements with those replayed from the template's pages, matched to the
// document's pages by index. Bytes that do not open leave the document with no placement but its misses'.
void prepare(pdf::Document& document, core::ByteView templateBytes);

// The widget's placement when its stream's text is still the widget's value (NUL characters aside) and every
// run has a drawing font; nothing otherwise, and for anything that is not a widget on a page.
std::optional<Placement> placement(const pdf::Annotation& annotation);

// The widget's stream as the page held it when the document was opened; not cached.
std::optional<Placement> replayAnnotation(const pdf::Annotation& annotation);

// Drops everything kept for the document.
void forgetDocument(const core::Uuid& document);

// The text test of a placement: the runs' texts joined equal the value, canonically; or both equal once NUL
// characters are removed and something is left.
bool showsValue(const std::vector<Run>& runs, const QString& value);

}  // namespace forms::AppearanceReplay
