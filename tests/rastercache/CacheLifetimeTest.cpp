#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "rastercache/BarPages.h"
#include "rastercache/CacheFixture.h"
#include "rastercache/MatchedPageRenderer.h"

namespace {

using rastercache::MatchedRasterCache;

TEST(CacheLifetime, SharedIsOneInstanceOnTheMainThread) {
  MatchedRasterCache* fromWorker = nullptr;
  std::thread([&] { fromWorker = &MatchedRasterCache::shared(); }).join();
  MatchedRasterCache& shared = MatchedRasterCache::shared();
  EXPECT_EQ(fromWorker, &shared);
  EXPECT_EQ(shared.thread(), QCoreApplication::instance()->thread());
  const auto ledger = rastercache::MatchedRasterCacheTestPeek(shared).state().ledger;
  EXPECT_EQ(ledger.budget, 50331648);
  EXPECT_EQ(ledger.generation, 0u);
  EXPECT_NE(shared.memorySource, nullptr);
}

class CacheQueue : public rastercache::testing::CacheTest {};

TEST_F(CacheQueue, StopsWhenTheApplicationQuits) {
  std::promise<void> ran;
  cache->queue->enqueue([&] { ran.set_value(); });
  ran.get_future().wait();
  EXPECT_FALSE(cache->queue->isStopped());
  QTimer::singleShot(0, [] { QCoreApplication::quit(); });
  QCoreApplication::exec();  // emits aboutToQuit on the way out
  EXPECT_TRUE(cache->queue->isStopped());
  EXPECT_FALSE(cache->queue->enqueue([] {}));
}

// Passes renders to another renderer, noting when one starts and whether one gave up because its job was
// cancelled: the quit came while it was still drawing.
class WatchedRenderer : public rastercache::PageRenderer {
 public:
  explicit WatchedRenderer(std::shared_ptr<rastercache::PageRenderer> inner) : inner_(std::move(inner)) {}
  std::optional<raster::RasterImage> renderPage(const rastercache::RenderCall& call) override {
    ++started;
    auto image = inner_->renderPage(call);
    if (!image && call.flag->isCancelled()) ++stoppedByCancel;
    return image;
  }
  std::atomic<int> started{0};
  std::atomic<int> stoppedByCancel{0};

 private:
  std::shared_ptr<rastercache::PageRenderer> inner_;
};

// A page of a few hundred thin diagonal strokes: every band of the page has ink, so a real render of it
// takes a good while.
std::string crossHatchedPage() {
  std::string contents = "0 0 0 RG 0.4 w\n";
  for (int i = 0; i < 300; ++i)
    contents += std::to_string(i * 4 - 600) + " 0 m " + std::to_string(i * 4) + " 800 l S\n";
  return contents;
}

// Quitting while a page renders, with the fake held mid-render and with the matched rasteriser drawing: the
// render is told to stop and gives up, the queue's thread is joined before exec() returns, a queued job never
// runs and what the render posted back is dropped. Built with -fsanitize=address this shows that no job
// touches the cache or the document after they are gone.
TEST_F(CacheQueue, QuittingMidRenderStopsTheRenderAndJoinsTheQueue) {
  struct Case {
    const char* name;
    std::function<std::shared_ptr<rastercache::PageRenderer>()> renderer;
  };
  const Case cases[] = {
      {"fake renderer held",
       [&]() -> std::shared_ptr<rastercache::PageRenderer> {
         renderer->stopWhenCancelled = true;
         renderer->hold();
         return renderer;
       }},
      {"matched rasteriser", [] { return std::make_shared<rastercache::MatchedPageRenderer>(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto watched = std::make_shared<WatchedRenderer>(c.renderer());
    useRenderer(watched);
    const std::string bytes = rastercache::testing::barPagesPdf({40});
    auto document =
        pdf::Document::open(core::ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(document);
    rastercache::testing::replaceContents(*document, 0, crossHatchedPage());
    const auto page = document->page(0);
    int ready = 0;
    QObject::connect(cache.get(), &MatchedRasterCache::matchedRasterReady, [&] { ++ready; });
    cache->requestPage(page, page->stableID(), rastercache::testing::gridOf(1800, 2400), pdf::Box::crop, nullptr,
                       rastercache::testing::kPageBounds, rastercache::testing::kPageBounds);
    cache->enqueueThumbnail(page->stableID(), nullptr, [] { ADD_FAILURE() << "a queued job ran after quitting"; });
    ASSERT_TRUE(rastercache::testing::waitUntil([&] { return watched->started.load() > 0; }));
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    EXPECT_TRUE(cache->queue->isStopped());
    EXPECT_EQ(watched->stoppedByCancel.load(), 1) << "the render was not stopped mid-way";
    QCoreApplication::processEvents();
    EXPECT_EQ(ready, 0);
    cache.reset();
    document.reset();
    QCoreApplication::processEvents();
  }
}

}  // namespace
