/*
 * Gives each caller a new thumbnail store and forwards purging and forgetting to the one shared
 * MatchedRasterCache, so that these calls keep no state of their own here.
 */
#include "rastercache/SharedPageImageCaches.h"

#include "rastercache/MatchedRasterCache.h"
#include "rastercache/ThumbnailStore.h"

namespace rastercache {

std::unique_ptr<document::ThumbnailStore> SharedPageImageCaches::makeThumbnailStore() {
  return std::make_unique<ThumbnailStore>();
}

void SharedPageImageCaches::purgeDocument(const std::shared_ptr<pdf::Document>& pdf) {
  MatchedRasterCache::shared().purgeDocument(pdf);
}

void SharedPageImageCaches::forgetDocument(const std::shared_ptr<pdf::Document>& pdf) {
  MatchedRasterCache::shared().forgetDocument(pdf);
}

}  // namespace rastercache
