#include "platform/pdf/Reader.h"

#include "platform/core/Log.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/OpenBytes.h"

namespace pdf {

namespace {

// Every content stream of a page, decoded, joined with a newline so tokens never run together.
fz_buffer* loadPageContents(fz_context* ctx, pdf_obj* page) {
  pdf_obj* contents = pdf_dict_get(ctx, page, PDF_NAME(Contents));
  if (!pdf_is_array(ctx, contents)) {
    if (pdf_is_stream(ctx, contents)) return pdf_load_stream(ctx, contents);
    return fz_new_buffer(ctx, 0);
  }
  fz_buffer* joined = fz_new_buffer(ctx, 1024);
  fz_buffer* part = nullptr;
  fz_var(part);
  fz_try(ctx) {
    const int count = pdf_array_len(ctx, contents);
    for (int i = 0; i < count; ++i) {
      pdf_obj* stream = pdf_array_get(ctx, contents, i);
      if (!pdf_is_stream(ctx, stream)) continue;
      part = pdf_load_stream(ctx, stream);
      if (i > 0) fz_append_byte(ctx, joined, '\n');
      fz_append_buffer(ctx, joined, part);
      fz_drop_buffer(ctx, part);
      part = nullptr;
    }
  }
  fz_catch(ctx) {
    fz_drop_buffer(ctx, part);
    fz_drop_buffer(ctx, joined);
    fz_rethrow(ctx);
  }
  return joined;
}

fz_display_list* recordPageContents(fz_context* ctx, pdf_document* doc, int index) {
  pdf_page* page = pdf_load_page(ctx, doc, index);
  fz_display_list* list = nullptr;
  fz_device* device = nullptr;
  fz_var(list);
  fz_var(device);
  fz_try(ctx) {
    fz_rect mediabox;
    fz_matrix userToPage;
    pdf_page_transform(ctx, page, &mediabox, &userToPage);
    // MuPDF runs contents in page space; undo that so the list is in user space.
    const fz_matrix pageToUser = fz_invert_matrix(userToPage);
    list = fz_new_display_list(ctx, fz_transform_rect(fz_bound_page(ctx, &page->super), pageToUser));
    device = fz_new_list_device(ctx, list);
    pdf_run_page_contents(ctx, page, device, pageToUser, nullptr);
    fz_close_device(ctx, device);
  }
  fz_always(ctx) {
    fz_drop_device(ctx, device);
    fz_drop_page(ctx, &page->super);
  }
  fz_catch(ctx) {
    fz_drop_display_list(ctx, list);
    fz_rethrow(ctx);
  }
  return list;
}

}  // namespace

Reader::Reader(mupdf::BufferRef bytes, pdf_document* doc, bool locked)
    : bytes_(std::move(bytes)), pdf_(doc), locked_(locked) {}

Reader::~Reader() {
  std::lock_guard lock(mutex_);
  fz_drop_document(mupdf::context(), &pdf_->super);
}

std::shared_ptr<Reader> Reader::open(core::ByteView bytes) {
  try {
    OpenedPdf opened = openPdfBytes(bytes);
    pdf_document* doc = opened.document;
    auto owner = mupdf::DocumentRef::adopt(&doc->super);  // until the reader takes it
    // MuPDF tried the empty password while opening, the only one a reader uses; asking again would
    // recompute the key on every call.
    const bool locked = mupdf::guarded([&](fz_context* ctx) { return pdf_needs_password(ctx, doc) != 0; });
    owner.release();
    return std::shared_ptr<Reader>(new Reader(std::move(opened.bytes), doc, locked));
  } catch (const mupdf::Error& error) {
    qCInfo(lcDocument, "reader cannot open the bytes: %s", error.what());
    return nullptr;
  }
}

core::ByteView Reader::bytes() const { return {bytes_.get()->data, bytes_.get()->len}; }

bool Reader::isEncrypted() const { return withDocument([](fz_context*, pdf_document* doc) { return doc->crypt != nullptr; }); }

bool Reader::isLocked() const { return locked_; }

bool Reader::unlockWithEmptyPassword() { return !locked_; }

int Reader::pageCount() const {
  if (isLocked()) return 0;
  try {
    return withDocument([](fz_context* ctx, pdf_document* doc) { return pdf_count_pages(ctx, doc); });
  } catch (const mupdf::Error&) {
    return 0;
  }
}

std::optional<fz_rect> Reader::pageBox(int index, Box box) const {
  if (index < 0 || index >= pageCount()) return std::nullopt;
  try {
    return withDocument(
        [&](fz_context* ctx, pdf_document* doc) { return mupdf::readPageBox(ctx, pdf_lookup_page_obj(ctx, doc, index), box); });
  } catch (const mupdf::Error&) {
    return std::nullopt;
  }
}

std::optional<int> Reader::pageRotation(int index) const {
  if (index < 0 || index >= pageCount()) return std::nullopt;
  try {
    return withDocument(
        [&](fz_context* ctx, pdf_document* doc) { return mupdf::readPageRotation(ctx, pdf_lookup_page_obj(ctx, doc, index)); });
  } catch (const mupdf::Error&) {
    return std::nullopt;
  }
}

std::optional<core::Bytes> Reader::pageContents(int index) const {
  if (index < 0 || index >= pageCount()) return std::nullopt;
  try {
    std::lock_guard lock(mutex_);
    auto buffer = mupdf::BufferRef::adopt(guardedRead([&](fz_context* ctx, pdf_document* doc) {
      return loadPageContents(ctx, pdf_lookup_page_obj(ctx, doc, index));
    }));
    return core::Bytes(buffer.get()->data, buffer.get()->data + buffer.get()->len);
  } catch (const mupdf::Error& error) {
    qCInfo(lcDocument, "cannot read the contents of page %d: %s", index, error.what());
    return std::nullopt;
  }
}

mupdf::DisplayListRef Reader::recordContents(int index) const {
  if (index < 0 || index >= pageCount()) return {};
  try {
    std::lock_guard lock(mutex_);
    return mupdf::DisplayListRef::adopt(
        guardedRead([&](fz_context* ctx, pdf_document* doc) { return recordPageContents(ctx, doc, index); }));
  } catch (const mupdf::Error& error) {
    qCInfo(lcDocument, "cannot record page %d: %s", index, error.what());
    return {};
  }
}

}  // namespace pdf
