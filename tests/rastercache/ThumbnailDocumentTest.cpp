// Thumbnail stores as open documents own them: pages that move, go and come, two documents sharing the
// raster queue while the editor asks for pages, and a document closed while its thumbnail renders.

#include <QCoreApplication>

#include "document/PDFFileDocument.h"
#include "document/PageOperations.h"
#include "platform/pdf/Page.h"
#include "rastercache/PlainPageRenderer.h"
#include "rastercache/ThumbnailFixture.h"

namespace rastercache::testing {
namespace {

// Makes every document's store over the fixture's cache.
class FixtureCaches final : public document::PageImageCaches {
 public:
  // Keeps the function rather than a finished environment, so each store gets one built from the
  // fixture's settings at the moment it is made.
  explicit FixtureCaches(std::function<ThumbnailStore::Environment()> environment)
      : environment_(std::move(environment)) {}
  std::unique_ptr<document::ThumbnailStore> makeThumbnailStore() override {
    return std::make_unique<ThumbnailStore>(environment_());
  }
  // Purging and forgetting do nothing here, so closing or changing a document leaves the fixture's
  // cache as it is.
  void purgeDocument(const std::shared_ptr<pdf::Document>&) override {}
  void forgetDocument(const std::shared_ptr<pdf::Document>&) override {}

