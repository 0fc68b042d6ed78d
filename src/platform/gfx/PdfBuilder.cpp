/*
 * Builds a new PDF in memory, one open page at a time. Starting a page collects its boxes and
 * resources, writes the drawing operators for any copied source content into the content buffer,
 * then stacks a relay device on a PDF writer device that appends to the same buffer. Ending the
 * page finishes the context first, and only then turns resources and buffer into a page object.
 * Graft maps, document information and glyph usage are shared by all pages; finish() uses the last
 * two to cut fonts and fill the Info dictionary before writing the bytes, and it can run only
 * once.
 */
#include "platform/gfx/PdfBuilder.h"

#include <stdexcept>
#include <utility>

#include "platform/core/Numbers.h"
#include "platform/gfx/ContextImpl.h"
#include "platform/gfx/FontSubsetter.h"
#include "platform/gfx/GfxLog.h"
#include "platform/gfx/GlyphUsage.h"
#include "platform/gfx/RelayDevice.h"
#include "platform/mupdf/DocumentBytes.h"
#include "platform/mupdf/Guard.h"
#include "platform/mupdf/PageBoxes.h"
#include "platform/mupdf/PageRun.h"

namespace gfx {

namespace {

// Names of the copied page and annotation forms in the new page's resources; the PDF writer's own names
// (F0, Img12, Alp0, Fm0, ...) never start like this.
constexpr const char* kPageFormName = "RavSrcPage";
constexpr const char* kAnnotFormPrefix = "RavSrcAnnot";

// One per source document. The map remembers which objects were already copied, so a font or image
// used by several pages of one source is copied once.
struct SourceLink {
  mupdf::DocumentRef keep;  // so the document's address cannot be reused by another while mapped
  mupdf::PdfGraftMapRef map;
};

// Where an annotation's normal appearance lands: the form and the matrix that maps it onto /Rect.
struct AppearancePlacement {
  pdf_obj* form = nullptr;  // borrowed from the source document; nullptr when there is nothing to draw
  fz_matrix toRect = fz_identity;
};

// Call inside guarded.
AppearancePlacement placeAppearance(fz_context* ctx, pdf_obj* annot) {
  AppearancePlacement placement;
  pdf_obj* normal = pdf_dict_getp(ctx, annot, "AP/N");
  // The normal appearance is either one stream or a dictionary of streams by state, as for a
  // checkbox, where AS names the current one. A stream also counts as a dictionary here, hence the
  // second test.
  if (pdf_is_dict(ctx, normal) && !pdf_is_stream(ctx, normal))
    normal = pdf_dict_get(ctx, normal, pdf_dict_get(ctx, annot, PDF_NAME(AS)));
  if (!pdf_is_stream(ctx, normal)) return placement;
  const fz_rect rect = pdf_dict_get_rect(ctx, annot, PDF_NAME(Rect));
  const fz_rect box =
      fz_transform_rect(pdf_dict_get_rect(ctx, normal, PDF_NAME(BBox)), pdf_dict_get_matrix(ctx, normal, PDF_NAME(Matrix)));
  const float boxW = box.x1 - box.x0, boxH = box.y1 - box.y0;
  // Written as !(x > 0) so that a NaN size is rejected together with zero, before the divisions
  // below.
  if (!(boxW > 0) || !(boxH > 0) || fz_is_empty_rect(rect)) return placement;
  // The appearance's own /Matrix is applied by Do; this maps its transformed box onto the annotation rectangle.
  const float sx = (rect.x1 - rect.x0) / boxW, sy = (rect.y1 - rect.y0) / boxH;
  placement.form = normal;
  // Scale, then shift so that the box's lower corner lands on the rectangle's. With a box from x 5
  // to 25 and a rectangle from 100 to 140, sx is 2 and the shift is 100 - 5 * 2 = 90, so 5 maps to
  // 100 and 25 to 140.
  placement.toRect = {sx, 0, 0, sy, rect.x0 - box.x0 * sx, rect.y0 - box.y0 * sy};
  return placement;
}

// The page's joined content streams as the stream of a form XObject with the page's resources and group.
// Call inside guarded.
pdf_obj* copyPageAsForm(fz_context* ctx, pdf_document* dst, pdf_graft_map* map, pdf_obj* page, fz_buffer* contents,
                        fz_rect mediaBox) {
  pdf_obj* form = nullptr;
  pdf_obj* ref = nullptr;
  // fz_try is built on setjmp: without fz_var, a local changed inside the block may have a stale
  // value once an error jumps out.
  fz_var(form);
  fz_var(ref);
  fz_try(ctx) {
    form = pdf_new_dict(ctx, dst, 5);
    pdf_dict_put(ctx, form, PDF_NAME(Type), PDF_NAME(XObject));
    pdf_dict_put(ctx, form, PDF_NAME(Subtype), PDF_NAME(Form));
    pdf_dict_put_rect(ctx, form, PDF_NAME(BBox), mediaBox);
    // Resources may be stated on a parent node of the page tree, so the lookup climbs; Group below
    // is read from the page itself.
    if (pdf_obj* resources = pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources)))
      pdf_dict_put_drop(ctx, form, PDF_NAME(Resources), pdf_graft_mapped_object(ctx, map, resources));
    if (pdf_obj* group = pdf_dict_get(ctx, page, PDF_NAME(Group)))
      pdf_dict_put_drop(ctx, form, PDF_NAME(Group), pdf_graft_mapped_object(ctx, map, group));
    // The final 0 says the buffer holds uncompressed data. The returned reference belongs to the
    // caller, while the dictionary is dropped below on success and failure alike.
    ref = pdf_add_stream(ctx, dst, contents, form, 0);
  }
  fz_always(ctx) pdf_drop_obj(ctx, form);
  fz_catch(ctx) fz_rethrow(ctx);
  return ref;
}

