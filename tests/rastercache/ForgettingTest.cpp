/*
 * Renders three pages into the cache, then checks what goes when pages are invalidated, a document
 * is forgotten or purged, or the whole cache is purged. The checks cover the stored rasters, the
 * cached document bytes and the numbers that make up a key: the page's revision and the cache's
 * generation. Because keyOf builds its key from the current revision, the same call can name a
 * different raster before and after an invalidation.
 */
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <thread>

#include "rastercache/DocumentCacheFixture.h"

namespace {

using rastercache::testing::Key;

class Forgetting : public rastercache::testing::DocumentCacheTest {
 protected:
  // Whole-page rasters of all three pages, as renders leave them.
  void renderAll() {
    // Each page is drained before the next is asked for, since a request for another page cancels
    // the page work still queued.
    for (int page = 0; page < 3; ++page) {
      ask(page, 600, 800);
      ASSERT_TRUE(drained());
    }
  }
  std::size_t cachedDocuments() const { return cache->cachedPDFs.size(); }
};

TEST_F(Forgetting, InvalidatingOnePageKeepsTheOthers) {
  renderAll();
  // These keys are taken before the call: afterwards keyOf(1, ...) names revision 1, which would
  // not show that the raster at revision 0 is gone.
  const Key first = keyOf(0, 600, 800), second = keyOf(1, 600, 800), third = keyOf(2, 600, 800);
  cache->invalidatePages({1}, document);
  EXPECT_TRUE(holds(first));
  EXPECT_FALSE(holds(second));
  EXPECT_TRUE(holds(third));
  EXPECT_EQ(keyOf(1, 600, 800).revision, second.revision + 1);
  EXPECT_EQ(document->rasterRevision(), 1u);
  EXPECT_EQ(cachedDocuments(), 0u);
  EXPECT_TRUE(cache->prepared.empty());
  expectConsistent();
  // The next request of the edited page renders again, from fresh bytes.
  ask(1, 600, 800);
  ASSERT_TRUE(drained());
  EXPECT_TRUE(holds(keyOf(1, 600, 800)));
  EXPECT_EQ(renderer->recordedCalls().back().snapshot->document->generation, 1u);
}

TEST_F(Forgetting, InvalidatingNothingChangesNothing) {
  renderAll();
  struct Case {
    const char* name;
    std::vector<int> indices;
    bool withDocument;
  };
  // The document's pages are 0 to 2, so -1, 3 and 99 all miss. The cases share one render, so a
  // change made by an earlier case would also fail the later ones.
  const Case cases[] = {{"no document", {0}, false}, {"empty set", {}, true}, {"missing pages", {-1, 3, 99}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cache->invalidatePages(c.indices, c.withDocument ? document : nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(document->rasterRevision(), 0u);
    EXPECT_EQ(peek().state().images.size(), 3u);
    EXPECT_EQ(cachedDocuments(), 1u);
    EXPECT_EQ(keyOf(0, 600, 800).revision, 0u);
  }
}

TEST_F(Forgetting, ForgettingADocumentResetsItsPagesToRevisionZero) {
  renderAll();
  // Raises the page to revision 1 first, so that the return to 0 can be seen.
  cache->invalidatePages({0}, document);
  ASSERT_EQ(keyOf(0, 600, 800).revision, 1u);
  cache->forgetDocument(document);
  EXPECT_EQ(keyOf(0, 600, 800).revision, 0u);
  EXPECT_TRUE(peek().state().images.empty());
  EXPECT_EQ(cachedDocuments(), 0u);
  EXPECT_FALSE(servingNow().has_value());
  EXPECT_FALSE(cache->idleRelease.has_value());
  expectConsistent();
}

TEST_F(Forgetting, AfterAPurgeNothingIsFoundAndRequestsQueueAgain) {
  renderAll();
  cache->purgeAll();
  // Asked for at 300x400 because a raster of exactly the requested size is never given as an
  // interim image; a 600x800 one left behind would be found.
  for (int page = 0; page < 3; ++page)
    EXPECT_FALSE(cache->interimImage(pages[page]->stableID(), pdf::Box::crop, 300, 400).has_value());
  EXPECT_EQ(cachedDocuments(), 0u);
  EXPECT_GT(renderer->scratchReleases.load(), 0);
  ask(0, 600, 800);
  EXPECT_EQ(cache->high.size(), 1u);
  expectConsistent();
}

TEST_F(Forgetting, PurgingADocumentRendersEveryPageFromTheNewBytes) {
  renderAll();
  // pages[0] still stands for the same page after the move, so its next render must carry number
  // 3, which is index 2 counted from one.
  document->movePage(0, 2);
  cache->purgeDocument(document);
  EXPECT_TRUE(peek().state().images.empty());
  EXPECT_EQ(document->rasterRevision(), 1u);
  ask(0, 600, 800);  // the page that moved to the end
  ASSERT_TRUE(drained());
  EXPECT_EQ(renderer->recordedCalls().back().snapshot->pageNumber, 3);
}

TEST_F(Forgetting, CallsOffTheMainThreadActOneTurnLater) {
  renderAll();
  struct Case {
    const char* name;
    std::function<void()> call;
    std::function<bool()> done;
  };
  const Case cases[] = {
      {"invalidate", [&] { cache->invalidatePages({2}, document); }, [&] { return !holds(keyOf(2, 600, 800)); }},
      {"forget", [&] { cache->forgetDocument(document); }, [&] { return peek().state().images.empty(); }},
      {"purge", [&] { cache->purgeAll(); }, [&] { return peek().state().ledger.generation == 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fills the cache again after the previous case emptied part or all of it, so that done()
    // starts out false.
    renderAll();
    // The join means the call has already returned when done() is first checked, so a false there
    // shows the work waits for the main thread's event loop.
    std::thread(c.call).join();
    EXPECT_FALSE(c.done());
    QCoreApplication::processEvents();
    EXPECT_TRUE(c.done());
    expectConsistent();
  }
}

}  // namespace
