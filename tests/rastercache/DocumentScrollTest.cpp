// Scrolling through a long generated document page by page, as the editor asks while it scrolls: the byte
// budget holds after every store, and memory warnings met on the way trim the cache at once.

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "platform/pdf/Page.h"
#include "rastercache/BarPages.h"
#include "rastercache/CacheFixture.h"

namespace {

using rastercache::MatchedRasterCache;
using rastercache::testing::waitUntil;

constexpr int kPages = 2000;
constexpr gfx::Rect kA4{0, 0, 595, 842};

// A grid over an A4 page at the scale, its origin on whole pixels.
raster::RasterScale::DeviceGrid a4Grid(double pixelsPerPoint) {
  raster::RasterScale::DeviceGrid grid;
  grid.pixelWidth = std::llround(kA4.width * pixelsPerPoint);
  grid.pixelHeight = std::llround(kA4.height * pixelsPerPoint);
  grid.deviceRect = {0, 0, static_cast<double>(grid.pixelWidth), static_cast<double>(grid.pixelHeight)};
  grid.pixelsPerPoint = pixelsPerPoint;
  grid.renderBounds = kA4;
  return grid;
}

class DocumentScroll : public rastercache::testing::CacheTest {
 protected:
  DocumentScroll() {
    std::vector<int> bars(kPages);
    for (int i = 0; i < kPages; ++i) bars[static_cast<std::size_t>(i)] = 1 + i % 800;
    const std::string bytes = rastercache::testing::barPagesPdf(bars, 595, 842);
    document = pdf::Document::open(core::ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    QObject::connect(cache.get(), &MatchedRasterCache::matchedRasterReady, [this] {
      ++stores;
      highest = std::max(highest, ledgerTotal());
    });
  }

  // Shows the page at the scale and waits until its raster is stored.
  void show(int pageIndex, double pixelsPerPoint) {
    const auto page = document->page(pageIndex);
    cache->requestPage(page, page->stableID(), a4Grid(pixelsPerPoint), pdf::Box::crop, nullptr, kA4, kA4);
    ASSERT_TRUE(waitUntil([&] { return !cache->running && cache->high.empty() && cache->low.empty(); }));
  }
  std::int64_t ledgerTotal() { return peek().state().ledger.total; }

  std::shared_ptr<pdf::Document> document;
  int stores = 0;
  std::int64_t highest = 0;
};

TEST_F(DocumentScroll, TwoThousandPagesAtTwoZoomsStayWithinTheBudget) {
  ASSERT_TRUE(document);
  ASSERT_EQ(document->pageCount(), kPages);
  // The revision bytes are written once, up front as the thumbnails would, rather than inside the first
  // page's wait: a sanitizer build takes longer than a wait allows for the 2,000 pages.
  ASSERT_NE(cache->documentSnapshot(*document), nullptr);
  for (int index = 0; index < kPages; ++index) {
    show(index, 2.0);  // 1190 x 1684
    if (index == kPages / 2) {
      SCOPED_TRACE("memory pressure mid-scroll");
      ASSERT_GT(ledgerTotal(), MatchedRasterCache::kPressureWarningLimit);
      pressure->feed(core::MemoryPressure::warning);
      EXPECT_LE(ledgerTotal(), MatchedRasterCache::kPressureWarningLimit);
      expectConsistent();
      pressure->feed(core::MemoryPressure::critical);
      EXPECT_LE(ledgerTotal(), MatchedRasterCache::kPressureCriticalLimit);
      expectConsistent();
      pressure->feed(core::MemoryPressure::normal);
    }
  }
  EXPECT_EQ(a4Grid(2.0).pixelWidth, 1190);
  EXPECT_EQ(a4Grid(2.0).pixelHeight, 1684);
  // Back up through the last pages at a second zoom.
  for (int index = kPages - 1; index >= kPages - 200; --index) show(index, 1.5);
  EXPECT_EQ(stores, kPages + 200);
  EXPECT_GT(highest, MatchedRasterCache::kBudgetBytes - 1190 * 1684 * 4);  // the budget was used
  EXPECT_LE(highest, MatchedRasterCache::kBudgetBytes);
  EXPECT_EQ(document->rasterRevision(), 0u);
  expectConsistent();
}

}  // namespace
