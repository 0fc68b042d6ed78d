/*
 * Checks the two ways the cache shrinks once its queue has drained: a trim of surplus whole-page
 * sizes right after rendering, and a release after sixty idle seconds that keeps only the pinned
 * raster. Time comes from the fixture's clock, so the tests step it by hand to either side of the
 * deadline. Most results are read from the log lines, which give the images and bytes dropped.
 */
#include <QCoreApplication>

#include <gtest/gtest.h>

#include "rastercache/DocumentCacheFixture.h"

namespace {

using rastercache::testing::Key;
using rastercache::testing::LoggedLines;

class IdleRelease : public rastercache::testing::DocumentCacheTest {
 protected:
  std::vector<std::string> linesStarting(const LoggedLines& logged, const std::string& prefix) {
    return logged.starting(prefix);
  }
  // Runs an empty thumbnail job, which drains the queue once more without storing a raster.
  void drainOnce() {
    cache->enqueueThumbnail(pages[2]->stableID(), nullptr, [] {});
    ASSERT_TRUE(drained());
  }
};

TEST_F(IdleRelease, ZoomingThroughFourSizesTrimsTheMiddleOne) {
  LoggedLines logged;
  // At 4 bytes a pixel the 900x1200 raster is 4,320,000 bytes, the figure in the trim line below.
  // The pinned size and the two newest stay.
  const int widths[] = {600, 900, 1200, 1500};  // the first one stays pinned as the smallest
  for (int width : widths) {
    ask(0, width, width * 4 / 3);
    ASSERT_TRUE(drained());
  }
  EXPECT_TRUE(holds(keyOf(0, 600, 800)));
  EXPECT_FALSE(holds(keyOf(0, 900, 1200)));
  EXPECT_TRUE(holds(keyOf(0, 1200, 1600)));
  EXPECT_TRUE(holds(keyOf(0, 1500, 2000)));
  EXPECT_EQ(linesStarting(logged, "render trim"),
            (std::vector<std::string>{"render trim dropped 1 images 4320000 bytes pin 600x800"}));
  expectConsistent();
}

TEST_F(IdleRelease, StripCellsAreNotTrimmed) {
  LoggedLines logged;
  // 3000 x 2000 is the largest whole page at this width; one more row makes the page a set of
  // cells.
  ask(0, 3000, 2001);
  ASSERT_TRUE(drained());
  ask(0, 3000, 2001);
  ASSERT_TRUE(drained());
  EXPECT_TRUE(linesStarting(logged, "render trim").empty());
}

TEST_F(IdleRelease, TheReleaseComesSixtySecondsAfterTheLastDrainOnce) {
  ask(0, 600, 800);
  ask(1, 600, 800);
  ASSERT_TRUE(drained());  // t = 0
  clock.advance(30);
  drainOnce();  // t = 30
  LoggedLines logged;
  // Reaches t = 89.9. A countdown left over from the first drain would have fired at 60; the one
  // from the second is due at 90, which the next step passes.
  clock.advance(59.9);
  EXPECT_TRUE(linesStarting(logged, "idle keep fit").empty());
  clock.advance(0.2);
  EXPECT_EQ(linesStarting(logged, "idle keep fit").size(), 1u);
  EXPECT_EQ(linesStarting(logged, "idle after docs 1 relieved 0").size(), 1u);
  clock.advance(600);
  EXPECT_EQ(linesStarting(logged, "idle keep fit").size(), 1u);
  EXPECT_FALSE(cache->idleRelease.has_value());
}

TEST_F(IdleRelease, ASnapshotOrARunningThumbnailHoldsItOff) {
  struct Case {
    const char* name;
    bool snapshot;
  };
  for (const Case c : {Case{"snapshot at 50 s", true}, Case{"thumbnail running", false}}) {
    SCOPED_TRACE(c.name);
    ask(0, 600, 800);
    ASSERT_TRUE(drained());
    LoggedLines logged;
    clock.advance(50);
    if (c.snapshot) {
      ASSERT_NE(cache->documentSnapshot(*document), nullptr);
    } else {
      renderer->hold();
      cache->enqueueThumbnail(pages[1]->stableID(), nullptr, renderer->heldJob());
      ASSERT_TRUE(rastercache::testing::waitUntil([&] { return cache->running; }));
    }
    // Reaches 150 s, past the first deadline at 60 and also past 110, where a countdown restarted
    // by the snapshot would end.
    clock.advance(100);
    EXPECT_TRUE(linesStarting(logged, "idle").empty());
    EXPECT_TRUE(holds(keyOf(0, 600, 800)));
    // The held thumbnail has to finish before the queue can drain.
    renderer->release();
    ASSERT_TRUE(drained());
    // Without this the next case would find its raster held and render nothing.
    cache->purgeAll();
  }
}

TEST_F(IdleRelease, OnlyThePinnedRasterSurvives) {
  struct Case {
    bool pinned;
    const char* line;
  };
  // Each raster is 600 x 800 x 4 = 1,920,000 bytes, so three make 5,760,000 and the two dropped
  // beside the pin 3,840,000.
  const Case cases[] = {
      {true, "idle keep fit 600x800 dropped 2 images 3840000 bytes was 3 images 5760000 bytes"},
      {false, "idle keep fit 0x0 dropped 3 images 5760000 bytes was 3 images 5760000 bytes"},
  };
  for (const Case& c : cases) {
    cache->purgeAll();
    for (int page = 0; page < 3; ++page) {
      ask(page, 600, 800);
      ASSERT_TRUE(drained());
    }
    // With no pin the release has nothing to spare, and its line gives the size as 0x0.
    if (!c.pinned) cache->pinnedFit.reset();
    const Key failed = keyOf(0, 10, 10);
    peek().setRetryDelay(failed, 8);
    peek().setRetryAt(failed, clock.now() + 8);
    LoggedLines logged;
    clock.advance(61);
    EXPECT_EQ(linesStarting(logged, "idle keep fit"), (std::vector<std::string>{c.line}));
    EXPECT_EQ(peek().state().images.size(), c.pinned ? 1u : 0u);
    if (c.pinned) {
      // The pin is on the page rendered last.
      EXPECT_TRUE(holds(keyOf(2, 600, 800)));
    }
    EXPECT_FALSE(cache->isRetryPending(failed));
    EXPECT_TRUE(cache->cachedPDFs.empty());
    expectConsistent();
  }
}

}  // namespace