// Each number is followed by a space, the last one too, so the caller can append "cm" directly: a
// shift by (90, 20) gives "1 0 0 1 90 20 ".
std::string matrixOperands(const fz_matrix& m) {
  std::string s;
  for (float v : {m.a, m.b, m.c, m.d, m.e, m.f}) s += core::formatNumber(v, 6) + " ";
  return s;
}

}  // namespace

struct PdfBuilder::Impl {
  struct OpenPage {
    fz_rect mediaBox = mupdf::kUsLetter;
    fz_rect cropBox = mupdf::kUsLetter;
    int rotation = 0;
    // Bleed, trim and art boxes where the source page states them (absent ones default to the crop box).
    std::vector<std::pair<pdf_obj*, fz_rect>> otherBoxes;
    mupdf::PdfObjRef group;      // in the new document
    mupdf::PdfObjRef resources;  // in the new document
    mupdf::BufferRef contents;
    // Declared last, so it is destroyed before the resources and contents that its device writes
    // into.
    std::optional<Context> context;
  };

  mupdf::DocumentRef document;
  // Borrowed from `document`, which owns it.
  pdf_document* pdf = nullptr;
  std::map<pdf_document*, SourceLink> sources;
  std::map<std::string, std::string> info;
  // The relay device of every page gets a pointer to this one record, so it gathers glyphs across
  // the whole document until finish() reads it.
  GlyphUsage glyphUsage;
  std::optional<OpenPage> page;
  int pages = 0;
  bool finished = false;

  pdf_graft_map* mapFor(pdf_document* source);
  Context& openPage(OpenPage page, const std::string& prefix);
  void closePage();
};

