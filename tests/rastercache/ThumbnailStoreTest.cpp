// The thumbnail store's sizes, its order of renders, the coalescing of edits, and the back-off of pages
// that fail, on the manual clock with the fake renderer.

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <cstdlib>

#include "platform/pdf/Page.h"
#include "rastercache/ThumbnailFixture.h"

namespace rastercache::testing {
namespace {

const std::string kTenPages = barPagesPdf({10, 20, 30, 40, 50, 60, 70, 80, 90, 100});

// `fit` is the size before the screen's scale is applied and `pixels` the size after it. A letter
// page at width 120 is 792 * 120 / 612 = 155.3 high, so 155, and at scale 2 the image is 240 x
// 310. An empty `screen` stands for no screen and counts as scale 2.
struct SizeCase {
  const char* name;
  int width;
  int height;
  int rotation;
  std::optional<double> screen;
  bool matched;
  QSize fit;
  QSize pixels;
};

TEST_F(ThumbnailTest, SizesFitTheBoxAtTheScreensScale) {
  const SizeCase cases[] = {
      {"letter", 612, 792, 0, 2.0, false, {120, 155}, {240, 310}},
      {"letter matched", 612, 792, 0, 2.0, true, {120, 155}, {240, 310}},
      {"letter turned", 612, 792, 90, 2.0, true, {120, 93}, {240, 186}},
      {"letter upside down", 612, 792, 180, 2.0, false, {120, 155}, {240, 310}},
      {"wide strip", 2000, 10, 0, 2.0, false, {120, 1}, {240, 2}},
      {"no screen", 612, 792, 0, std::nullopt, false, {120, 155}, {240, 310}},
      {"plain screen", 612, 792, 0, 1.0, true, {120, 155}, {120, 155}},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    matched = c.matched;
    scale = c.screen;
    open(barPagesPdf({10}, c.width, c.height));
    // The rotation is set after the store is made but before the row appears. A quarter turn swaps
    // the sides, so letter becomes 612 * 120 / 792 = 92.7, so 93 high.
    document->page(0)->setRotation(c.rotation);
    // The renderer outlives the stores of the single cases, so its calls are cleared to count this
    // case alone.
    renderer->forgetCalls();
    EXPECT_EQ(store->fitSize(*document->page(0)), c.fit);
    store->pageAppeared(0);
    ASSERT_TRUE(settle());
    const QImage image = store->image(0);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), c.pixels);
    EXPECT_EQ(image.devicePixelRatio(), c.screen.value_or(2));
    // Turned pages are drawn on the main thread even with matched rendering on.
    EXPECT_EQ(renderedPages().size(), c.matched && c.rotation == 0 ? 1u : 0u);
  }
}

TEST_F(ThumbnailTest, ThePrimaryScreensScaleCounts) {
  // Also run with QT_SCALE_FACTOR=2, where the offscreen screen reports 2.
  ASSERT_TRUE(qobject_cast<QGuiApplication*>(QCoreApplication::instance()));
  const double dpr = QGuiApplication::primaryScreen()->devicePixelRatio();
  if (const char* factor = std::getenv("QT_SCALE_FACTOR"); factor && std::string(factor) == "2") {
    EXPECT_EQ(dpr, 2);
  }
  ThumbnailStore::Environment platform = environment();
  // Without a callback the store asks the primary screen, so the expected pixels are worked out
  // from the scale that Qt reports.
  platform.screenScale = nullptr;
  ThumbnailStore onScreen(std::move(platform));
  EXPECT_EQ(onScreen.pixelSize({120, 155}), QSize(int(std::round(120 * dpr)), int(std::round(155 * dpr))));
}

// Rows 4 ... renders held at page 4 while the rows listed come and go, then everything let go.
struct OrderCase {
  const char* name;
  std::vector<std::pair<int, bool>> rows;  // index, appeared (true) or disappeared
  std::vector<int> order;
};