 private:
  std::function<ThumbnailStore::Environment()> environment_;
};

class ThumbnailDocumentTest : public ThumbnailTest {
 protected:
  // The registered object is a local, so the registration is withdrawn before it goes out of
  // scope. The store therefore has to be made while initWithData runs; it keeps its own
  // environment and does not need the factory later.
  std::unique_ptr<document::PDFFileDocument> openDocument(const std::string& bytes) {
    FixtureCaches caches([this] { return environment(); });
    document::registerPageImageCaches(&caches);
    auto opened = document::PDFFileDocument::initWithData(
        core::ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    document::registerPageImageCaches(nullptr);
    return opened;
  }
  static ThumbnailStore& storeOf(document::PDFFileDocument& opened) {
    // A cast to a reference throws std::bad_cast if the document owns another kind of store, so a
    // wrong setup ends the test at once.
    return dynamic_cast<ThumbnailStore&>(opened.thumbnails());
  }
  // Runs events and the clock until the store has drawn everything it waits for.
  static bool drawn(ThumbnailStore& thumbnails, core::ManualClock& clock) {
    return waitUntil([&] {
      // The manual clock stands still unless it is advanced, so each poll moves it 50 ms. Without
      // this, pages waiting for the edit delay or for a retry would never be drawn.
      clock.advance(0.05);
      return !thumbnails.running && thumbnails.pending.empty() && thumbnails.stale.empty();
    });
  }
};

TEST_F(ThumbnailDocumentTest, AfterPagesMoveGoAndComeEveryThumbnailShowsThePageNowAtItsIndex) {
  matched = false;
  auto opened = openDocument(barPagesPdf({10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
  ThumbnailStore& thumbnails = storeOf(*opened);
  for (int index = 0; index < 10; ++index) thumbnails.pageAppeared(index);
  ASSERT_TRUE(drawn(thumbnails, clock));
  ASSERT_EQ(thumbnails.imagePages().size(), 10u);

  // The bars go from 10, 20, 30, 40 ... to 30, 10, 20, 40 ... by the move, then lose 60 at index
  // 5, then gain 5 at index 7. The document reports each step before the next one, so the store
  // has to follow the indices through three changes.
  document::movePage(*opened->pdf(), {2}, 0);
  opened->documentDidChange();
  opened->pdf()->removePage(5);
  opened->documentDidChange();
  const std::string insertedBytes = barPagesPdf({5});
  const auto inserted = pdf::Document::open(
      core::ByteView(reinterpret_cast<const std::uint8_t*>(insertedBytes.data()), insertedBytes.size()));
  document::insertPages(*inserted, *opened->pdf(), 7);
  opened->documentDidChange();
  ASSERT_EQ(opened->pdf()->pageCount(), 10);
  // No row appears again after the changes: the ten rows are still on screen, and the store must
  // redraw them by itself.
  ASSERT_TRUE(drawn(thumbnails, clock));

  // A fresh store over the same document draws every page anew.
  ThumbnailStore fresh(environment());
  fresh.link(opened->pdf(), nullptr);
  for (int index = 0; index < 10; ++index) fresh.pageAppeared(index);
  ASSERT_TRUE(drawn(fresh, clock));
  // Bars of 30, 10, 20, 40, 50, 70, 80, 5, 90 and 100 points: every page looks different.
  for (int index = 0; index < 10; ++index) {
    SCOPED_TRACE(index);
    EXPECT_EQ(thumbnails.image(index), fresh.image(index));
    if (index > 0) {
      // Neighbours must differ, or the comparison above could pass with images shifted by one
      // index.
      EXPECT_NE(fresh.image(index), fresh.image(index - 1));
    }
  }
}

TEST_F(ThumbnailDocumentTest, TwoDocumentsShareTheQueueWhileTheEditorAsksForPages) {
  useRenderer(std::make_shared<PlainPageRenderer>());
  // Has to be set before the documents open, because a store's renderer is chosen when its
  // environment is built.
  thumbnailRenderer = std::make_shared<PlainPageRenderer>();
  auto first = openDocument(barPagesPdf({10, 20, 30, 40, 50, 60}));
  auto second = openDocument(barPagesPdf({60, 50, 40, 30, 20, 10}));
  ThumbnailStore& a = storeOf(*first);
  ThumbnailStore& b = storeOf(*second);
  for (int round = 0; round < 20; ++round) {
    const int index = round % 6;
    a.pageAppeared(index);
    // The second document's rows appear in the opposite order, 5 down to 0, while the first goes 0
    // to 5.
    b.pageAppeared(5 - index);
    const auto page = first->pdf()->page(index);
    // The size grows with the round, from 150 x 200 to 169 x 219, so no two rounds ask for the
    // same grid.
    cache->requestPage(page, page->stableID(), gridOf(150 + round, 200 + round), pdf::Box::crop, nullptr,
                       kPageBounds, kPageBounds);
    if (round % 3 == 0) {
      first->documentDidChange(std::set<int>{index});
      b.invalidate({index}, true);
    }
    // Only three turns, without waiting for the queue, so that work of one round can still be
    // under way when the next begins.
    for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
  }
  // Editor requests cancel running thumbnails; the stores try them again until every visible row has one.
  ASSERT_TRUE(drawn(a, clock));
  ASSERT_TRUE(drawn(b, clock));
  EXPECT_EQ(a.imagePages(), (std::set<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(b.imagePages(), (std::set<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(ThumbnailDocumentTest, ClosingADocumentDuringItsThumbnailRenderStoresNothing) {
  auto opened = openDocument(barPagesPdf({10, 20}));
  ThumbnailStore& thumbnails = storeOf(*opened);
  QObject::connect(&thumbnails, &ThumbnailStore::changed, [this] { ++stored; });
  renderer->hold();
  thumbnails.pageAppeared(0);
  ASSERT_TRUE(renderer->waitForStart());
  // Destroys the document and its store while the renderer is held. The reference `thumbnails` is
  // dangling from here on, so the wait below looks at the cache alone.
  opened.reset();
  renderer->release();
  ASSERT_TRUE(waitUntil([&] { return !cache->running && cache->low.empty(); }));
  for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
  EXPECT_EQ(stored, 0);
  // Page 0 did reach the renderer, so the zero above means that its result was dropped, not that
  // nothing was rendered.
  EXPECT_EQ(renderedPages(), std::vector<int>{0});
}

}  // namespace
}  // namespace rastercache::testing
