/*
 * Checks how the cache queues page renders and thumbnail jobs, backs off after failures, drops
 * late results, moves its pin and makes room before rendering. Tests mostly ask for a raster, wait
 * until the queue has drained, then read the cache's state, the renderer's recorded calls and the
 * count of ready signals. To act while a job is under way, a test holds the renderer before
 * queuing, waits for the job to start, acts, and releases before draining; in another order the
 * job could finish too early or the wait could not end.
 */
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <thread>

#include "rastercache/DocumentCacheFixture.h"

namespace {

using rastercache::MatchedRasterCache;
using rastercache::testing::gridOf;
using rastercache::testing::Key;
using rastercache::testing::kPageBounds;
using rastercache::testing::waitUntil;

class RenderScheduling : public rastercache::testing::DocumentCacheTest {};

TEST_F(RenderScheduling, ARequestRendersOnTheQueueIsStoredAndSignalledOnce) {
  ask(0, 600, 800);
  ASSERT_TRUE(drained());
  EXPECT_TRUE(holds(keyOf(0, 600, 800)));
  EXPECT_EQ(ready, 1);
  ASSERT_EQ(renders(), 1u);
  const auto call = renderer->recordedCalls().front();
  // Requests count pages from 0, the snapshot from 1.
  EXPECT_EQ(call.snapshot->pageNumber, 1);
  // The page is 600 x 800 points, so 600 x 800 pixels is one pixel per point, or 72 dots per inch.
  EXPECT_DOUBLE_EQ(call.dotsPerInch, 72);
  EXPECT_EQ(call.snapshot->document->fontOwner, document->stableID());
  ask(0, 600, 800);  // held: nothing queued
  EXPECT_TRUE(cache->high.empty());
  expectConsistent();
}

// A held thumbnail occupies the queue while the other jobs gather behind it, so what runs after
// the release depends on the scheduler and not on timing.
TEST_F(RenderScheduling, PagesBeforeThumbnailsAndCancelledThumbnailsStillRun) {
  std::vector<std::string> order;  // written on the queue thread only
  renderer->hold();
  auto wait = renderer->heldJob();
  cache->enqueueThumbnail(pages[2]->stableID(), nullptr, [&, wait] {
    wait();
    order.push_back("busy");
  });
  // The busy job must have left the queue before anything else is added, so that the later jobs
  // wait behind it.
  ASSERT_TRUE(waitUntil([&] { return cache->running; }));
  // The running thumbnail is cancelled by the page request but its closure already runs.
  auto cancelled = std::make_shared<raster::CancelFlag>();
  cancelled->cancel();
  cache->enqueueThumbnail(pages[1]->stableID(), cancelled, [&] { order.push_back("cancelled thumbnail"); });
  cache->enqueueThumbnail(pages[1]->stableID(), nullptr, [&] { order.push_back("thumbnail"); });
  ask(0, 600, 800);
  // A cancelled page slot at the head is passed over, neither rendered nor backed off.
  MatchedRasterCache::Slot skipped = cache->high.front();
  // The copied slot shares its flag with the real request; without a flag of its own, cancelling
  // it would cancel that request too.
  skipped.flag = std::make_shared<raster::CancelFlag>();
  skipped.flag->cancel();
  skipped.pageID = pages[1]->stableID();
  skipped.key = keyOf(1, 600, 800);
  skipped.page->key = *skipped.key;
  // At the front, the cancelled slot is met before the real request, which must still render.
  cache->high.push_front(skipped);
  renderer->release();
  ASSERT_TRUE(drained());
  EXPECT_EQ(order, (std::vector<std::string>{"busy", "cancelled thumbnail", "thumbnail"}));
  ASSERT_EQ(renders(), 1u);
  EXPECT_EQ(renderer->recordedCalls().front().snapshot->pageNumber, 1);
  EXPECT_FALSE(cache->isRetryPending(keyOf(1, 600, 800))) << "cancelling is not failing";
}

TEST_F(RenderScheduling, FailuresBackOffDoublingUpToEightSeconds) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
  };
  const Case cases[] = {
      {"rotated page", [&] { pages[0]->setRotation(90); }},
      {"render fails", [&] { renderer->fail = true; }},
      {"one pixel narrower", [&] { renderer->narrower = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases use the same page and size, so the purge has to end the previous case's back-off
    // for the delays to start at 0.4 again.
    cache->purgeAll();
    pages[0]->setRotation(0);
    renderer->fail = false;
    renderer->narrower = false;
    c.arrange();
    ready = 0;
    const Key key = keyOf(0, 600, 800);
    std::vector<double> delays;
    // Seven attempts reach the cap and stay there: 0.4 doubles to 6.4 at the fifth, the sixth
    // would be 12.8 but is held to 8, and the seventh is 8 again.
    for (int attempt = 0; attempt < 7; ++attempt) {
      ask(0, 600, 800);
      ASSERT_TRUE(drained());
      ASSERT_TRUE(cache->isRetryPending(key));
      const auto state = peek().state();
      delays.push_back(state.retryDelay.at(key));
      EXPECT_DOUBLE_EQ(state.retryAt.at(key), clock.now() + delays.back());
      // Stops 0.01 s before the retry time; the 0.02 s added below ends 0.01 s past it, so the
      // next round's request is let through.
      clock.advance(delays.back() - 0.01);
      EXPECT_GT(state.retryAt.at(key), clock.now());  // asked again too early: skipped
      clock.advance(0.02);
    }
    // Exact comparison works here because doubling a floating-point value loses no digits.
    EXPECT_EQ(delays, (std::vector<double>{0.4, 0.8, 1.6, 3.2, 6.4, 8, 8}));
    EXPECT_FALSE(holds(key));
    EXPECT_EQ(ready, 0);
  }
}

// Each case makes a render outdated while it is running. The finished raster must then vanish
// quietly: not stored, not signalled, and not counted as a failure that would delay the next
// request.
TEST_F(RenderScheduling, LateResultsAreDroppedWithoutBackOffOrSignal) {
  struct Case {
    const char* name;
    std::function<void()> meanwhile;
  };
  const Case cases[] = {
      {"purge", [&] { cache->purgeAll(); }},
      {"page edited", [&] { cache->invalidatePages({0}, document); }},
      {"page jobs cancelled", [&] { cache->cancelPageJobs(pages[0]->stableID()); }},
      {"document forgotten", [&] { cache->forgetDocument(document); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ready = 0;
    const Key key = keyOf(0, 600, 800);
    renderer->hold();
    ask(0, 600, 800);
    // The render must have begun first, otherwise the change would meet a request still in the
    // queue and there would be no late result.
    ASSERT_TRUE(renderer->waitForStart());
    c.meanwhile();
    renderer->release();
    ASSERT_TRUE(drained());
    EXPECT_FALSE(holds(key));
    EXPECT_FALSE(cache->isRetryPending(key));
    EXPECT_EQ(ready, 0);
    expectConsistent();
  }
}

TEST_F(RenderScheduling, PinFollowsTheSmallestWholePageRasterOfThePageLastStored) {
  // One request and the pin expected once it is stored; an empty pin means none is set.
  struct Step {
    int page, width, height, phaseX;
    std::optional<Key> pin;
  };
  const Key a1 = keyOf(0, 1000, 1300);
  const Key a3 = keyOf(0, 1000, 1300, 500);
  const Key b = keyOf(1, 1000, 1300);
  // The steps build on each other. The 2000 x 2600 raster is larger than a1, so the pin stays; a3
  // has the same size as a1 but is stored later, so it takes the pin.
  const Step steps[] = {
      {0, 1000, 1300, 0, a1},
      {0, 2000, 2600, 0, a1},
      {0, 1000, 1300, 500, a3},
      {1, 3000, 2001, 0, std::nullopt},  // strip-plan cells of B: the pin goes, none is set
      {1, 1000, 1300, 0, b},
  };
  for (const Step& step : steps) {
    ask(step.page, step.width, step.height, step.phaseX);
    ASSERT_TRUE(drained());
    EXPECT_EQ(cache->pinnedFit, step.pin) << step.width << "x" << step.height;
    expectConsistent();
  }
}

TEST_F(RenderScheduling, StoringAboveTheBudgetEvictsTheOldestButNeverThePin) {
  rastercache::testing::LoggedLines logged;
  ask(0, 2000, 2600);  // 20.8 MB, pinned
  ASSERT_TRUE(drained());
  ask(0, 2050, 2650);  // 21.7 MB
  ASSERT_TRUE(drained());
  renderer->hold();
  ask(0, 2100, 2700);  // 22.7 MB: over 48 MiB, the 2050 x 2650 raster goes, before the render is stored
  ASSERT_TRUE(renderer->waitForStart());
  {
    // The rasters held and the one rendering fit the budget together.
    const auto state = peek().state();
    // The ledger does not count the raster still rendering, so its four bytes per pixel are added
    // by hand.
    EXPECT_LE(state.ledger.total + 2100 * 2700 * 4, MatchedRasterCache::kBudgetBytes);
    EXPECT_EQ(state.images.size(), 1u);
  }
  renderer->release();
  ASSERT_TRUE(drained());
  EXPECT_TRUE(holds(keyOf(0, 2000, 2600)));
  EXPECT_FALSE(holds(keyOf(0, 2050, 2650)));
  EXPECT_TRUE(holds(keyOf(0, 2100, 2700)));
  EXPECT_LE(peek().state().ledger.total, MatchedRasterCache::kBudgetBytes);
  // The 20800000 bytes left are the pinned raster alone, which shows that room was made before the
  // new one was stored. A single line also shows that storing it evicted nothing more.
  EXPECT_EQ(logged.starting("cache evict"), (std::vector<std::string>{"cache evict 1 images 1 left bytes 20800000"}));
  expectConsistent();
}

TEST_F(RenderScheduling, RevisionBytesAreWrittenOncePerRevision) {
  rastercache::testing::LoggedLines logged;
  // Counts the lines logged so far, so the later expectation of 2 includes the first write.
  const auto bytesLines = [&] { return logged.starting("revision bytes ").size(); };
  ask(0, 600, 800);
  ask(1, 600, 800);
  ASSERT_TRUE(drained());
  EXPECT_TRUE(cache->documentSnapshot(*document) != nullptr);  // as the thumbnails take it
  EXPECT_EQ(bytesLines(), 1u);
  document->insertBlankPage(3, {0, 0, 300, 300});
  // Without this the request below would find the held raster of page 0 and need no new bytes.
  cache->invalidatePages({0}, document);
  ask(0, 600, 800);
  ASSERT_TRUE(drained());
  EXPECT_EQ(bytesLines(), 2u);
  EXPECT_TRUE(holds(keyOf(0, 600, 800)));
}

TEST_F(RenderScheduling, TheWorkerDocumentOpensOnlyWhenTheProjectionAllowsIt) {
  struct Case {
    std::int64_t footprintMiB;
    const char* line;
  };
  // Both rows project 140 MB above the footprint: 1040 is held back and 940 is let through, so the
  // limit lies between them.
  const Case cases[] = {
      {900, "worker-gate hold footprint 900 MB projected 1040 MB footprint 900 MB"},
      {800, "worker-gate open footprint 800 MB projected 940 MB footprint 800 MB"},
  };
  for (const Case& c : cases) {
    cache->purgeAll();
    // Set before the request, since the gate reads the footprint while the render is prepared.
    figures.footprintBytes = c.footprintMiB << 20;
    rastercache::testing::LoggedLines logged;
    ask(0, 1000, 1000);
    ASSERT_TRUE(drained());
    const std::string worker = c.footprintMiB == 800 ? "1" : "0";
    const auto has = [&](const std::string& prefix) { return !logged.starting(prefix).empty(); };
    EXPECT_TRUE(has(c.line)) << c.footprintMiB;
    EXPECT_TRUE(has("prepare 1000x1000 worker " + worker)) << c.footprintMiB;
    ASSERT_EQ(renders(), 1u);
    const auto& documentCopy = *renderer->recordedCalls().back().snapshot->document;
    EXPECT_EQ(documentCopy.workerPDF != nullptr, worker == "1");
    // Both band workers draw one recording of the page: the worker is given the same parsed copy, not a
    // second one.
    if (documentCopy.workerPDF) {
      EXPECT_EQ(documentCopy.workerPDF, documentCopy.pdf);
    }
    // Clears the recorded calls so that the next row can again expect exactly one render.
    renderer->forgetCalls();
  }
}

// The held thumbnail keeps the page request waiting in the queue. If that request owned its page,
// the page would outlive the document; instead it finds the page gone when its turn comes and ends
// without a render or a signal.
TEST_F(RenderScheduling, QueuedRequestsDoNotKeepAClosedDocumentsPagesAlive) {
  renderer->hold();
  cache->enqueueThumbnail(pages[2]->stableID(), nullptr, renderer->heldJob());
  ASSERT_TRUE(waitUntil([&] { return cache->running; }));
  ask(0, 600, 800);
  // A weak pointer watches the page without keeping it alive, so it expires once the last owner
  // lets go.
  const std::weak_ptr<pdf::Page> watched = pages[0];
  pages.clear();
  document.reset();
  EXPECT_TRUE(watched.expired());
  renderer->release();
  ASSERT_TRUE(drained());
  EXPECT_EQ(renders(), 0u);
  EXPECT_EQ(ready, 0);
}

}  // namespace