// The link enters `sources` only once its map exists; if creating the map throws, the retained
// document is released and a later call starts afresh.
pdf_graft_map* PdfBuilder::Impl::mapFor(pdf_document* source) {
  auto it = sources.find(source);
  if (it == sources.end()) {
    SourceLink link;
    link.keep = mupdf::DocumentRef::retain(&source->super);
    pdf_document* dst = pdf;
    link.map = mupdf::PdfGraftMapRef::adopt(mupdf::guarded([&](fz_context* ctx) { return pdf_new_graft_map(ctx, dst); }));
    it = sources.emplace(source, std::move(link)).first;
  }
  return it->second.map.get();
}

Context& PdfBuilder::Impl::openPage(OpenPage open, const std::string& prefix) {
  pdf_document* dst = pdf;
  if (!open.resources)
    open.resources = mupdf::PdfObjRef::adopt(mupdf::guarded([&](fz_context* ctx) { return pdf_new_dict(ctx, dst, 4); }));
  // The prefix goes in before the writer device exists, so copied content is painted first and
  // everything drawn through the context lands on top.
  open.contents = mupdf::BufferRef::adopt(mupdf::guarded([&](fz_context* ctx) {
    fz_buffer* buf = fz_new_buffer(ctx, 1024 + prefix.size());
    fz_try(ctx) fz_append_data(ctx, buf, prefix.data(), prefix.size());
    fz_catch(ctx) {
      fz_drop_buffer(ctx, buf);
      fz_rethrow(ctx);
    }
    return buf;
  }));

  // The writer's device space is the page's PDF user space itself, so its top transform is the identity.
  pdf_obj* resources = open.resources.get();
  fz_buffer* contents = open.contents.get();
  mupdf::DeviceRef writer = mupdf::DeviceRef::adopt(mupdf::guarded(
      [&](fz_context* ctx) { return pdf_new_pdf_device(ctx, dst, fz_identity, resources, contents); }));
  RelayOptions options;
  options.text = RelayOptions::Text::outlineUnwritable;
  options.glyphUsage = &glyphUsage;
  auto impl = std::make_unique<Context::Impl>();
  impl->device = mupdf::DeviceRef::adopt(
      mupdf::guarded([&](fz_context* ctx) { return newRelayDevice(ctx, writer.get(), options); }));
  // Everything that can fail in MuPDF has run by now, so an error above leaves no page open. The
  // returned reference points into `page` and dies with it in closePage().
  page = std::move(open);
  page->context.emplace(Context(std::move(impl)));
  return *page->context;
}

void PdfBuilder::Impl::closePage() {
  // The page is taken out of the builder first: if a step below throws, no half-closed page
  // remains to be ended again. The reset is needed because moving from an optional's value leaves
  // it engaged.
  OpenPage open = std::move(*page);
  page.reset();
  // Finishing completes the output to the contents and resources, which pdf_add_page then reads;
  // the order must not be swapped.
  open.context->finish();
  open.context.reset();
  pdf_document* dst = pdf;
  mupdf::guarded([&](fz_context* ctx) {
    pdf_obj* object = pdf_add_page(ctx, dst, open.mediaBox, open.rotation, open.resources.get(), open.contents.get());
    fz_try(ctx) {
      pdf_dict_put_rect(ctx, object, PDF_NAME(CropBox), open.cropBox);
      for (const auto& [key, box] : open.otherBoxes) pdf_dict_put_rect(ctx, object, key, box);
      if (open.group) pdf_dict_put(ctx, object, PDF_NAME(Group), open.group.get());
      // An index of -1 appends after the last page. The page tree takes its own reference, so ours
      // is dropped either way.
      pdf_insert_page(ctx, dst, -1, object);
    }
    fz_always(ctx) pdf_drop_obj(ctx, object);
    fz_catch(ctx) fz_rethrow(ctx);
  });
  ++pages;
}

PdfBuilder::PdfBuilder() : impl_(std::make_unique<Impl>()) {
  impl_->pdf = mupdf::guarded([](fz_context* ctx) { return pdf_create_document(ctx); });
  impl_->document = mupdf::DocumentRef::adopt(&impl_->pdf->super);
  impl_->info["Producer"] = kProductName;
  impl_->info["Creator"] = kProductName;
}

