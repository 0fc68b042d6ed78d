// Moving between pages, the thumbnail selection, and the notice sent after every edit of pages or
// annotations. Steps that run "on the next turn" are posted holding the document weakly.

#include <algorithm>

#include "document/PDFFileDocument.h"
#include "platform/pdf/Document.h"

namespace document {

void PDFFileDocument::documentDidChange(const std::optional<std::set<int>>& pages) {
  hasLiveEdits_ = true;
  markEdited();
  announceChange(pages);
}

void PDFFileDocument::newTextBoxesDidChange(const std::optional<std::set<int>>& pages) {
  markEdited();
  announceChange(pages);
}

void PDFFileDocument::announceChange(const std::optional<std::set<int>>& pages) {
  cachedFormIndex_.reset();
  std::set<int> valid;
  if (pages) {
    const int count = pdf_->pageCount();
    for (const int page : *pages)
      if (page >= 0 && page < count) valid.insert(page);
  }
  if (!valid.empty()) {
    // An edit on these pages: only their painted names may have changed.
    invalidateNameOps(valid);
    thumbnails_->invalidate(valid, true);
  } else {
    // Pages may have moved, gone or come: everything kept by page index is rebuilt on next use, and only
    // this document's rasters go (other open documents keep theirs).
    pageTreeChanged_ = true;
    invalidateNameOps();
    pageImageCaches().purgeDocument(pdf_);
    std::set<int> shown = thumbnails_->imagePages();
    const std::set<int> visible = thumbnails_->visibleIndices();
    shown.insert(visible.begin(), visible.end());
    thumbnails_->invalidate(shown, true);
  }
  postDeferred([](PDFFileDocument& document) { document.setGeneration(document.generation() + 1); });
}

void PDFFileDocument::requestGoToPage(int index) {
  postDeferred([index](PDFFileDocument& document) { document.goToPage(index, true); });
}

void PDFFileDocument::goToPage(int index, bool scrollThumbnails) {
  const int count = pdf_->pageCount();
  if (index < 0 || index >= count) return;
  if (currentPageIndex_ != index) setCurrentPageIndex(index);
  // A selection of several thumbnails is kept while it is being applied; any other navigation selects the
  // one page it goes to.
  if (!isApplyingThumbnailSelection_ && selectedPageIndices_ != std::set<int>{index}) setSelectedPageIndices({index});
  setNavigationGeneration(navigationGeneration_ + 1);
  refreshPageIfStale(index, true);
  if (scrollThumbnails) {
    thumbnailScrollIndex_ = index;
    setThumbnailScrollRequest(thumbnailScrollRequest_ + 1);
  }
}

void PDFFileDocument::noteVisiblePage(int index) {
  if (index < 0 || index >= pdf_->pageCount()) return;
  refreshPageIfStale(index, true);
  if (currentPageIndex_ == index) return;
  postDeferred([index](PDFFileDocument& document) { document.applyVisiblePage(index); });
}

void PDFFileDocument::applyVisiblePage(int index) {
  if (currentPageIndex_ == index) return;
  setCurrentPageIndex(index);
  setSelectedPageIndices({index});
  if (index >= 0 && index < pdf_->pageCount()) {
    thumbnailScrollIndex_ = index;
    setThumbnailScrollRequest(thumbnailScrollRequest_ + 1);
  }
}

void PDFFileDocument::applyThumbnailSelection(const std::set<int>& selection) {
  if (isApplyingThumbnailSelection_ || selection.empty()) return;
  const int target = *selection.begin();  // the set is sorted: the lowest index
  if (selectedPageIndices_ == selection && currentPageIndex_ == target) return;
  isApplyingThumbnailSelection_ = true;
  if (selectedPageIndices_ != selection) setSelectedPageIndices(selection);
  goToPage(target, false);
  isApplyingThumbnailSelection_ = false;
}

}  // namespace document
