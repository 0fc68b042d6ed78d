#pragma once
// A read-only PDF document for any thread: a second MuPDF document over immutable bytes (a copy of its own,
// or bytes it shares with its opener), independent of the live pdf::Document.
//
// Threading: every member may be called from any thread. Each call takes the reader's own lock (its draw lock)
// around all MuPDF work on the document, so calls from several threads are serialised per reader and two
// readers work in parallel. Results are copies, or display lists, which are immutable and may be run by
// several threads at once without the lock. withDocument() hands out the MuPDF document itself for reads of
// the object graph under the lock; nothing it returns may be kept past the call, and nothing may be changed.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include "platform/core/Bytes.h"
#include "platform/gfx/Rect.h"
#include "platform/mupdf/Handles.h"
#include "platform/mupdf/PageIndex.h"
#include "platform/pdf/OpenBytes.h"
#include "platform/pdf/PageBoxes.h"

namespace pdf {

class Reader {
 public:
  // Opens a copy of the bytes; nullptr when MuPDF cannot open them as a PDF. When the empty password does
  // not open them, the password given is tried; a reader that neither opens stays locked.
  static std::shared_ptr<Reader> open(core::ByteView bytes, std::string_view password = {});
  // Opens the bytes where they are, without a copy, and keeps them alive; the password as open() takes it,
  // nullptr as open() gives it.
  static std::shared_ptr<Reader> openShared(std::shared_ptr<const core::Bytes> bytes, std::string_view password = {});
  // Opens a buffer that never changes where it is, with the password as open() takes it: a reader of an
  // unlocked document must decrypt with that document's key (see pdf::Document::openedReader).
  static std::shared_ptr<Reader> openBuffer(mupdf::BufferRef bytes, std::string_view password);
  ~Reader();
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  core::ByteView bytes() const;
  // Distinct for every reader the process opens, never reused: what caches of things read from a reader's
  // document key on, since a reader's address may be taken again by the next one once it is gone.
  std::uint64_t id() const { return id_; }

  bool isEncrypted() const;
  bool isLocked() const;
  // Whether the empty password opens it (MuPDF tries it when opening); true when usable.
  bool unlockWithEmptyPassword();

  int pageCount() const;  // 0 while locked or when the page tree is unreadable
  std::optional<gfx::Rect> pageBox(int index, Box box) const;  // PDF user space; nothing for a bad index
  std::optional<int> pageRotation(int index) const;
  // The page's content streams, decoded and joined by a newline as one stream; nothing for a bad index.
  std::optional<core::Bytes> pageContents(int index) const;

  // The page's contents (no annotations) recorded once, in PDF user space (y up, as the page is written),
  // not clipped: the caller clips to the box it draws. Nothing for a bad index or an unreadable page. With a
  // cookie, the recording stops once it is aborted (the list is then incomplete: the caller checks).
  mupdf::DisplayListRef recordContents(int index, fz_cookie* cookie = nullptr) const;
  // The same, stopping early once `cookie` is aborted (the list is then incomplete: the caller checks the
  // cookie before keeping it); errors come out as mupdf::Error, for callers that show a page as failed.
  mupdf::DisplayListRef recordContentsOrThrow(int index, fz_cookie* cookie) const;

  // Runs fn(ctx, document) under the lock on the calling thread's context. fn must follow the rules of
  // mupdf::guarded when it calls MuPDF (C calls only inside, trivially destructible result); errors come out
  // as mupdf::Error. Use pageIndex().pageObject() for a page dictionary. Read only.
  template <class F>
  auto withDocument(F&& fn) const {
    std::lock_guard lock(mutex_);
    return guardedRead(std::forward<F>(fn));
  }

  // Where each page is, made once when the reader opened (empty while locked). Any thread; using it on the
  // document (pageObject, loadPage) needs the lock.
  const mupdf::PageIndex& pageIndex() const { return pageIndex_; }

  // The reader's lock, for callers that need to hold it across several reads of their own.
  std::mutex& lock() const { return mutex_; }
  pdf_document* pdfDocumentUnlocked() const { return pdf_; }  // only with lock() held

 private:
  Reader(mupdf::BufferRef bytes, pdf_document* doc, bool locked, std::shared_ptr<const core::Bytes> shared,
         mupdf::PageIndex pageIndex);
  // Takes the opened document, unlocked with the password when the empty one does not open it; nullptr
  // (logged) when MuPDF fails.
  static std::shared_ptr<Reader> openOpened(OpenedPdf opened, std::shared_ptr<const core::Bytes> shared,
                                            std::string_view password);
  template <class F>
  auto guardedRead(F&& fn) const;

  const std::shared_ptr<const core::Bytes> shared_;  // what bytes_ reads in place, if it is not a copy
  const mupdf::BufferRef bytes_;  // MuPDF reads the file from it
  pdf_document* pdf_;
  const bool locked_;  // fixed at opening
  const mupdf::PageIndex pageIndex_;
  const std::uint64_t id_;
  mutable std::mutex mutex_;
};

}  // namespace pdf

#include "platform/mupdf/Guard.h"

template <class F>
auto pdf::Reader::guardedRead(F&& fn) const {
  pdf_document* doc = pdf_;
  return mupdf::guarded([&](fz_context* ctx) { return fn(ctx, doc); });
}