// A page still open is discarded, not added to the document.
PdfBuilder::~PdfBuilder() {
  // An open page's context must go before the document it writes into.
  if (impl_->page) impl_->page->context.reset();
  impl_->page.reset();
  impl_->sources.clear();
}

// Values are only collected here and written by finish(), so the last value set for a key wins,
// also over the defaults from the constructor.
void PdfBuilder::setInfo(const std::string& key, const std::string& value) {
  if (key.empty()) throw std::invalid_argument("empty information key");
  impl_->info[key] = value;
}

Context& PdfBuilder::beginPage(const SourcePage& source) {
  if (impl_->finished) throw std::logic_error("the PDF is already finished");
  if (!source.document || !source.page) throw std::invalid_argument("no source page");
  if (impl_->page) endPage();
  Impl& d = *impl_;
  pdf_graft_map* map = d.mapFor(source.document);
  pdf_document* dst = d.pdf;
  pdf_obj* pageObject = source.page;

  Impl::OpenPage open;
  struct Geometry {
    fz_rect media, crop;
    int rotation;
  };
  const Geometry geometry = mupdf::guarded([&](fz_context* ctx) {
    return Geometry{mupdf::readPageBox(ctx, pageObject, mupdf::PageBox::media), mupdf::readPageBox(ctx, pageObject, mupdf::PageBox::crop),
                    mupdf::readPageRotation(ctx, pageObject)};
  });
  open.mediaBox = geometry.media;
  open.cropBox = geometry.crop;
  open.rotation = geometry.rotation;
  const std::pair<pdf_obj*, mupdf::PageBox> statedBoxes[] = {
      {PDF_NAME(BleedBox), mupdf::PageBox::bleed}, {PDF_NAME(TrimBox), mupdf::PageBox::trim}, {PDF_NAME(ArtBox), mupdf::PageBox::art}};
  // Named copies, not structured bindings: clang, which builds the fuzz targets, does not capture bindings.
  for (const auto& statedBox : statedBoxes) {
    pdf_obj* const key = statedBox.first;
    const mupdf::PageBox box = statedBox.second;
    // Looked up on the page dictionary alone: an absent box stays absent in the new page instead
    // of being written with its default value.
    const bool stated = mupdf::guarded([&](fz_context* ctx) { return pdf_is_array(ctx, pdf_dict_get(ctx, pageObject, key)); });
    if (stated)
      open.otherBoxes.emplace_back(
          key, mupdf::guarded([&](fz_context* ctx) { return mupdf::readPageBox(ctx, pageObject, box); }));
  }
  // The group is set on the new page as well as on the form made below. Without one, the reference
  // stays empty and closePage() writes no Group.
  open.group = mupdf::PdfObjRef::adopt(mupdf::guarded([&](fz_context* ctx) -> pdf_obj* {
    pdf_obj* group = pdf_dict_get(ctx, pageObject, PDF_NAME(Group));
    return group ? pdf_graft_mapped_object(ctx, map, group) : nullptr;
  }));
  const mupdf::BufferRef contents = mupdf::loadPageContents(pageObject);
  mupdf::PdfObjRef pageForm = mupdf::PdfObjRef::adopt(mupdf::guarded(
      [&](fz_context* ctx) { return copyPageAsForm(ctx, dst, map, pageObject, contents.get(), geometry.media); }));

  // Made here and not left to openPage(), because the forms must be registered before the page is
  // opened.
  open.resources = mupdf::PdfObjRef::adopt(mupdf::guarded([&](fz_context* ctx) { return pdf_new_dict(ctx, dst, 4); }));
  pdf_obj* resources = open.resources.get();
  auto addForm = [&](const std::string& name, pdf_obj* form) {
    mupdf::guarded([&](fz_context* ctx) {
      pdf_obj* xobjects = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
      if (!xobjects) xobjects = pdf_dict_put_dict(ctx, resources, PDF_NAME(XObject), 4);
      pdf_dict_puts(ctx, xobjects, name.c_str(), form);
    });
  };
  addForm(kPageFormName, pageForm.get());
  std::string prefix = std::string("q /") + kPageFormName + " Do Q\n";

  // Counts only annotations that are drawn, so names stay consecutive: if the second of three has
  // no appearance, the others become 0 and 1.
  int drawn = 0;
  for (pdf_obj* annot : source.annotations) {
    const AppearancePlacement placement = mupdf::guarded([&](fz_context* ctx) { return placeAppearance(ctx, annot); });
    if (!placement.form) continue;
    mupdf::PdfObjRef form = mupdf::PdfObjRef::adopt(
        mupdf::guarded([&](fz_context* ctx) { return pdf_graft_mapped_object(ctx, map, placement.form); }));
    const std::string name = kAnnotFormPrefix + std::to_string(drawn++);
    addForm(name, form.get());
    // q and Q confine the matrix to this one form; otherwise it would also move later annotations
    // and the caller's drawing.
    prefix += "q " + matrixOperands(placement.toRect) + "cm /" + name + " Do Q\n";
  }
  return d.openPage(std::move(open), prefix);
}