// Page 4 is held in the renderer so that the other rows queue up behind it, and the order of the
// finished renders then shows the queue's order. With 5, 6, 7 waiting, row 5 leaving and returning
// gives 6, 7, 5, while a second appearance of a row already waiting changes nothing.
TEST_F(ThumbnailTest, RowsRenderInTheOrderTheyAppeared) {
  const OrderCase cases[] = {
      {"in order", {{5, true}, {6, true}, {7, true}}, {4, 5, 6, 7}},
      {"back again goes last", {{5, true}, {6, true}, {7, true}, {5, false}, {5, true}}, {4, 6, 7, 5}},
      {"gone before its turn", {{5, true}, {6, true}, {5, false}}, {4, 6}},
      {"twice is once", {{5, true}, {5, true}}, {4, 5}},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.name);
    open(kTenPages);
    renderer->forgetCalls();
    renderer->hold();
    store->pageAppeared(4);
    ASSERT_TRUE(renderer->waitForStart());
    for (const auto& [index, appeared] : c.rows) appeared ? store->pageAppeared(index) : store->pageDisappeared(index);
    renderer->release();
    ASSERT_TRUE(settle());
    EXPECT_EQ(renderedPages(), c.order);
    EXPECT_EQ(store->imagePages().size(), c.order.size());
  }
}

TEST_F(ThumbnailTest, ARowLeavingMidRenderCancelsIt) {
  open(kTenPages);
  renderer->hold();
  store->pageAppeared(4);
  ASSERT_TRUE(renderer->waitForStart());
  ASSERT_TRUE(store->renderFlags.contains(4));
  // Copied before the row leaves, so the flag can still be read if the store drops its entry.
  const auto flag = store->renderFlags.at(4);
  store->pageDisappeared(4);
  EXPECT_TRUE(flag->isCancelled());
  // The held render is let go only after the cancellation; the call stays recorded, but no image
  // is kept and changed() is not sent.
  renderer->release();
  ASSERT_TRUE(settle());
  EXPECT_EQ(renderedPages(), std::vector<int>{4});
  EXPECT_TRUE(store->images.empty());
  EXPECT_TRUE(store->pending.empty());
  EXPECT_EQ(stored, 0);
}

// Each edit restarts the 50 ms wait. The second comes 10 ms after the first, and 49 ms later the
// clock is 59 ms past the first edit but still short of 50 ms past the second, so nothing renders.
// Another 2 ms makes it 51 and both edits are served by one render.
TEST_F(ThumbnailTest, EditsCloseTogetherRenderOnce) {
  matched = false;
  open(kTenPages);
  store->pageAppeared(0);
  ASSERT_TRUE(settle());
  ASSERT_EQ(renders, 1);
  store->invalidate({0}, false);
  clock.advance(0.010);
  store->invalidate({0}, false);
  clock.advance(0.049);
  ASSERT_TRUE(settle());
  EXPECT_EQ(renders, 1) << "no pump before 50 ms after the second edit";
  EXPECT_FALSE(store->image(0).isNull()) << "the old image stays on screen meanwhile";
  clock.advance(0.002);
  ASSERT_TRUE(settle());
  EXPECT_EQ(renders, 2);
  // A full second more brings no further render, so the first edit left no timer of its own
  // behind.
  clock.advance(1);
  ASSERT_TRUE(settle());
  EXPECT_EQ(renders, 2);
  EXPECT_EQ(stored, 2);
  EXPECT_TRUE(store->stale.empty());
}

// The clock is not moved here: when the outdated render ends, its result is dropped and the page
// is rendered again without the edit delay. Hence two renders but one stored image.
TEST_F(ThumbnailTest, AnEditDuringItsRenderDiscardsTheResult) {
  open(kTenPages);
  renderer->hold();
  store->pageAppeared(0);
  ASSERT_TRUE(renderer->waitForStart());
  store->invalidate({0}, false);
  renderer->release();
  ASSERT_TRUE(settle());
  EXPECT_EQ(renderedPages(), (std::vector<int>{0, 0}));
  EXPECT_EQ(stored, 1);
  EXPECT_FALSE(store->image(0).isNull());
  EXPECT_TRUE(store->stale.empty());
}

TEST_F(ThumbnailTest, AnOffScreenEditDropsTheImageUntilTheRowReturns) {
  matched = false;
  open(kTenPages);
  store->pageAppeared(3);
  ASSERT_TRUE(settle());
  ASSERT_FALSE(store->image(3).isNull());
  store->pageDisappeared(3);
  EXPECT_FALSE(store->image(3).isNull()) << "leaving keeps the image";
  // The index -1 names no page and must be passed over without disturbing the drop of page 3.
  store->invalidate({3, -1}, false);
  EXPECT_TRUE(store->image(3).isNull());
  EXPECT_TRUE(store->imagePages().empty());
  // Well past the edit delay there is still no second render, since a page off screen waits for
  // its row to appear.
  clock.advance(1);
  ASSERT_TRUE(settle());
  EXPECT_EQ(renders, 1);
  store->pageAppeared(3);
  ASSERT_TRUE(settle());
  EXPECT_EQ(renders, 2);
  EXPECT_FALSE(store->image(3).isNull());
  EXPECT_EQ(stored, 2);
}

