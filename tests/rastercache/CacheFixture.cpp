#include "rastercache/CacheFixture.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <algorithm>
#include <numeric>
#include <unordered_set>

namespace rastercache::testing {

std::vector<PlanCell> fakeStripPlan(const RequestGrid& grid, const gfx::Rect& pageBounds, const gfx::Rect& visible) {
  std::vector<PlanCell> cells;
  if (grid.pixelWidth <= 0 || grid.pixelHeight <= 0) return cells;
  const double pointsPerPixel = pageBounds.height / grid.pixelHeight;
  const int rows = (grid.pixelHeight + 255) / 256;
  for (int row = 0; row < rows; ++row) {
    const int height = std::min(256, grid.pixelHeight - row * 256);
    const double top = pageBounds.maxY() - row * 256 * pointsPerPixel;
    const gfx::Rect band{pageBounds.x, top - height * pointsPerPixel, pageBounds.width, height * pointsPerPixel};
    if (!band.intersects(visible)) continue;
    int edges = 4 | 8;
    if (row == 0) edges |= 1;
    if (row == rows - 1) edges |= 2;
    cells.push_back({0, row, grid.pixelWidth, height, band, edges});
  }
  return cells;
}

RequestGrid gridOf(int pixelWidth, int pixelHeight, int phaseX, int phaseY) {
  return {pixelWidth, pixelHeight, phaseX, phaseY, pixelWidth / 600.0, kPageBounds};
}

namespace {
LoggedLines* currentLines = nullptr;
}

LoggedLines::LoggedLines() {
  QLoggingCategory::setFilterRules(QStringLiteral("*.info=true"));
  currentLines = this;
  previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
    if (currentLines) currentLines->lines.push_back(message.toStdString());
  });
}

LoggedLines::~LoggedLines() {
  qInstallMessageHandler(previous_);
  currentLines = nullptr;
  QLoggingCategory::setFilterRules(QString());
}

CacheTest::CacheTest() {
  MatchedRasterCache::Environment environment;
  environment.clock = &clock;
  environment.queue = std::make_unique<core::SerialQueue>("test.raster");
  auto source = std::make_unique<core::MemoryPressureSource>(core::MemoryPressureSource::Watch::none);
  pressure = source.get();
  environment.pressure = std::move(source);
  environment.figures = &figures;
  environment.stripPlan = fakeStripPlan;
  cache = std::make_unique<MatchedRasterCache>(std::move(environment));
}

CacheTest::~CacheTest() {
  cache.reset();
  QCoreApplication::processEvents();  // posted pumps of a gone cache are dropped
}

void CacheTest::request(const core::Uuid& page, const RequestGrid& grid, pdf::Box box, const gfx::Rect& visible) {
  cache->requestPage(nullptr, page, grid, box, nullptr, kPageBounds, visible);
}

void CacheTest::store(const Key& key, std::int64_t cost) {
  std::lock_guard guard(cache->lock);
  const auto evicted = cache->ledger.insert(key, cost, cache->pinnedFit);
  cache->images[key] = QImage(std::max(1, key.pixelWidth % 64), std::max(1, key.pixelHeight % 64),
                              QImage::Format_ARGB32_Premultiplied);
  cache->dropEntriesLocked(evicted);
}

Key CacheTest::currentKey(const core::Uuid& page, int pixelWidth, int pixelHeight, int tileX, int tileY,
                          int displayBox) {
  std::lock_guard guard(cache->lock);
  return Key{page, cache->ledger.generation, cache->ledger.revisionOf(page), pixelWidth, pixelHeight, 0, 0,
             tileX, tileY, displayBox};
}

std::shared_ptr<raster::CancelFlag> CacheTest::startRunning(const core::Uuid& page, std::optional<Key> key) {
  // As the pump does: the job's slot leaves the queue and its flag becomes the running flag.
  auto flag = std::make_shared<raster::CancelFlag>();
  const auto slot = std::find_if(cache->high.begin(), cache->high.end(), [&](const auto& s) { return s.key == key; });
  if (key && slot != cache->high.end()) {
    flag = slot->flag;
    cache->high.erase(slot);
  }
  cache->running = true;
  cache->runningFlag = flag;
  cache->runningPageID = page;
  cache->runningKey = key;
  cache->runningIsThumbnail = !key;
  return flag;
}

std::vector<Key> CacheTest::highKeys() const {
  std::vector<Key> keys;
  for (const auto& slot : cache->high) keys.push_back(*slot.key);
  return keys;
}

std::optional<MatchedRasterCache::Serving> CacheTest::servingNow() const {
  std::lock_guard guard(cache->lock);
  return cache->serving;
}

void CacheTest::expectConsistent() const {
  std::lock_guard guard(cache->lock);
  const auto& ledger = cache->ledger;
  std::unordered_set<Key, MatchedRasterCache::KeyHash> seen;
  std::int64_t sum = 0;
  for (const Key& key : ledger.order) {
    EXPECT_TRUE(seen.insert(key).second) << "a key is in order twice";
    const auto cost = ledger.cost.find(key);
    ASSERT_NE(cost, ledger.cost.end()) << "a key in order has no cost";
    sum += cost->second;
    EXPECT_TRUE(cache->images.contains(key)) << "a held key has no image";
  }
  EXPECT_EQ(ledger.cost.size(), ledger.order.size());
  EXPECT_EQ(ledger.total, sum);
  EXPECT_EQ(cache->images.size(), ledger.order.size()) << "an image outlived its key";
}

}  // namespace rastercache::testing
