// The cache around the matched rasteriser and MuPDF, over generated documents: rasters come from the bytes of
// the live document as it stands, and each one is checked against a render made outside the cache, by the
// plain MuPDF renderer, from freshly written bytes.

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "platform/pdf/Page.h"
#include "platform/pdf/Reader.h"
#include "rastercache/BarPages.h"
#include "rastercache/CacheFixture.h"
#include "rastercache/MatchedPageRenderer.h"
#include "rastercache/PlainPageRenderer.h"
#include "support/TestSupport.h"

namespace {

using rastercache::MatchedRasterCache;
using rastercache::testing::barContents;
using rastercache::testing::barPagesPdf;
using rastercache::testing::darkRows;
using rastercache::testing::gridOf;
using rastercache::testing::Key;
using rastercache::testing::kPageBounds;
using rastercache::testing::waitUntil;

// 150 x 200 pixels for a 600 x 800 point page: every bar height in points is a multiple of four.
constexpr int kWidth = 150;
constexpr int kHeight = 200;

// The matched rasteriser, noting every render that does not run on the cache's queue.
class QueueCheckingRenderer : public rastercache::MatchedPageRenderer {
 public:
  std::optional<raster::RasterImage> renderPage(const rastercache::RenderCall& call) override {
    ++renders;
    if (!queue || !queue->isCurrent()) ++offQueue;
    return MatchedPageRenderer::renderPage(call);
  }
  const core::SerialQueue* queue = nullptr;
  std::atomic<int> renders{0};
  std::atomic<int> offQueue{0};
};

class RealRenders : public rastercache::testing::CacheTest {
 protected:
  RealRenders() {
    useRenderer(matched);
    matched->queue = cache->queue.get();
    QObject::connect(cache.get(), &MatchedRasterCache::matchedRasterReady, [this] { ++ready; });
  }

  void open(const std::string& bytes) {
    document = pdf::Document::open(core::ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(document);
  }
  void ask(int pageIndex) {
    const auto page = document->page(pageIndex);
    cache->requestPage(page, page->stableID(), gridOf(kWidth, kHeight), pdf::Box::crop, nullptr, kPageBounds,
                       kPageBounds);
  }
  bool drained() {
    return waitUntil([&] { return !cache->running && cache->high.empty() && cache->low.empty(); });
  }
  Key keyOf(int pageIndex) { return currentKey(document->page(pageIndex)->stableID(), kWidth, kHeight); }
  // The editor's lookup: the page's raster at its exact grid.
  std::optional<raster::RasterImage> lookup(int pageIndex) {
    auto found = cache->lookUpWholePage(document->page(pageIndex)->stableID(), gridOf(kWidth, kHeight), pdf::Box::crop);
    if (found.result != MatchedRasterCache::Lookup::Result::hit) return std::nullopt;
    return std::move(found.images.front());
  }
  // A render of the page from bytes written now, by the plain renderer, outside the cache.
  raster::RasterImage freshPlainRender(int pageIndex) {
    auto snapshot = std::make_shared<raster::RasterPageSnapshot>();
    auto documentCopy = std::make_shared<raster::RasterDocumentSnapshot>();
    const core::Bytes bytes = document->writeDecrypted();
    documentCopy->pdf = pdf::Reader::open(bytes);
    snapshot->document = documentCopy;
    snapshot->pageNumber = pageIndex + 1;
    snapshot->bounds = kPageBounds;
    snapshot->pixelsPerPoint = kWidth / 600.0;
    raster::CancelFlag flag;
    rastercache::RenderCall call;
    call.snapshot = snapshot;
    call.renderBounds = kPageBounds;
    call.pixelWidth = kWidth;
    call.pixelHeight = kHeight;
    call.flag = &flag;
    auto image = rastercache::PlainPageRenderer().renderPage(call);
    EXPECT_TRUE(image.has_value());
    return image.value_or(raster::RasterImage());
  }
  // Every page rendered through the cache, one after the other, each matching a fresh plain render.
  std::vector<int> renderEveryPage() {
    std::vector<int> bars;
    for (int index = 0; index < document->pageCount(); ++index) {
      ask(index);
      EXPECT_TRUE(drained());
      const auto stored = lookup(index);
      EXPECT_TRUE(stored.has_value()) << "page " << index;
      if (!stored) continue;
      bars.push_back(darkRows(*stored));
      EXPECT_EQ(bars.back(), darkRows(freshPlainRender(index))) << "page " << index;
    }
    return bars;
  }

  std::shared_ptr<QueueCheckingRenderer> matched = std::make_shared<QueueCheckingRenderer>();
  std::shared_ptr<pdf::Document> document;
  int ready = 0;
};

TEST_F(RealRenders, ARequestRendersOnTheQueueIsStoredSignalledOnceAndThenFound) {
  open(barPagesPdf({40, 120, 200}));
  ask(1);
  ASSERT_TRUE(drained());
  EXPECT_EQ(matched->renders.load(), 1);
  EXPECT_EQ(matched->offQueue.load(), 0);
  EXPECT_EQ(ready, 1);
  const auto stored = lookup(1);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->width(), kWidth);
  EXPECT_EQ(stored->height(), kHeight);
  EXPECT_EQ(darkRows(*stored), 30);  // 120 points at a quarter pixel per point
  EXPECT_EQ(darkRows(*stored), darkRows(freshPlainRender(1)));

