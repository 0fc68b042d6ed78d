#pragma once
// What the document needs of the raster cache and the thumbnail store, which sit above it: the document calls
// through these two interfaces, the raster cache implements them, and the application registers that
// implementation at start. Until one is registered (tools, tests of the document alone) nothing is cached,
// so every call does nothing.
//
// Main thread only.

#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "forms/NameDrawOp.h"

namespace pdf {
class Document;
}

namespace document {

// A page index in, the name draw operations to paint over that page's thumbnail out.
using PageOverlays = std::function<std::vector<forms::NameDrawOp>(int pageIndex)>;

// The thumbnails of one document. Made with the document and owned by it.
class ThumbnailStore {
 public:
  virtual ~ThumbnailStore() = default;
  // The document's platform document (held weakly) and its page-overlay function, set once after creation.
  virtual void link(std::weak_ptr<pdf::Document> pdf, PageOverlays pageOverlays) = 0;
  // Marks the pages stale: visible ones are drawn again, others lose their image. With `matchedRasters`
  // the shared raster cache first forgets those pages' rasters. Negative indices are ignored.
  virtual void invalidate(const std::set<int>& pages, bool matchedRasters) = 0;
  // The pages that have a thumbnail image.
  virtual std::set<int> imagePages() const = 0;
  // The pages the thumbnail column shows.
  virtual std::set<int> visibleIndices() const = 0;
};

// The process-wide matched raster cache, as the document sees it.
class PageImageCaches {
 public:
  virtual ~PageImageCaches() = default;
  virtual std::unique_ptr<ThumbnailStore> makeThumbnailStore() = 0;
  // Drops every raster, snapshot and cached copy of that one document; other documents keep theirs.
  virtual void purgeDocument(const std::shared_ptr<pdf::Document>& pdf) = 0;
  // The document is going away: forget everything cached for it.
  virtual void forgetDocument(const std::shared_ptr<pdf::Document>& pdf) = 0;
};

// Registered once by the application (nullptr unregisters; the caller keeps ownership and outlives every
// document). Documents made before a registration keep the thumbnail store they were made with.
void registerPageImageCaches(PageImageCaches* caches);
// The registered caches, or one that does nothing.
PageImageCaches& pageImageCaches();

}  // namespace document
