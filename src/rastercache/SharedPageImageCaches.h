#pragma once
// The application's page image caches as the document sees them: thumbnail stores over the shared raster
// cache, and that cache forgetting a document. Registered once at start (document::registerPageImageCaches).

#include "document/PageImageCaches.h"

namespace rastercache {

class SharedPageImageCaches final : public document::PageImageCaches {
 public:
  std::unique_ptr<document::ThumbnailStore> makeThumbnailStore() override;
  void purgeDocument(const std::shared_ptr<pdf::Document>& pdf) override;
  void forgetDocument(const std::shared_ptr<pdf::Document>& pdf) override;
};

}  // namespace rastercache
