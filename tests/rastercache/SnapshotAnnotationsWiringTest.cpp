// The cache's page snapshots and the thumbnails' carry the page's annotations, sorted on the main thread, and
// a snapshot sorted before an edit is never handed to a later render.

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "forms/NameDrawOp.h"
#include "platform/pdf/Annotation.h"
#include "platform/text/FontService.h"
#include "rastercache/BarPages.h"
#include "rastercache/DocumentCacheFixture.h"
#include "rastercache/ThumbnailFixture.h"

namespace {

using rastercache::MatchedRasterCache;
using rastercache::testing::gridOf;
using rastercache::testing::kPageBounds;

// The list holds one operation for page 0 and is shared and const, so a test can pass it to a
// request or a store and later compare the same list with what a snapshot carries.
MatchedRasterCache::DrawOps opsOn(const gfx::Rect& bounds) {
  forms::NameDrawOp op{.pageIndex = 0,
                       .text = "Ada",
                       .bounds = bounds,
                       .font = *text::FontService::fontNamed("Helvetica", 12),
                       .chrome = {}};
  return std::make_shared<const std::vector<forms::NameDrawOp>>(std::vector{op});
}

class SnapshotAnnotationsWiring : public rastercache::testing::DocumentCacheTest {
 protected:
  // The square is on the page before any request is made, so the first snapshot already has one
  // mark to show. The pointer is kept so that a test can edit the same annotation afterwards.
  SnapshotAnnotationsWiring() {
    square = pdf::Annotation::create("Square", {100, 100, 50, 40});
    square->setColor(gfx::Rgba{1, 0, 0, 1});
    pages[0]->annotations().add(square);
  }
  void askWith(MatchedRasterCache::DrawOps ops, int phaseX) {
    cache->requestPage(pages[0], pages[0]->stableID(), gridOf(600, 800, phaseX), pdf::Box::crop, std::move(ops),
                       kPageBounds, kPageBounds);
  }
  // Needs at least one recorded call, since back() of an empty list is undefined; the tests wait
  // for the queue to drain first. The returned pointer keeps that snapshot alive for comparisons
  // after later renders.
  std::shared_ptr<const raster::RasterPageSnapshot> lastSnapshot() {
    return renderer->recordedCalls().back().snapshot;
  }

  std::shared_ptr<pdf::Annotation> square;
};

TEST_F(SnapshotAnnotationsWiring, PreparedSnapshotsFollowEditsAndOperations) {
  ask(0, 600, 800);
  ASSERT_TRUE(drained());
  const auto plain = lastSnapshot();
  ASSERT_EQ(plain->annotationMarks.size(), 1u);
  EXPECT_EQ(plain->annotationMarks[0].bounds, (gfx::Rect{100, 100, 50, 40}));
  EXPECT_EQ(plain->annotationMarks[0].displayBox, pdf::Box::crop);
  EXPECT_TRUE(plain->annotationMarks[0].appearance);
  EXPECT_TRUE(plain->ops.empty());

  // The operations given with a request are sorted with the page's annotations.
  askWith(opsOn({300, 300, 100, 20}), 500);
  ASSERT_TRUE(drained());
  const auto withOps = lastSnapshot();
  ASSERT_EQ(withOps->ops.size(), 1u);
  EXPECT_EQ(withOps->ops[0].bounds, (gfx::Rect{300, 300, 100, 20}));
  EXPECT_EQ(withOps->annotationMarks.size(), 1u);
  EXPECT_TRUE(cache->prepared.empty()) << "prepared snapshots go once the queue is drained";

  // An edit of the page's annotations reaches renders through the page's invalidation.
  square->setBounds({120, 130, 50, 40});
  cache->invalidatePages({0}, document);
  ask(0, 600, 800);
  ASSERT_TRUE(drained());
  const auto edited = lastSnapshot();
  ASSERT_EQ(edited->annotationMarks.size(), 1u);
  EXPECT_EQ(edited->annotationMarks[0].bounds, (gfx::Rect{120, 130, 50, 40}));
}

using ThumbnailAnnotations = rastercache::testing::ThumbnailTest;

TEST_F(ThumbnailAnnotations, MatchedThumbnailsCarryTheSortedAnnotations) {
  open(rastercache::testing::barPagesPdf({100}));
  auto square = pdf::Annotation::create("Square", {100, 100, 50, 40});
  document->page(0)->annotations().add(square);
  const auto ops = opsOn({300, 300, 100, 20});
  // open() has already linked the store to a provider that returns no operations. Linking again
  // before the row appears makes this render take the test's operation instead.
  store->link(document, [ops](int) { return *ops; });
  store->pageAppeared(0);
  ASSERT_TRUE(settle());
  const auto calls = renderer->recordedCalls();
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_TRUE(calls[0].thumbnail);
  const auto& snapshot = *calls[0].snapshot;
  ASSERT_EQ(snapshot.annotationMarks.size(), 1u);
  EXPECT_EQ(snapshot.annotationMarks[0].bounds, (gfx::Rect{100, 100, 50, 40}));
  // Thumbnails place their marks by the media box, while the page requests above use the crop box.
  EXPECT_EQ(snapshot.annotationMarks[0].displayBox, pdf::Box::media);
  // The provider returned a copy of the list, so the comparison is by content, not by pointer.
  EXPECT_EQ(snapshot.ops, *ops);
}

}  // namespace