  // Asked again: found, nothing queued, nothing rendered, nothing signalled.
  ask(1);
  EXPECT_TRUE(cache->high.empty());
  ASSERT_TRUE(drained());
  EXPECT_EQ(matched->renders.load(), 1);
  EXPECT_EQ(ready, 1);
  expectConsistent();
}

TEST_F(RealRenders, ChangedPagesRenderFromTheNewBytes) {
  struct Case {
    const char* name;
    std::function<void()> change;
    std::vector<int> barsAfter;  // in pixels, page by page
  };
  const Case cases[] = {
      {"page edited, pages invalidated",
       [&] {
         rastercache::testing::replaceContents(*document, 1, barContents(320));
         cache->invalidatePages({1}, document);
       },
       {10, 80, 50}},
      {"page moved, document purged",
       [&] {
         document->movePage(0, 2);
         cache->purgeDocument(document);
       },
       {30, 50, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(barPagesPdf({40, 120, 200}));
    EXPECT_EQ(renderEveryPage(), (std::vector<int>{10, 30, 50}));
    c.change();
    EXPECT_EQ(renderEveryPage(), c.barsAfter);
    expectConsistent();
    cache->forgetDocument(document);
  }
}

TEST_F(RealRenders, AnUnlockedPasswordFileRendersAndALockedOneHasNoSnapshot) {
  if (!testsupport::haveTool("qpdf")) GTEST_SKIP() << "qpdf not installed";
  testsupport::TempDir dir;
  const std::string plain = barPagesPdf({40, 120, 200});
  testsupport::writeBytes(dir.file("plain.pdf"), std::vector<std::uint8_t>(plain.begin(), plain.end()));
  const auto made = testsupport::run({"qpdf", dir.file("plain.pdf"), dir.file("locked.pdf"), "--encrypt", "Zażółć",
                                      "owner", "256", "--", });
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const auto locked = testsupport::readBytes(dir.file("locked.pdf"));
  const std::string bytes(locked.begin(), locked.end());

  // Still locked: no page to show, and no copy of its state to render from.
  open(bytes);
  ASSERT_TRUE(document->isLocked());
  EXPECT_EQ(document->page(2), nullptr);
  EXPECT_EQ(cache->documentSnapshot(*document), nullptr);
  EXPECT_TRUE(cache->cachedPDFs.empty());

  open(bytes);
  ASSERT_TRUE(document->unlock("Zażółć"));
  ask(2);
  ASSERT_TRUE(drained());
  const auto stored = lookup(2);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(darkRows(*stored), 50);
  EXPECT_EQ(darkRows(*stored), darkRows(freshPlainRender(2)));
  EXPECT_EQ(ready, 1);
  expectConsistent();
}

}  // namespace
