#pragma once
// A stand-in for the raster cache that records what the document asks of it, registered for the life of one
// test. Its thumbnail stores report the visible and imaged pages a test sets.

#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "document/PageImageCaches.h"
#include "platform/core/Uuid.h"

namespace documenttest {

struct Invalidation {
  std::set<int> pages;
  bool matchedRasters = false;
  friend bool operator==(const Invalidation&, const Invalidation&) = default;
};

class RecordingThumbnails final : public document::ThumbnailStore {
 public:
  void link(std::weak_ptr<pdf::Document> pdf, document::PageOverlays pageOverlays) override;
  void invalidate(const std::set<int>& pages, bool matchedRasters) override;
  std::set<int> imagePages() const override { return images; }
  std::set<int> visibleIndices() const override { return visible; }

  std::weak_ptr<pdf::Document> linkedPdf;
  document::PageOverlays pageOverlays;
  std::vector<Invalidation> invalidations;
  std::set<int> images;
  std::set<int> visible;
};

class RecordingPageImageCaches final : public document::PageImageCaches {
 public:
  RecordingPageImageCaches() { document::registerPageImageCaches(this); }
  ~RecordingPageImageCaches() override { document::registerPageImageCaches(nullptr); }

  std::unique_ptr<document::ThumbnailStore> makeThumbnailStore() override;
  void purgeDocument(const std::shared_ptr<pdf::Document>& pdf) override;
  void forgetDocument(const std::shared_ptr<pdf::Document>& pdf) override;

  // The store of the document made last (owned by that document).
  RecordingThumbnails* lastStore = nullptr;
  std::vector<core::Uuid> purged;
  std::vector<core::Uuid> forgotten;
};

}  // namespace documenttest
