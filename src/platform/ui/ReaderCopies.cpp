/*
 * Lets several threads read one opened PDF at once by lending each its own reader. A Lease takes
 * an idle reader, or opens another over the shared bytes, and returns it when the read ends.
 * Recorded contents lists are kept by page id, with uses_ ordering them for eviction. One mutex
 * guards the idle readers and the lists, and is not held during a read, so a slow page does not
 * block the others.
 */
#include "platform/ui/ReaderCopies.h"

#include "platform/core/SecretWipe.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/PageText.h"
#include "platform/pdf/PageTextReading.h"
#include "platform/pdf/Reader.h"

namespace ui {

namespace {
// Contents lists kept at most, whatever the view asks to keep: a heavy page's list is tens of MiB.
constexpr std::size_t kKeptContentLists = 12;
}  // namespace

std::shared_ptr<ReaderCopies> ReaderCopies::open(const pdf::Document& document) {
  const core::ByteView opened = document.openedBytes();
  if (opened.empty() || document.isLocked()) return nullptr;
  // The bytes are copied, so the readers do not depend on the live document staying alive.
  auto bytes = std::make_shared<const core::Bytes>(opened.begin(), opened.end());
  auto reader = pdf::Reader::openShared(bytes, document.unlockPassword());
  // A reader that counts other pages than the document would give wrong contents for an index, so
  // it is refused.
  if (!reader || reader->isLocked() || reader->pageCount() != document.pageCount()) return nullptr;
  return std::make_shared<ReaderCopies>(std::move(bytes), document.unlockPassword(), std::move(reader),
                                        kKeptContentLists);
}

bool ReaderCopies::showAsOpened(const pdf::Document& document) {
  pdf_document* live = document.pdfDocument();
  return !mupdf::guarded([&](fz_context* ctx) { return pdf_has_unsaved_changes(ctx, live); });
}

ReaderCopies::ReaderCopies(std::shared_ptr<const core::Bytes> bytes, std::string password,
                           std::shared_ptr<pdf::Reader> first, std::size_t listCapacity)
    : bytes_(std::move(bytes)),
      password_(std::move(password)),
      pageCount_(first->pageCount()),
      listCapacity_(listCapacity) {
  idle_.push_back(std::move(first));
}

ReaderCopies::~ReaderCopies() { core::wipe(password_); }

// A reader held by one thread for one read, handed back when the read is over.
class ReaderCopies::Lease {
 public:
  explicit Lease(ReaderCopies& copies) : copies_(copies), reader_(copies.acquire()) {}
  // Runs also when the read throws, so a failed page does not lose its reader.
  ~Lease() { copies_.release(std::move(reader_)); }
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;
  pdf::Reader& operator*() const { return *reader_; }

 private:
  ReaderCopies& copies_;
  std::shared_ptr<pdf::Reader> reader_;
};

std::shared_ptr<pdf::Reader> ReaderCopies::acquire() {
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      auto reader = std::move(idle_.back());
      idle_.pop_back();
      return reader;
    }
  }
  // Every reader is busy: another over the same bytes, so this thread does not wait for a page to be read.
  auto reader = pdf::Reader::openShared(bytes_, password_);
  if (!reader) throw mupdf::Error(FZ_ERROR_GENERIC, "the document's copy could not be opened");
  return reader;
}

void ReaderCopies::release(std::shared_ptr<pdf::Reader> reader) {
  if (!reader) return;
  std::lock_guard lock(mutex_);
  idle_.push_back(std::move(reader));
}

mupdf::DisplayListRef ReaderCopies::contents(int pageIndex, const core::Uuid& page, fz_cookie* cookie) {
  {
    std::lock_guard lock(mutex_);
    if (auto found = lists_.find(page); found != lists_.end()) {
      // Splicing moves the entry to the front without invalidating the iterator stored in Kept.
      uses_.splice(uses_.begin(), uses_, found->second.use);
      return found->second.list;
    }
  }
  mupdf::DisplayListRef list;
  {
    Lease reader(*this);
    list = (*reader).recordContentsOrThrow(pageIndex, cookie);
  }
  // Read atomically, since another thread may set the flag while the page is being recorded.
  if (cookie && __atomic_load_n(&cookie->abort, __ATOMIC_ACQUIRE)) return list;
  std::lock_guard lock(mutex_);
  // The mutex was free during recording, so another thread may have kept the same page first. Its
  // entry stays, and this caller uses its own list.
  if (lists_.count(page)) return list;
  uses_.push_front(page);
  lists_.emplace(page, Kept{list, uses_.begin()});
  while (lists_.size() > listCapacity_) {
    // Erased from the map first, because the key is read from the entry that pop_back removes.
    // With room for 12, the 13th list drops the least recently used.
    lists_.erase(uses_.back());
    uses_.pop_back();
  }
  return list;
}

std::shared_ptr<const pdf::PageText> ReaderCopies::text(int pageIndex) {
  Lease reader(*this);
  // Taken after the lease, so it is released before the reader goes back to the idle ones.
  std::lock_guard lock((*reader).lock());
  pdf_document* document = (*reader).pdfDocumentUnlocked();
  return pdf::readPageText(&document->super, pageIndex);
}

void ReaderCopies::keepContentsOnly(const std::unordered_set<core::Uuid>& keep) {
  std::lock_guard lock(mutex_);
  for (auto it = lists_.begin(); it != lists_.end();) {
    if (keep.count(it->first)) {
      ++it;
      continue;
    }
    uses_.erase(it->second.use);
    it = lists_.erase(it);
  }
}

std::size_t ReaderCopies::keptContents() const {
  std::lock_guard lock(mutex_);
  return lists_.size();
}

}  // namespace ui
