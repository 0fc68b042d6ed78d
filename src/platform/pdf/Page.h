#pragma once
// One page of the live document, tied to the page's dictionary object in the file (not to its index): it
// keeps its identity and its loaded MuPDF page when pages are moved, removed or inserted around it.
//
// Threading: main thread only, like its Document; stableID() and existingStableID() may be called from any
// thread.
//
// Geometry: boxes are in PDF user space (y up, as written). MuPDF's page space is y down from the top left of
// the crop box with /Rotate applied; userToPage() converts (pdf_page_transform).
//
// Annotations: livePage() is the MuPDF page that owns them; enumerate with pdf_first_annot / pdf_next_annot
// (widgets: pdf_first_widget / pdf_next_widget) on the main thread. annotations() lists them as lasting
// pdf::Annotation objects, together with the program's own overlays.

#include <memory>
#include <optional>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include "platform/core/Uuid.h"
#include "platform/gfx/Affine.h"
#include "platform/gfx/Rect.h"
#include "platform/mupdf/Handles.h"
#include "platform/pdf/PageAnnotations.h"
#include "platform/pdf/PageBoxes.h"
#include "platform/pdf/PageText.h"
#include "platform/pdf/StableIdentity.h"

namespace pdf {

class Document;

class Page : public std::enable_shared_from_this<Page> {
 public:
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;
  ~Page();

  // The document the page is in, nullptr once removed from it (or once the document is gone).
  Document* document() const { return document_; }
  // Current index in the document, -1 when not in one.
  int index() const;

  // The page dictionary (owned by the MuPDF document, which this page keeps alive).
  pdf_obj* object() const;
  // An indirect reference to the page dictionary: what another object stores to point at the page. Storing
  // the dictionary itself would make it a direct part of that object, so that later edits of the page are
  // recorded against the wrong object.
  pdf_obj* reference() const { return object_.get(); }
  int objectNumber() const;
  // MuPDF's loaded page, loaded on first use and kept; nullptr once the page left its document and was
  // never loaded. Its own `number` field is kept in step with the page tree.
  pdf_page* livePage();
  fz_page* liveFzPage() { return livePage() ? &livePage()->super : nullptr; }

  // Identity of this page object: made on first request (atomically), kept while the object lives.
  core::Uuid stableID() const { return identity_.get(); }
  std::optional<core::Uuid> existingStableID() const { return identity_.existing(); }

  gfx::Rect bounds(Box box) const;
  int rotation() const;               // 0, 90, 180 or 270
  void setRotation(int degrees);      // any multiple of 90, normalised; other values are ignored
  // Maps PDF user space to MuPDF page space (and back).
  gfx::Affine userToPage() const;
  gfx::Affine pageToUser() const;

  // The annotations of the page and the program's own overlays (PageAnnotations.h).
  PageAnnotations& annotations() { return annotations_; }
  // Whether the page's /Annots lists a form widget, read from the dictionary without loading the page: work
  // over the widgets of a document passes over the pages without any.
  bool listsWidgets() const;
  // The text that selection, copying and search see: the page's own (ownText) unless replaced.
  std::shared_ptr<const PageText> text() { return replacedText_ ? replacedText_ : ownText(); }
  // The text of the page's contents, read on first use and kept (PageText.h).
  std::shared_ptr<const PageText> ownText() {
    if (!text_) text_ = PageText::extract(*this);
    return text_;
  }
  // Shows `text` in place of the page's own (words recognised on a scan); null gives the page's own back.
  void replaceText(std::shared_ptr<const PageText> text) { replacedText_ = std::move(text); }
  bool hasReplacedText() const { return replacedText_ != nullptr; }

 private:
  friend class Document;
  Page(Document* document, pdf_document* owner, int objectNumber);

  Document* document_;
  mupdf::DocumentRef owner_;  // the MuPDF document the page object lives in
  mupdf::PdfObjRef object_;   // an indirect reference, so a replaced object is still found
  mupdf::PageRef loaded_;
  StableIdentity identity_;
  PageAnnotations annotations_{*this};
  std::shared_ptr<const PageText> text_;
  std::shared_ptr<const PageText> replacedText_;
};

}  // namespace pdf