TEST_F(ThumbnailTest, MatchedRenderingDecidesThePath) {
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on ? "matched" : "plain");
    matched = on;
    open(kTenPages);
    renderer->forgetCalls();
    // The counters belong to the fixture and not to the store, so they are reset for each path.
    renders = stored = 0;
    for (int index = 0; index < 4; ++index) store->pageAppeared(index);
    ASSERT_TRUE(settle());
    EXPECT_EQ(renderedPages().size(), on ? 4u : 0u);
    // The overlay provider is called once for each render on both paths, which is why this count
    // is 4 even where the fake renderer saw nothing.
    EXPECT_EQ(renders, 4);
    EXPECT_EQ(stored, 4);
    EXPECT_EQ(store->imagePages(), (std::set<int>{0, 1, 2, 3}));
  }
}

// Page 1 occupies the renderer while a thumbnail and then page 2 are queued. Page 2 must still run
// before the thumbnail that was queued earlier, which gives the order page, page, thumbnail.
TEST_F(ThumbnailTest, AThumbnailWaitsBehindTheEditorsPages) {
  open(kTenPages);
  const auto page = [&](int index) { return document->page(index); };
  const auto ask = [&](int index) {
    cache->requestPage(page(index), page(index)->stableID(), gridOf(300, 400), pdf::Box::crop, nullptr, kPageBounds,
                       kPageBounds);
  };
  renderer->hold();
  ask(1);
  ASSERT_TRUE(renderer->waitForStart());
  store->pageAppeared(0);
  ask(2);
  renderer->release();
  ASSERT_TRUE(settle());
  const auto calls = renderer->recordedCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_FALSE(calls[0].thumbnail);
  EXPECT_FALSE(calls[1].thumbnail);
  EXPECT_TRUE(calls[2].thumbnail);
  EXPECT_FALSE(calls[2].allowWorkerDocument);
  EXPECT_EQ(calls[2].edges.rawValue, 15);
  EXPECT_EQ(stored, 1);
}

// The wait doubles after each failure, from 0.4 s up to a limit of 8 s: after 6.4 the next would
// be 12.8 and becomes 8. Exact comparison of the delays works because doubling a floating-point
// number adds no rounding error.
TEST_F(ThumbnailTest, AFailingPageBacksOffUntilItRenders) {
  open(kTenPages);
  renderer->fail = true;
  store->pageAppeared(0);
  ASSERT_TRUE(settle());
  ASSERT_EQ(renderedPages().size(), 1u);
  std::size_t tries = 1;
  for (const double delay : {0.4, 0.8, 1.6, 3.2, 6.4, 8.0, 8.0}) {
    SCOPED_TRACE(delay);
    EXPECT_EQ(store->retryDelay.at(0), delay);
    // Turns go by, the row comes and goes: nothing is tried before the delay is over.
    for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
    // A row that leaves and returns must not shorten the wait, or scrolling back and forth would
    // retry a failing page again and again.
    store->pageDisappeared(0);
    store->pageAppeared(0);
    // Stops 10 ms short of the delay, where no new try is allowed; the 20 ms added below pass it
    // by 10 ms and bring exactly one.
    clock.advance(delay - 0.01);
    ASSERT_TRUE(settle());
    EXPECT_EQ(renderedPages().size(), tries);
    clock.advance(0.02);
    ASSERT_TRUE(settle());
    EXPECT_EQ(renderedPages().size(), ++tries);
  }
  renderer->fail = false;
  // The last failure left a delay of 8 s, so this brings the next try, which succeeds and removes
  // the page's delay.
  clock.advance(8);
  ASSERT_TRUE(settle());
  EXPECT_EQ(renderedPages().size(), tries + 1);
  EXPECT_FALSE(store->image(0).isNull());
  EXPECT_TRUE(store->retryDelay.empty());
  EXPECT_EQ(stored, 1);
}

TEST_F(ThumbnailTest, AnEditEndsTheBackOff) {
  open(kTenPages);
  renderer->fail = true;
  store->pageAppeared(0);
  ASSERT_TRUE(settle());
  // Passes the first delay of 0.4 s, so a second try fails and the delay doubles to 0.8 s.
  clock.advance(0.5);
  ASSERT_TRUE(settle());
  ASSERT_EQ(store->retryDelay.at(0), 0.8);
  renderer->fail = false;
  store->invalidate({0}, false);
  EXPECT_TRUE(store->retryDelay.empty());
  // The 50 ms of the edit delay are enough, though the back-off would have lasted 0.8 s. The three
  // renders are the two failures and this one.
  clock.advance(0.05);
  ASSERT_TRUE(settle());
  EXPECT_EQ(renderedPages().size(), 3u);
  EXPECT_FALSE(store->image(0).isNull());
}

