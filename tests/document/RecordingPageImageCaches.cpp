/*
 * Each call the document makes is appended to a vector in call order, so a test compares the whole
 * history afterwards and repeated calls stay visible as repeated entries.
 */
#include "RecordingPageImageCaches.h"

#include "platform/pdf/Document.h"

namespace documenttest {

void RecordingThumbnails::link(std::weak_ptr<pdf::Document> pdf, document::PageOverlays overlays) {
  linkedPdf = std::move(pdf);
  pageOverlays = std::move(overlays);
}

void RecordingThumbnails::invalidate(const std::set<int>& pages, bool matchedRasters) {
  invalidations.push_back({pages, matchedRasters});
}

std::unique_ptr<document::ThumbnailStore> RecordingPageImageCaches::makeThumbnailStore() {
  auto store = std::make_unique<RecordingThumbnails>();
  // The raw pointer is kept before ownership passes to the caller, so it dangles once that store
  // is destroyed.
  lastStore = store.get();
  return store;
}

void RecordingPageImageCaches::purgeDocument(const std::shared_ptr<pdf::Document>& pdf) {
  purged.push_back(pdf->stableID());
}

void RecordingPageImageCaches::forgetDocument(const std::shared_ptr<pdf::Document>& pdf) {
  forgotten.push_back(pdf->stableID());
}

}  // namespace documenttest
