#pragma once
// The page view's reader copies of the document it shows, for its workers: the opened bytes once, shared, and
// up to one pdf::Reader per worker over them (made on first use), so that workers read pages in parallel
// without the live document. Also the contents lists recorded from them, kept per page until let go.
//
// Made on the main thread from the live document; every other member may be called from any thread. They
// give what the file holds as it was opened: the view uses them only while the document has no changes.
// A password-protected document's readers are unlocked with the password that unlocked it, so that they
// decrypt what the document shows.

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
}

#include "platform/core/Bytes.h"
#include "platform/core/Uuid.h"
#include "platform/mupdf/Handles.h"

namespace pdf {
class Document;
class PageText;
class Reader;
}  // namespace pdf

namespace ui {

class ReaderCopies {
 public:
  // Nothing when the document is locked or has no opened bytes, or a reader cannot open them with the
  // password that unlocked the document.
  static std::shared_ptr<ReaderCopies> open(const pdf::Document& document);
  // Whether readers of the opened bytes show what the live document shows: it has no changes yet.
  static bool showAsOpened(const pdf::Document& document);

  ReaderCopies(std::shared_ptr<const core::Bytes> bytes, std::string password, std::shared_ptr<pdf::Reader> first,
               std::size_t listCapacity);
  ~ReaderCopies();  // wipes the password
  ReaderCopies(const ReaderCopies&) = delete;
  ReaderCopies& operator=(const ReaderCopies&) = delete;

  const std::shared_ptr<const core::Bytes>& bytes() const { return bytes_; }
  // What unlocks the bytes (empty when nothing needs to), for others who open them. Never to be logged.
  const std::string& password() const { return password_; }
  int pageCount() const { return pageCount_; }

  // The page's contents in PDF user space, not clipped: the kept list, else one recorded now from a free
  // reader and kept, unless the cookie stopped it (then it is incomplete: returned, not kept). Throws
  // mupdf::Error when the page cannot be read.
  mupdf::DisplayListRef contents(int pageIndex, const core::Uuid& page, fz_cookie* cookie);
  // The page's text as the live page would read it. Throws mupdf::Error.
  std::shared_ptr<const pdf::PageText> text(int pageIndex);

  // Lets go of the contents lists of every page not in `keep`.
  void keepContentsOnly(const std::unordered_set<core::Uuid>& keep);
  std::size_t keptContents() const;

 private:
  class Lease;
  std::shared_ptr<pdf::Reader> acquire();
  void release(std::shared_ptr<pdf::Reader> reader);

  const std::shared_ptr<const core::Bytes> bytes_;
  std::string password_;
  const int pageCount_;
  const std::size_t listCapacity_;
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<pdf::Reader>> idle_;  // readers no thread uses now
  struct Kept {
    mupdf::DisplayListRef list;
    std::list<core::Uuid>::iterator use;
  };
  std::unordered_map<core::Uuid, Kept> lists_;
  std::list<core::Uuid> uses_;  // most recent first
};

}  // namespace ui