TEST_F(ThumbnailTest, PagesTheDocumentLacksLoseTheirImages) {
  matched = false;
  open(kTenPages);
  store->pageAppeared(9);
  ASSERT_TRUE(settle());
  ASSERT_FALSE(store->image(9).isNull());
  document->removePage(9);
  // The page is removed first, so index 9 lies beyond the nine pages left when the store gets to
  // it. It must drop the image and the stale mark without starting a render, or the index would
  // stay stale for good.
  store->invalidate({9}, true);
  clock.advance(0.05);
  ASSERT_TRUE(settle());
  EXPECT_TRUE(store->image(9).isNull());
  EXPECT_TRUE(store->stale.empty());
  EXPECT_EQ(renders, 1);
}

// A window of rows scrolled down a long document and back: the images of rows that left stay within the
// budget, those on screen are always kept, and a row whose image went renders again when it returns.
TEST_F(ThumbnailTest, ImagesOffScreenStayWithinTheirBudget) {
  constexpr int kPages = 300;
  constexpr int kRows = 12;
  open(barPagesPdf(std::vector<int>(kPages, 10)));
  ASSERT_EQ(scale, 2.0);
  const auto showRows = [&](int first) {
    for (int index = first; index < first + kRows; ++index) store->pageAppeared(index);
  };
  const auto checkBudget = [&](int first) {
    EXPECT_LE(store->hiddenImageBytes(), ThumbnailStore::kHiddenImageBudget) << "rows from " << first;
    for (int index = first; index < first + kRows; ++index)
      ASSERT_FALSE(store->image(index).isNull()) << "row " << index << " on screen from " << first;
  };
  showRows(0);
  ASSERT_TRUE(settle());
  checkBudget(0);
  const qsizetype oneImage = store->image(0).sizeInBytes();
  // One image is 240 x 320 pixels of 4 bytes, 307200 bytes; all pages are alike, so the sums below
  // can be counted in whole images.
  ASSERT_EQ(oneImage, 240 * 320 * 4);
  for (int first = 1; first + kRows <= kPages; ++first) {
    store->pageDisappeared(first - 1);
    store->pageAppeared(first + kRows - 1);
    // Settling at every eighth step is often enough: a row stays on screen for 12 steps, so its
    // image is drawn before it leaves and then counts as hidden.
    if (first % 8 == 0 || first + kRows == kPages) {
      ASSERT_TRUE(settle());
      checkBudget(first);
    }
  }
  ASSERT_TRUE(settle());
  const int lastFirst = kPages - kRows;
  // Images are dropped only as far as needed, so less than one image's worth of the budget is left
  // free.
  EXPECT_GT(store->hiddenImageBytes(), ThumbnailStore::kHiddenImageBudget - oneImage) << "the budget is used";
  EXPECT_EQ(store->imageBytes(), store->hiddenImageBytes() + kRows * oneImage);
  // The rows that left last are the ones kept.
  EXPECT_FALSE(store->image(lastFirst - 1).isNull());
  EXPECT_TRUE(store->image(0).isNull());
  EXPECT_EQ(store->imagePages().size(), static_cast<std::size_t>(store->imageBytes() / oneImage));

  // Back to the top: the rows render again, and the ones just left are now the newest hidden images.
  renderer->forgetCalls();
  // These rows leave just before the top ones appear, which makes their 12 images the newest
  // hidden ones. Those have to survive while the top rows are drawn again.
  for (int index = lastFirst; index < kPages; ++index) store->pageDisappeared(index);
  showRows(0);
  ASSERT_TRUE(settle());
  checkBudget(0);
  std::vector<int> rendered = renderedPages();
  // Sorted because this checks which rows were rendered, not in what order.
  std::sort(rendered.begin(), rendered.end());
  std::vector<int> top(kRows);
  std::iota(top.begin(), top.end(), 0);
  EXPECT_EQ(rendered, top);
  for (int index = lastFirst; index < kPages; ++index) EXPECT_FALSE(store->image(index).isNull()) << index;
}

}  // namespace
}  // namespace rastercache::testing
