/*
 * Opens PDF bytes as a MuPDF document of its own and answers questions about its pages. The three
 * public open functions differ in how the bytes reach MuPDF and what keeps them alive; they all
 * end in openOpened, which settles the password, indexes the pages and only then constructs the
 * reader, so lock state and index stay fixed. Page reads check the index against pageCount(), take
 * the mutex, and turn MuPDF errors into an empty result, except in recordContentsOrThrow. Since
 * pageCount() takes the same non-recursive mutex, it has to run before a method locks.
 */
#include "platform/pdf/Reader.h"

#include <atomic>

#include "platform/core/Log.h"
#include "platform/core/SecretWipe.h"
#include "platform/gfx/FzGeometry.h"
#include "platform/mupdf/Guard.h"
#include "platform/mupdf/PageRun.h"
#include "platform/mupdf/PageTreeRepair.h"
#include "platform/pdf/OpenBytes.h"

namespace pdf {

namespace {

// The first id is 1, so 0 never names a reader. The atomic increment keeps ids distinct when
// several threads open readers at once.
std::uint64_t nextReaderId() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

// The page's contents recorded in user space: MuPDF runs contents in page space, so the inverse of the
// page transform is passed to undo it.
mupdf::DisplayListRef recordPageContents(pdf_document* doc, const mupdf::PageIndex& pages, int index,
                                         fz_cookie* cookie = nullptr) {
  auto page = mupdf::PageRef::adopt(&pages.loadPage(doc, index)->super);
  // The fz_page is the first member of pdf_page, so the pointer converts back; `page` still holds
  // the reference.
  pdf_page* loaded = reinterpret_cast<pdf_page*>(page.get());
  struct Placement {
    fz_matrix pageToUser;
    fz_rect bounds;
  };
  // Bounds come in page space and are carried to user space with the same inverse. On an unrotated
  // page 792 high whose box starts at 0,0, page y runs down from the top, so page point (0,0)
  // becomes user point (0,792).
  const Placement placement = mupdf::guarded([&](fz_context* ctx) {
    fz_rect mediabox;
    fz_matrix userToPage;
    pdf_page_transform(ctx, loaded, &mediabox, &userToPage);
    const fz_matrix pageToUser = fz_invert_matrix(userToPage);
    return Placement{pageToUser, fz_transform_rect(fz_bound_page(ctx, &loaded->super), pageToUser)};
  });
  return mupdf::recordPagePart(loaded, nullptr, placement.pageToUser, placement.bounds, cookie);
}

}  // namespace

// Takes over the caller's reference to doc. shared_ is declared before bytes_ and so destroyed
// after it: the shared bytes outlast the buffer reading them in place.
Reader::Reader(mupdf::BufferRef bytes, pdf_document* doc, bool locked, std::shared_ptr<const core::Bytes> shared,
               mupdf::PageIndex pageIndex)
    : shared_(std::move(shared)),
      bytes_(std::move(bytes)),
      pdf_(doc),
      locked_(locked),
      pageIndex_(std::move(pageIndex)),
      id_(nextReaderId()) {}

// Members are destroyed only after this body, so the document is dropped while the bytes it reads
// from still exist.
Reader::~Reader() {
  std::lock_guard lock(mutex_);
  fz_drop_document(mupdf::context(), &pdf_->super);
}

std::shared_ptr<Reader> Reader::open(core::ByteView bytes, std::string_view password) {
  try {
    return openOpened(openPdfBytes(bytes), nullptr, password);
  } catch (const mupdf::Error& error) {
    qCInfo(lcDocument, "reader cannot open the bytes: %s", error.what());
    return nullptr;
  }
}

std::shared_ptr<Reader> Reader::openShared(std::shared_ptr<const core::Bytes> bytes, std::string_view password) {
  if (!bytes) return nullptr;
  try {
    // The view is taken before the move because function arguments have no fixed evaluation order:
    // `bytes` may already be empty when openPdfInPlace runs. Moving the pointer leaves the data
    // where it is.
    const core::ByteView view(*bytes);
    return openOpened(openPdfInPlace(view), std::move(bytes), password);
  } catch (const mupdf::Error& error) {
    qCInfo(lcDocument, "reader cannot open the bytes: %s", error.what());
    return nullptr;
  }
}

std::shared_ptr<Reader> Reader::openBuffer(mupdf::BufferRef bytes, std::string_view password) {
  try {
    return openOpened(openPdfBuffer(std::move(bytes)), nullptr, password);
  } catch (const mupdf::Error& error) {
    qCInfo(lcDocument, "reader cannot open the bytes: %s", error.what());
    return nullptr;
  }
}

// Errors from the password steps escape to the calling open function, which logs them and returns
// nullptr, while `owner` drops the document on the way out.
std::shared_ptr<Reader> Reader::openOpened(OpenedPdf opened, std::shared_ptr<const core::Bytes> shared,
                                           std::string_view password) {
  pdf_document* doc = opened.document;
  auto owner = mupdf::DocumentRef::adopt(&doc->super);  // until the reader takes it
  // MuPDF tried the empty password while opening; asking again would recompute the key on every call.
  bool locked = mupdf::guarded([&](fz_context* ctx) { return pdf_needs_password(ctx, doc) != 0; });
  if (locked && !password.empty()) {
    // MuPDF wants a NUL-terminated string, which a string_view does not promise. The copy is wiped
    // on leaving the block, also when authentication throws.
    std::string candidate(password);
    const core::WipedOnExit wipeCandidate(candidate);
    // The call returns 0 when the password is refused, so 0 means still locked.
    locked = mupdf::guarded([&](fz_context* ctx) { return pdf_authenticate_password(ctx, doc, candidate.c_str()) == 0; });
  }
  mupdf::PageIndex pages;
  if (!locked) {
    // A page tree failure does not fail the opening: the reader is still made, with an empty
    // index.
    try {
      mupdf::PageTreeCheck check = mupdf::repairPageTree(doc);
      if (check.repaired) qCInfo(lcDocument, "reader: damaged page tree, kept the pages it reaches");
      pages = mupdf::PageIndex(std::move(check.pageObjects));
    } catch (const mupdf::Error& error) {
      qCInfo(lcDocument, "reader: the page tree cannot be read: %s", error.what());
    }
  }
  // The reader's destructor drops the document now; keeping `owner` as well would drop it twice.
  owner.release();
  return std::shared_ptr<Reader>(new Reader(std::move(opened.bytes), doc, locked, std::move(shared), std::move(pages)));
}

core::ByteView Reader::bytes() const { return {bytes_.get()->data, bytes_.get()->len}; }

// An encrypted document keeps its crypt after being unlocked, so this can be true while isLocked()
// is false.
bool Reader::isEncrypted() const { return withDocument([](fz_context*, pdf_document* doc) { return doc->crypt != nullptr; }); }

bool Reader::isLocked() const { return locked_; }

// Opening has already done the work, so this only reports the outcome; it is also true when the
// given password was the one that opened the document.
bool Reader::unlockWithEmptyPassword() { return !locked_; }

// Locks through withDocument, so a caller already holding lock() would deadlock here. An error
// reads as 0 pages, which makes the index checks in the page methods refuse every index.
int Reader::pageCount() const {
  if (isLocked()) return 0;
  try {
    return withDocument([](fz_context* ctx, pdf_document* doc) { return pdf_count_pages(ctx, doc); });
  } catch (const mupdf::Error&) {
    return 0;
  }
}

std::optional<gfx::Rect> Reader::pageBox(int index, Box box) const {
  if (index < 0 || index >= pageCount()) return std::nullopt;
  try {
    std::lock_guard lock(mutex_);
    // The count checked above is MuPDF's, while the dictionary comes from the index made at
    // opening. The two can disagree in a damaged file, hence the second check.
    pdf_obj* page = pageIndex_.pageObject(pdf_, index);
    if (!page) return std::nullopt;  // past the pages the tree reaches
    // guardedRead and not withDocument, which would try to take the mutex held here a second time.
    return gfx::fromFz(guardedRead([&](fz_context* ctx, pdf_document*) { return mupdf::readPageBox(ctx, page, box); }));
  } catch (const mupdf::Error&) {
    return std::nullopt;
  }
}

std::optional<int> Reader::pageRotation(int index) const {
  if (index < 0 || index >= pageCount()) return std::nullopt;
  try {
    std::lock_guard lock(mutex_);
    pdf_obj* page = pageIndex_.pageObject(pdf_, index);
    if (!page) return std::nullopt;
    return guardedRead([&](fz_context* ctx, pdf_document*) { return mupdf::readPageRotation(ctx, page); });
  } catch (const mupdf::Error&) {
    return std::nullopt;
  }
}

std::optional<core::Bytes> Reader::pageContents(int index) const {
  if (index < 0 || index >= pageCount()) return std::nullopt;
  try {
    std::lock_guard lock(mutex_);
    pdf_obj* page = pageIndex_.pageObject(pdf_, index);
    if (!page) return std::nullopt;
    // `buffer` is declared after `lock`, so it is released while the mutex is still held; the
    // caller gets a copy.
    const auto buffer = mupdf::loadPageContents(page);
    return core::Bytes(buffer.get()->data, buffer.get()->data + buffer.get()->len);
  } catch (const mupdf::Error& error) {
    qCInfo(lcDocument, "cannot read the contents of page %d: %s", index, error.what());
    return std::nullopt;
  }
}

mupdf::DisplayListRef Reader::recordContents(int index, fz_cookie* cookie) const {
  if (index < 0 || index >= pageCount()) return {};
  try {
    std::lock_guard lock(mutex_);
    return recordPageContents(pdf_, pageIndex_, index, cookie);
  } catch (const mupdf::Error& error) {
    qCInfo(lcDocument, "cannot record page %d: %s", index, error.what());
    return {};
  }
}

// A locked reader counts 0 pages, so every index throws here.
mupdf::DisplayListRef Reader::recordContentsOrThrow(int index, fz_cookie* cookie) const {
  if (index < 0 || index >= pageCount()) throw mupdf::Error(FZ_ERROR_GENERIC, "no such page");
  std::lock_guard lock(mutex_);
  return recordPageContents(pdf_, pageIndex_, index, cookie);
}

}  // namespace pdf