Context& PdfBuilder::beginPage(const Rect& mediaBox, int rotation) {
  if (impl_->finished) throw std::logic_error("the PDF is already finished");
  if (impl_->page) endPage();
  Impl::OpenPage open;
  open.mediaBox = open.cropBox = toFz(mediaBox);
  // Brings any angle into 0 to 359 and rounds down to a quarter turn: -90 becomes 270, 450 becomes
  // 90 and 100 becomes 90. The added 360 is needed since % keeps the sign of a negative angle.
  open.rotation = ((rotation % 360) + 360) % 360 / 90 * 90;
  return impl_->openPage(std::move(open), std::string());
}

void PdfBuilder::endPage() {
  if (!impl_->page) return;
  impl_->closePage();
}

int PdfBuilder::pageCount() const { return impl_->pages; }

std::vector<std::uint8_t> PdfBuilder::finish() {
  if (impl_->finished) throw std::logic_error("the PDF is already finished");
  endPage();
  // Set before the steps that can throw, so a failed finish() cannot be repeated on a partly
  // processed document.
  impl_->finished = true;
  Impl& d = *impl_;
  pdf_document* dst = d.pdf;
  // Must wait until the last page is closed, when the glyph record is complete, and must precede
  // writing, which discards the replaced font data.
  subsetEmbeddedFonts(dst, d.glyphUsage);

  for (const auto& entry : d.info) {
    const std::string& key = entry.first;
    const std::string& value = entry.second;
    mupdf::guarded([&](fz_context* ctx) {
      pdf_obj* trailer = pdf_trailer(ctx, dst);
      pdf_obj* info = pdf_dict_get(ctx, trailer, PDF_NAME(Info));
      if (!info) {
        info = pdf_add_new_dict(ctx, dst, 8);
        // Hands our reference to the trailer; `info` stays usable because the trailer keeps it
        // alive. Later entries find this dictionary and add to it.
        pdf_dict_put_drop(ctx, trailer, PDF_NAME(Info), info);
      }
      pdf_obj* name = pdf_new_name(ctx, key.c_str());
      fz_try(ctx) pdf_dict_put_text_string(ctx, info, name, value.c_str());
      fz_always(ctx) pdf_drop_obj(ctx, name);
      fz_catch(ctx) fz_rethrow(ctx);
    });
  }

  pdf_write_options options = pdf_default_write_options;
  options.do_compress = 1;
  options.do_compress_images = 1;
  options.do_compress_fonts = 1;
  options.do_garbage = 2;  // drop what the font cutting replaced, and number the rest densely
  return mupdf::writeDocumentBytes(dst, options);
}

}  // namespace gfx
