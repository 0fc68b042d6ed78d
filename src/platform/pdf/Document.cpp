#include "platform/pdf/Document.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/SecretWipe.h"
#include "platform/gfx/FzGeometry.h"
#include "platform/mupdf/DocumentBytes.h"
#include "platform/mupdf/Guard.h"
#include "platform/mupdf/LoadedPages.h"
#include "platform/mupdf/PageTreeRepair.h"
#include "platform/mupdf/XRefRepair.h"
#include "platform/pdf/OpenBytes.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/Reader.h"

namespace pdf {

namespace {

// The object number of a page dictionary as the page tree gives it.
int pageObjectNumber(fz_context* ctx, pdf_obj* page) {
  return pdf_is_indirect(ctx, page) ? pdf_to_num(ctx, page) : pdf_obj_parent_num(ctx, page);
}

}  // namespace

Document::Document(pdf_document* doc, mupdf::BufferRef openedBytes)
    : pdf_(doc), openedBytes_(std::move(openedBytes)) {}

Document::~Document() {
  for (auto& [number, page] : pagesByObject_) page->document_ = nullptr;
  pagesByObject_.clear();
  core::wipe(unlockPassword_);
  fz_drop_document(mupdf::context(), &pdf_->super);
}

std::shared_ptr<Document> Document::open(core::ByteView bytes) {
  try {
    return openOpened(openPdfBytes(bytes));
  } catch (const mupdf::Error& error) {
    qCInfo(lcDocument, "not a PDF: %s", error.what());
    throw NotAPdfError(error.what());
  }
}

std::shared_ptr<Document> Document::openFile(const std::string& path) {
  mupdf::BufferRef bytes;
  switch (readPdfFile(path, bytes)) {
    case FileRead::ok: break;
    case FileRead::unreadable: throw FileUnreadableError("the file cannot be read");
    case FileRead::tooLarge: throw FileUnreadableError("the file is larger than the application reads");
    case FileRead::notPdf:
      qCInfo(lcDocument, "not a PDF: no PDF header at the start of the file");
      throw NotAPdfError("no PDF header at the start of the file");
  }
  try {
    return openOpened(openPdfBuffer(std::move(bytes)));
  } catch (const mupdf::Error& error) {
    qCInfo(lcDocument, "not a PDF: %s", error.what());
    throw NotAPdfError(error.what());
  }
}

std::shared_ptr<Document> Document::openOpened(OpenedPdf opened) {
  pdf_document* doc = opened.document;
  std::shared_ptr<Document> document(new Document(doc, std::move(opened.bytes)));
  // Files that open with the empty password are not locked; that password may also be the owner's.
  if (document->isEncrypted()) {
    document->locked_ = true;
    document->unlock("");
  }
  if (!document->locked_) {
    // Cross-reference data can read without error and still lead to no page tree: rebuild it from the
    // objects in the file, as MuPDF does for data it cannot read.
    const bool rebuilt = mupdf::guarded([&](fz_context* ctx) {
      if (mupdf::reachesPageTree(ctx, doc) || pdf_was_repaired(ctx, doc)) return false;
      mupdf::rebuildXRef(ctx, doc);
      return true;
    });
    if (rebuilt) qCInfo(lcDocument, "no page tree through the cross-reference data; rebuilt it from the file");
    // MuPDF repairs almost anything into an object list; a PDF must at least have a page tree.
    mupdf::guarded([&](fz_context* ctx) {
      if (!mupdf::reachesPageTree(ctx, doc)) fz_throw(ctx, FZ_ERROR_GENERIC, "damaged file: no page tree");
    });
    document->settlePageTree();
  }
  return document;
}

void Document::settlePageTree() {
  mupdf::PageTreeCheck check = mupdf::repairPageTree(pdf_);
  if (check.repaired) qCInfo(lcDocument, "damaged page tree: kept the %d pages it reaches", check.pages);
  pageIndex_.emplace(std::move(check.pageObjects));  // the walk that checked the tree indexed it too
}

std::shared_ptr<Document> Document::createEmpty() {
  // Made, written and opened again, so that a new document also has bytes that updates append to.
  auto made = mupdf::DocumentRef::adopt(&mupdf::guarded([](fz_context* ctx) { return pdf_create_document(ctx); })->super);
  return open(mupdf::writeDocumentBytes(pdfOf(made), pdf_default_write_options));
}

std::shared_ptr<Document> Document::createBlank() {
  // Opened from its own bytes again, so that the page is part of what the document was opened from.
  auto document = createEmpty();
  document->insertBlankPage(0, gfx::fromFz(mupdf::kUsLetter));
  return open(document->write());
}

std::shared_ptr<Reader> Document::openedReader() const {
  std::lock_guard lock(openedReaderLock_);
  if (!openedReader_ && openedBytes_) openedReader_ = Reader::openBuffer(openedBytes_, unlockPassword_);
  return openedReader_;
}

core::ByteView Document::openedBytes() const {
  fz_buffer* buffer = openedBytes_.get();
  if (!buffer) return {};
  return {buffer->data, buffer->len};
}

// --- security ---

bool Document::isEncrypted() const { return pdf_->crypt != nullptr; }

bool Document::isLocked() const { return locked_; }

bool Document::unlock(std::string_view password) {
  std::string candidate(password);
  const core::WipedOnExit wipeCandidate(candidate);
  const int result =
      mupdf::guarded([&](fz_context* ctx) { return pdf_authenticate_password(ctx, pdf_, candidate.c_str()); });
  if (result == 0) {
    // A failed attempt overwrites the document's key: put back the one that worked.
    if (!locked_) {
      const char* previous = unlockPassword_.c_str();
      mupdf::guarded([&](fz_context* ctx) { pdf_authenticate_password(ctx, pdf_, previous); });
    }
    return false;
  }
  const bool wasLocked = locked_;
  locked_ = false;
  core::wipe(unlockPassword_);
  unlockPassword_.reserve(candidate.size());  // grown first, so that no reallocation leaves a copy behind
  unlockPassword_.assign(candidate);
  {
    std::lock_guard lock(openedReaderLock_);
    openedReader_.reset();  // opened with the key that held before
  }
  ownerUnlocked_ = ownerUnlocked_ || (result & 4) != 0;
  if (wasLocked) {
    pageIndex_.reset();  // the empty one of the locked document
    try {
      settlePageTree();
    } catch (const mupdf::Error& error) {
      qCInfo(lcDocument, "the page tree of the unlocked file cannot be read: %s", error.what());
    }
  }
  return true;
}

Permissions Document::filePermissions() const {
  if (!isEncrypted()) return Permissions::all();
  return mupdf::guarded([&](fz_context* ctx) {
    return Permissions::fromBits(pdf_crypt_permissions(ctx, pdf_->crypt), pdf_crypt_revision(ctx, pdf_->crypt));
  });
}

Permissions Document::permissions() const {
  if (isLocked()) return Permissions{false, false, false, false, false, false};
  if (ownerUnlocked_) return Permissions::all();
  return filePermissions();
}

// --- pages ---

int Document::pageCount() const {
  if (isLocked()) return 0;
  try {
    return std::max(0, mupdf::guarded([&](fz_context* ctx) { return pdf_count_pages(ctx, pdf_); }));
  } catch (const mupdf::Error& error) {
    qCInfo(lcDocument, "the page tree cannot be read: %s", error.what());
    return 0;
  }
}

const mupdf::PageIndex& Document::pageIndex() const {
  if (!pageIndex_) {
    if (isLocked()) return pageIndex_.emplace();  // made again once unlocked
    try {
      pageIndex_ = mupdf::PageIndex::read(pdf_);
    } catch (const mupdf::Error& error) {
      qCInfo(lcDocument, "the page tree cannot be read: %s", error.what());
      pageIndex_.emplace();
    }
  }
  return *pageIndex_;
}

pdf_obj* Document::pageObject(int index) const {
  try {
    return pageIndex().pageObject(pdf_, index);
  } catch (const mupdf::Error& error) {
    qCInfo(lcDocument, "page %d cannot be read: %s", index, error.what());
    return nullptr;
  }
}

std::shared_ptr<Page> Document::page(int index) {
  const int number = pageIndex().objectNumber(index);
  if (number <= 0) return nullptr;
  auto& slot = pagesByObject_[number];
  if (!slot) slot.reset(new Page(this, pdf_, number));
  return slot;
}

int Document::indexOf(const Page& page) const {
  if (page.document_ != this) return -1;
  return indexOfPageObject(page.objectNumber());
}

int Document::indexOfPageObject(int objectNumber) const { return pageIndex().indexOf(objectNumber); }

void Document::removePage(int index) {
  if (index < 0 || index >= pageCount()) return;
  auto removed = page(index);
  if (!removed) return;
  const int number = removed->objectNumber();
  removed->document_ = nullptr;
  pagesByObject_.erase(number);
  mupdf::guarded([&](fz_context* ctx) { pdf_delete_page(ctx, pdf_, index); });
  pageIndex_.reset();
  // No page number may find a removed page again.
  mupdf::renumberLoadedPages(pdf_, [&](pdf_page* loaded, int current) {
    return mupdf::guarded([&](fz_context* ctx) { return pageObjectNumber(ctx, loaded->obj); }) == number ? -1 : current;
  });
  renumberLoadedPages();
}

void Document::movePage(int from, int to) {
  const int count = pageCount();
  if (from < 0 || from >= count || to < 0 || to >= count || from == to) return;
  mupdf::guarded([&](fz_context* ctx) {
    // As the tree lists it: a reference, which the tree must list again (the dictionary would be copied in).
    pdf_obj* object = pdf_keep_obj(ctx, pdf_lookup_page_obj(ctx, pdf_, from));
    fz_try(ctx) {
      pdf_delete_page(ctx, pdf_, from);
      pdf_insert_page(ctx, pdf_, to, object);
    }
    fz_always(ctx) pdf_drop_obj(ctx, object);
    fz_catch(ctx) fz_rethrow(ctx);
  });
  renumberLoadedPages();
}

std::shared_ptr<Page> Document::insertBlankPage(int index, const gfx::Rect& mediaBox) {
  auto resources = mupdf::PdfObjRef::adopt(mupdf::guarded([&](fz_context* ctx) { return pdf_new_dict(ctx, pdf_, 0); }));
  auto contents = mupdf::BufferRef::adopt(mupdf::guarded([](fz_context* ctx) { return fz_new_buffer(ctx, 0); }));
  return insertNewPage(index, mediaBox, resources.get(), contents.get());
}

std::shared_ptr<Page> Document::insertNewPage(int index, const gfx::Rect& mediaBox, pdf_obj* resources,
                                              fz_buffer* contents) {
  const int at = std::clamp(index, 0, pageCount());
  mupdf::guarded([&](fz_context* ctx) {
    pdf_obj* object = pdf_add_page(ctx, pdf_, gfx::toFz(mediaBox), 0, resources, contents);
    fz_try(ctx) pdf_insert_page(ctx, pdf_, at, object);
    fz_always(ctx) pdf_drop_obj(ctx, object);
    fz_catch(ctx) fz_rethrow(ctx);
  });
  renumberLoadedPages();
  return page(at);
}

void Document::renumberLoadedPages() {
  pageIndex_.reset();
  mupdf::renumberLoadedPages(pdf_, [&](pdf_page* loaded, int current) {
    if (current < 0) return current;  // removed earlier
    try {
      // Not in the page tree any more: -1.
      return indexOfPageObject(mupdf::guarded([&](fz_context* ctx) { return pageObjectNumber(ctx, loaded->obj); }));
    } catch (const mupdf::Error&) {
      return -1;
    }
  });
}

}  // namespace pdf
