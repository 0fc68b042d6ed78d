#pragma once
// One annotation of a page, over its dictionary in the file: highlights, ink, notes, text boxes and the
// form's widgets (Widget.h) alike.
//
// An annotation is on one page or on none. New ones are made on no page and put on one with
// PageAnnotations::add; a removed one keeps everything it had and can be put back. Each annotation of a page
// is one Annotation object for as long as anyone holds it, so that undo puts back exactly what was removed.
//
// Geometry is PDF user space (y up, as written, page rotation not applied): bounds() is the /Rect as it
// stands in the file. Ink paths and quad points are handed over relative to the origin of bounds() and
// stored in the file as user-space coordinates; moving the bounds moves them along.
//
// An edit of what an annotation on a page shows writes its appearance stream at once, so that every reader
// draws it the same way (AnnotationAppearance.h). Main thread only; errors of MuPDF come out as mupdf::Error.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include "platform/gfx/Quad.h"
#include "platform/gfx/Rect.h"
#include "platform/gfx/Rgba.h"
#include "platform/mupdf/Handles.h"
#include "platform/pdf/AnnotationTypes.h"
#include "platform/pdf/ObjectValue.h"

namespace pdf {

class Page;
class PageAnnotations;

class Annotation : public std::enable_shared_from_this<Annotation> {
 public:
  // A new annotation of a subtype ("Highlight", "Underline", "StrikeOut", "Ink", "FreeText", "Text"...),
  // printable, on no page yet. Text notes also get the NoZoom and NoRotate flags.
  static std::shared_ptr<Annotation> create(std::string_view subtype, const gfx::Rect& bounds);

  virtual ~Annotation();
  Annotation(const Annotation&) = delete;
  Annotation& operator=(const Annotation&) = delete;

  // The subtype name without its slash ("FreeText", "Widget"); empty when the dictionary has none.
  std::string type() const;
  // The page it is on, nullptr when on none.
  std::shared_ptr<Page> page() const { return page_.lock(); }
  // The annotation dictionary, for readers of the raw PDF (borrowed: valid while this annotation lives).
  pdf_obj* object() const;
  // Its object number in the file; 0 when it is on no page (or written into /Annots directly, not as an object).
  int objectNumber() const;

  // A dictionary without a usable /Rect has the zero rectangle.
  gfx::Rect bounds() const;
  void setBounds(const gfx::Rect& bounds);

  std::optional<std::string> contents() const;
  void setContents(std::string_view text);
  // The /NM entry.
  std::optional<std::string> name() const;
  void setName(std::string_view name);

  // The Hidden and Print flags of /F.
  bool shouldDisplay() const;
  void setShouldDisplay(bool display);
  bool shouldPrint() const;
  void setShouldPrint(bool print);

  // /C with /CA as alpha; none when /C is missing or empty (clear). For a text box it is the background.
  std::optional<gfx::Rgba> color() const;
  void setColor(const std::optional<gfx::Rgba>& color);
  // /BS /W, else the width of /Border, else 1.
  float borderWidth() const;
  void setBorderWidth(float width);

  // Ink strokes, relative to the origin of bounds().
  std::vector<InkPath> inkPaths() const;
  void setInkPaths(const std::vector<InkPath>& paths);
  void addInkPath(const InkPath& path);

  // Quadrilaterals of text markup, relative to the origin of bounds(); in each, ul and ur are the top edge.
  std::vector<gfx::Quad> quadPoints() const;
  void setQuadPoints(const std::vector<gfx::Quad>& quads);

  // The icon of a text note (/Name): "Comment", "Note"...
  std::optional<std::string> iconName() const;
  void setIconName(std::string_view icon);

  // Text look from the /DA: the font resource name mapped to its PostScript name through /DR (the
  // annotation's, its parents', the form's) and the appearance's resources, or the standard abbreviations.
  std::optional<AnnotationFont> font() const;
  void setFont(const AnnotationFont& font);
  std::optional<gfx::Rgba> fontColor() const;
  void setFontColor(const gfx::Rgba& color);
  // /Q; left when there is none.
  TextAlignment alignment() const;
  void setAlignment(TextAlignment alignment);

  // What the page shows of it, recorded into a display list in the page's PDF user space (the list's bounds
  // are the page's media box): other threads may draw the list while this annotation changes or goes. Empty
  // when it is on no loaded page or MuPDF does not draw its kind (links, pop-ups). Throws mupdf::Error when
  // its appearance cannot be read.
  mupdf::DisplayListRef recordAppearance() const;

  // Any entry of the dictionary; the key may be written with or without its slash ("DA" or "/DA").
  std::optional<ObjectValue> value(std::string_view key) const;
  // Sets the entry, or removes it when `newValue` is empty.
  void setValue(std::string_view key, const std::optional<ObjectValue>& newValue);

 protected:
  Annotation(mupdf::DocumentRef owner, mupdf::PdfObjRef object);

  pdf_document* ownerDocument() const;
  // MuPDF's annotation for this dictionary on the loaded page, nullptr when on no page.
  pdf_annot* liveAnnotation() const;
  // Widgets inherit /DA, /Q and /DR from their parents and the document's form.
  virtual bool inheritsFormDefaults() const { return false; }
  // The parent of a dictionary of this annotation's field chain; call inside guarded code.
  virtual pdf_obj* parentOf(fz_context* ctx, pdf_obj* dict) const { return pdf_dict_get(ctx, dict, PDF_NAME(Parent)); }
  // Writes the appearance again after an edit (kept for later when on no page).
  virtual void refreshAppearance();
  void appearanceChanged();

  // The dictionary, resolved; call inside guarded code.
  pdf_obj* dictionary(fz_context* ctx) const { return pdf_resolve_indirect(ctx, object_.get()); }
  // The /DA text that applies to this annotation.
  std::optional<std::string> defaultAppearanceText() const;
  // An entry of the dictionary or, for widgets, of its nearest parent that has it.
  pdf_obj* inheritedEntry(fz_context* ctx, pdf_obj* key) const;

 private:
  friend class PageAnnotations;
  // The right kind of object for a dictionary on a page.
  static std::shared_ptr<Annotation> forDictionary(mupdf::DocumentRef owner, mupdf::PdfObjRef object);
  void attach(const std::shared_ptr<Page>& page, mupdf::DocumentRef owner, mupdf::PdfObjRef object);
  // Keeps a copy of the dictionary that no longer belongs to any page.
  void detach();
  bool hasAppearance() const;
  bool appearanceStale() const { return appearanceStale_; }

  std::vector<float> numbers(pdf_obj* key) const;
  void translateGeometry(float dx, float dy);
  void writeRect(fz_rect rect);

  mupdf::DocumentRef owner_;  // the MuPDF document the dictionary belongs to; empty for a new annotation
  mupdf::PdfObjRef object_;   // an indirect reference while on a page, else a direct dictionary
  std::weak_ptr<Page> page_;
  bool appearanceStale_ = true;
};

// Is the annotation a form widget? True when its type is "Widget" (with or without a slash).
bool isWidget(const Annotation& annotation);

}  // namespace pdf
