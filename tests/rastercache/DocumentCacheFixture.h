#pragma once
// The raster cache over a generated three-page document of 600 x 800 point pages, rendering with the fake
// renderer on the real queue.

#include <memory>
#include <vector>

#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "rastercache/CacheFixture.h"

namespace rastercache::testing {

// A cache over a generated three-page document, with a fake renderer on the real queue.
class DocumentCacheTest : public CacheTest {
 protected:
  DocumentCacheTest() {
    document = pdf::Document::createBlank();
    document->insertBlankPage(1, {0, 0, 600, 800});
    document->insertBlankPage(2, {0, 0, 600, 800});
    for (int i = 0; i < 3; ++i) pages.push_back(document->page(i));
    QObject::connect(cache.get(), &MatchedRasterCache::matchedRasterReady, [this] { ++ready; });
  }

  void ask(int pageIndex, int width, int height, int phaseX = 0) {
    const auto& page = pages[static_cast<std::size_t>(pageIndex)];
    cache->requestPage(page, page->stableID(), gridOf(width, height, phaseX), pdf::Box::crop, nullptr, kPageBounds,
                       kPageBounds);
  }
  Key keyOf(int pageIndex, int width, int height, int phaseX = 0, int tileX = -1, int tileY = -1) {
    Key key = currentKey(pages[static_cast<std::size_t>(pageIndex)]->stableID(), width, height, tileX, tileY);
    key.phaseX = phaseX;
    return key;
  }
  bool drained() {
    return waitUntil([&] { return !cache->running && cache->high.empty() && cache->low.empty(); });
  }
  bool holds(const Key& key) { return peek().state().images.contains(key); }
  std::size_t renders() {
    return renderer->recordedCalls().size();
  }

  std::shared_ptr<pdf::Document> document;
  std::vector<std::shared_ptr<pdf::Page>> pages;
  int ready = 0;
};

}  // namespace rastercache::testing
