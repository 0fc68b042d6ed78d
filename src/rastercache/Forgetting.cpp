// Letting go of what a document's rasters were made from: a closed document, edited pages, a structural
// change. The live document is read on the main thread only; calls from elsewhere post the whole operation.

#include <unordered_set>

#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "rastercache/MatchedRasterCache.h"

namespace rastercache {

// The closure owns a reference to the document, so it is still there when a call from another
// thread is run later on the main thread.
void MatchedRasterCache::forgetDocument(std::shared_ptr<pdf::Document> document) {
  if (!document) return;
  onMain([this, document = std::move(document)] {
    std::vector<core::Uuid> pageIDs;
    for (int index = 0; index < document->pageCount(); ++index)
      if (const auto page = document->page(index)) pageIDs.push_back(page->stableID());
    forgetPages(document->stableID(), pageIDs);
  });
}

// Drops the pages outright, ledger entries included, whereas dropPageImages gives a page a new
// revision and lets the ledger decide what goes. `prepared` is touched outside the lock, the
// ledger, images and retry tables inside it, because drawing threads look those up.
void MatchedRasterCache::forgetPages(const core::Uuid& documentID, const std::vector<core::Uuid>& pageIDs) {
  forgetDocumentData(documentID);
  for (const core::Uuid& pageID : pageIDs) {
    std::erase_if(prepared, [&](const auto& item) { return item.first.page == pageID; });
    {
      std::lock_guard guard(lock);
      ledger.forget(pageID);
      std::erase_if(images, [&](const auto& item) { return item.first.page == pageID; });
      std::erase_if(retryAt, [&](const auto& item) { return item.first.page == pageID; });
      std::erase_if(retryDelay, [&](const auto& item) { return item.first.page == pageID; });
    }
    cancelPageJobs(pageID);
  }
}

void MatchedRasterCache::forgetDocumentData(const core::Uuid& documentID) {
  cancelIdleRelease();
  cachedPDFs.erase(documentID);
  uncopiedRevisions.erase(documentID);
  // Clears the prepared entries of every page, not only those of this document.
  prepared.clear();
  snapshotPageID.reset();
  // Drawing threads read `serving` in isServing, so it is reset under the lock, unlike the fields
  // above.
  std::lock_guard guard(lock);
  serving.reset();
}

void MatchedRasterCache::dropPageImages(const core::Uuid& pageID) {
  if (pinnedFit && pinnedFit->page == pageID) pinnedFit.reset();
  std::erase_if(prepared, [&](const auto& item) { return item.first.page == pageID; });
  {
    std::lock_guard guard(lock);
    // Lookups build their keys from the page's current revision, so rasters made before this no
    // longer match, either as hits or as interim images.
    ledger.bumpRevision(pageID);
    std::erase_if(retryAt, [&](const auto& item) { return item.first.page == pageID; });
    std::erase_if(retryDelay, [&](const auto& item) { return item.first.page == pageID; });
    // Must follow bumpRevision: an image stays only while the ledger still holds a cost for its
    // key, which keeps the two in step.
    std::erase_if(images, [&](const auto& item) { return !ledger.cost.contains(item.first); });
  }
  cancelPageJobs(pageID);
}

void MatchedRasterCache::invalidatePages(const std::vector<int>& pageIndices, std::shared_ptr<pdf::Document> document) {
  if (!document || pageIndices.empty()) return;
  onMain([this, pageIndices, document = std::move(document)] {
    std::vector<std::shared_ptr<pdf::Page>> pages;
    std::unordered_set<int> seen;
    // Repeated, negative and absent pages are skipped: {3, 3, -1} yields page 3 once. When nothing
    // remains, the document's revision is left as it was.
    for (int index : pageIndices) {
      if (!seen.insert(index).second) continue;
      if (auto page = index >= 0 ? document->page(index) : nullptr) pages.push_back(std::move(page));
    }
    if (!pages.empty()) invalidatePagesOnMain(*document, pages);
  });
}

// The page count is read on the main thread, inside the closure; invalidatePages then runs at
// once, as it is already there. A document of 3 pages passes {0, 1, 2}, and an empty one changes
// nothing.
void MatchedRasterCache::purgeDocument(std::shared_ptr<pdf::Document> document) {
  if (!document) return;
  onMain([this, document] {
    std::vector<int> all(static_cast<std::size_t>(std::max(0, document->pageCount())));
    for (int index = 0; index < static_cast<int>(all.size()); ++index) all[static_cast<std::size_t>(index)] = index;
    invalidatePages(all, document);
  });
}

void MatchedRasterCache::invalidatePagesOnMain(pdf::Document& document,
                                               const std::vector<std::shared_ptr<pdf::Page>>& pages) {
  // Raised once a call, however many pages are invalidated.
  document.setRasterRevision(document.rasterRevision() + 1);
  forgetDocumentData(document.stableID());
  for (const auto& page : pages) dropPageImages(page->stableID());
}

void MatchedRasterCache::purgeAll() {
  onMain([this] { purgeAllOnMain(); });
}

void MatchedRasterCache::purgeAllOnMain() {
  cancelPageRequests();
  {
    std::lock_guard guard(lock);
    // The new ledger starts without the old page revisions, so the generation is carried over and
    // raised. Otherwise a key from before the purge could equal one made after it: a key of
    // generation 4 never matches a lookup in generation 5.
    const std::uint64_t generation = ledger.generation + 1;
    ledger = Ledger{kBudgetBytes};
    ledger.generation = generation;
    images.clear();
    retryAt.clear();
    retryDelay.clear();
    serving.reset();
  }
  cancelIdleRelease();
  cachedPDFs.clear();
  uncopiedRevisions.clear();
  prepared.clear();
  if (renderer_) renderer_->releaseScratch();
}

}  // namespace rastercache
