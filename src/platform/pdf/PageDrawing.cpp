/*
 * Replays a page through MuPDF into a drawing context. Both drawPage overloads fill one small
 * record with the page, its display box and the matrix back to user space, then hand it to a
 * shared routine; they differ in where the page comes from. MuPDF's page space is undone before
 * the context's own matrix applies, so contents, annotations and overlays line up.
 */
#include "platform/pdf/PageDrawing.h"

#include <mutex>
#include <vector>

#include "platform/gfx/FzGeometry.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/Reader.h"

namespace pdf {

namespace {

// Borrows the page: the caller keeps it alive until drawing ends.
struct LoadedPage {
  pdf_page* page = nullptr;
  fz_rect displayBox = fz_empty_rect;  // user space
  fz_matrix pageToUser = fz_identity;
};

// The page's annotations and widgets in /Annots order (MuPDF keeps the two kinds in separate lists).
std::vector<pdf_annot*> annotationsInPageOrder(pdf_page* page) {
  fz_context* ctx = mupdf::context();
  std::vector<std::pair<pdf_obj*, pdf_annot*>> loaded;
  for (pdf_annot* a = pdf_first_annot(ctx, page); a; a = pdf_next_annot(ctx, a))
    loaded.emplace_back(pdf_annot_obj(ctx, a), a);
  for (pdf_annot* w = pdf_first_widget(ctx, page); w; w = pdf_next_widget(ctx, w))
    loaded.emplace_back(pdf_annot_obj(ctx, w), w);

  pdf_obj* annots = mupdf::guarded([&](fz_context* c) { return pdf_dict_get(c, page->obj, PDF_NAME(Annots)); });
  const int count = mupdf::guarded([&](fz_context* c) { return pdf_array_len(c, annots); });
  // The array entry and the annotation's object may be two handles on one indirect object, so
  // object numbers are compared; a direct dictionary matches by pointer alone.
  auto sameObject = [ctx](pdf_obj* a, pdf_obj* b) {
    return a == b || (pdf_is_indirect(ctx, a) && pdf_is_indirect(ctx, b) && pdf_to_num(ctx, a) == pdf_to_num(ctx, b));
  };
  std::vector<pdf_annot*> ordered;
  ordered.reserve(loaded.size());
  for (int i = 0; i < count; ++i) {
    pdf_obj* entry = mupdf::guarded([&](fz_context* c) { return pdf_array_get(c, annots, i); });
    for (auto& [obj, annot] : loaded) {
      if (annot && sameObject(obj, entry)) {
        ordered.push_back(annot);
        // Marks the annotation as placed, so an entry listed twice draws once and the final loop
        // finds what is left.
        annot = nullptr;
        break;
      }
    }
  }
  // Anything MuPDF loaded that /Annots does not list goes last.
  for (const auto& [obj, annot] : loaded)
    if (annot) ordered.push_back(annot);
  return ordered;
}

void drawLoadedPage(gfx::Context& context, const LoadedPage& loaded, const PageDrawOptions& options) {
  pdf_page* page = loaded.page;
  const fz_matrix pageToUser = loaded.pageToUser;
  if (options.drawContents) {
    const fz_rect box = loaded.displayBox;
    context.drawWithDevice([&](fz_context* ctx, fz_device* dev, fz_matrix userToDevice) {
      // MuPDF draws a page's contents unclipped: clip to the display box here.
      fz_path* clip = fz_new_path(ctx);
      fz_try(ctx) {
        fz_rectto(ctx, clip, box.x0, box.y0, box.x1, box.y1);
        // The box is already in user space, so pageToUser is left out here.
        fz_clip_path(ctx, dev, clip, 0, userToDevice, fz_infinite_rect);
      }
      fz_always(ctx) fz_drop_path(ctx, clip);
      fz_catch(ctx) fz_rethrow(ctx);
      // Kept apart from the clip's try: the pop must run even when the contents throw, but not
      // when setting the clip failed.
      fz_try(ctx) pdf_run_page_contents(ctx, page, dev, fz_concat(pageToUser, userToDevice), nullptr);
      fz_always(ctx) fz_pop_clip(ctx, dev);
      fz_catch(ctx) fz_rethrow(ctx);
    });
  }
  if (options.displaysAnnotations) {
    for (pdf_annot* annot : annotationsInPageOrder(page)) {
      if (options.skipAnnotation && options.skipAnnotation(annot)) continue;
      context.drawWithDevice([&](fz_context* ctx, fz_device* dev, fz_matrix userToDevice) {
        pdf_run_annot(ctx, annot, dev, fz_concat(pageToUser, userToDevice), nullptr);
      });
    }
  }
  if (options.drawOverlays) options.drawOverlays(context);
}

}  // namespace

void drawPage(gfx::Context& context, Page& page, const PageDrawOptions& options) {
  LoadedPage loaded;
  loaded.page = page.livePage();
  // Without a live page nothing is drawn, overlays included.
  if (!loaded.page) return;
  loaded.displayBox = gfx::toFz(page.bounds(options.displayBox));
  loaded.pageToUser = gfx::toFz(page.pageToUser());
  drawLoadedPage(context, loaded, options);
}

void drawPage(gfx::Context& context, const Reader& reader, int pageIndex, const PageDrawOptions& options) {
  // Taken before the page is loaded, so the page reference is dropped while the lock is still
  // held; the option callbacks run under it too.
  std::lock_guard lock(reader.lock());
  pdf_document* doc = reader.pdfDocumentUnlocked();
  if (pageIndex < 0 || pageIndex >= reader.pageIndex().count()) return;
  mupdf::PageRef page = mupdf::PageRef::adopt(&reader.pageIndex().loadPage(doc, pageIndex)->super);
  LoadedPage loaded;
  loaded.page = reinterpret_cast<pdf_page*>(page.get());
  const Box box = options.displayBox;
  struct Geometry {
    fz_rect box;
    fz_matrix userToPage;
  };
  const Geometry geometry = mupdf::guarded([&](fz_context* ctx) {
    Geometry g;
    fz_rect mediaBox;
    g.box = mupdf::readPageBox(ctx, loaded.page->obj, box);
    pdf_page_transform(ctx, loaded.page, &mediaBox, &g.userToPage);
    return g;
  });
  loaded.displayBox = geometry.box;
  // pdf_page_transform gives user space to page space; drawing needs the way back.
  loaded.pageToUser = fz_invert_matrix(geometry.userToPage);
  drawLoadedPage(context, loaded, options);
}

gfx::Affine displayTransform(const gfx::Rect& box, int rotation) {
  const double w = box.maxX() - box.minX(), h = box.maxY() - box.minY();
  const gfx::Affine toOrigin = gfx::Affine::translation(-box.minX(), -box.minY());
  // Brings negative and large angles into 0 to 359: -90 becomes 270 and 450 becomes 90. An angle
  // that is no quarter turn counts as 0.
  switch (((rotation % 360) + 360) % 360) {
    // For a 600 by 800 box at the origin, (x, y) goes to (y, 600 - x): the lower-left corner lands
    // at the upper left of an 800 by 600 target.
    case 90: return toOrigin.concatenating({0, -1, 1, 0, 0, w});
    case 180: return toOrigin.concatenating({-1, 0, 0, -1, w, h});
    case 270: return toOrigin.concatenating({0, 1, -1, 0, h, 0});
    default: return toOrigin;
  }
}

}  // namespace pdf
