/*
 * Reads and edits one page through an indirect reference to its dictionary, resolved again on each
 * access. The loaded MuPDF page is a separate object: livePage() needs the current index to load
 * it, so that works only while the page is in a document, and the result then stays in loaded_.
 * Boxes, rotation, transforms and the widget check need the dictionary alone.
 */
#include "platform/pdf/Page.h"

#include "platform/gfx/FzGeometry.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/Document.h"

namespace pdf {

Page::Page(Document* document, pdf_document* owner, int objectNumber)
    : document_(document), owner_(mupdf::DocumentRef::retain(&owner->super)) {
  object_ = mupdf::PdfObjRef::adopt(
      mupdf::guarded([&](fz_context* ctx) { return pdf_new_indirect(ctx, owner, objectNumber, 0); }));
}

// Members go in reverse order: the loaded page and the reference before the document they belong to.
Page::~Page() = default;

pdf_obj* Page::object() const {
  pdf_obj* ref = object_.get();
  return mupdf::guarded([&](fz_context* ctx) { return pdf_resolve_indirect(ctx, ref); });
}

int Page::objectNumber() const {
  pdf_obj* ref = object_.get();
  return mupdf::guarded([&](fz_context* ctx) { return pdf_to_num(ctx, ref); });
}

int Page::index() const { return document_ ? document_->indexOf(*this) : -1; }

pdf_page* Page::livePage() {
  if (!loaded_ && document_) {
    const int at = index();
    if (at < 0) return nullptr;
    loaded_ = mupdf::PageRef::adopt(&document_->pageIndex().loadPage(document_->pdfDocument(), at)->super);
  }
  // The cast holds because a pdf_page starts with its fz_page; an empty loaded_ comes out as
  // nullptr.
  return reinterpret_cast<pdf_page*>(loaded_.get());
}

bool Page::listsWidgets() const {
  pdf_obj* page = object();
  return mupdf::guarded([&](fz_context* ctx) {
    pdf_obj* annotations = pdf_dict_get(ctx, page, PDF_NAME(Annots));
    // A missing /Annots has length 0, so such a page simply lists no widgets.
    for (int i = 0, count = pdf_array_len(ctx, annotations); i < count; ++i) {
      if (pdf_name_eq(ctx, pdf_dict_get(ctx, pdf_array_get(ctx, annotations, i), PDF_NAME(Subtype)), PDF_NAME(Widget)))
        return true;
    }
    return false;
  });
}

gfx::Rect Page::bounds(Box box) const {
  pdf_obj* page = object();
  return gfx::fromFz(mupdf::guarded([&](fz_context* ctx) { return mupdf::readPageBox(ctx, page, box); }));
}

int Page::rotation() const {
  pdf_obj* page = object();
  return mupdf::guarded([&](fz_context* ctx) { return mupdf::readPageRotation(ctx, page); });
}

void Page::setRotation(int degrees) {
  if (degrees % 90 != 0) return;
  // The remainder of a negative angle is negative in C++, hence the added turn: -90 gives -90 +
  // 360 = 270, and 450 gives 90 + 360 = 450, then 90.
  const int normalised = ((degrees % 360) + 360) % 360;
  pdf_obj* page = object();
  mupdf::guarded([&](fz_context* ctx) { pdf_dict_put_int(ctx, page, PDF_NAME(Rotate), normalised); });
}

namespace {

// MuPDF hands back the box along with the matrix; only the matrix is wanted here.
fz_matrix userToPageSpace(pdf_obj* page) {
  return mupdf::guarded([&](fz_context* ctx) {
    fz_rect mediabox;
    fz_matrix ctm;
    pdf_page_obj_transform(ctx, page, &mediabox, &ctm);
    return ctm;
  });
}

}  // namespace

gfx::Affine Page::userToPage() const { return gfx::fromFz(userToPageSpace(object())); }

// Inverted in MuPDF's single precision, as MuPDF itself undoes the page transform.
gfx::Affine Page::pageToUser() const { return gfx::fromFz(fz_invert_matrix(userToPageSpace(object()))); }

}  // namespace pdf
