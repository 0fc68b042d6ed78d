/*
 * Drives a real raster cache with a fake renderer, a clock and memory figures the test sets, and a
 * simple strip plan. Requests go in on the main thread and renders reach FakeRenderer, which
 * records each call under its mutex and can hold it there. Tests wait through waitUntil, which
 * keeps the main thread's events running meanwhile. Other helpers collect log lines, put the cache
 * into a chosen state and check its ledger against its images.
 */
#include "rastercache/CacheFixture.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <algorithm>
#include <numeric>
#include <random>
#include <thread>
#include <unordered_set>

#include "raster/RasterOwnedImage.h"

namespace rastercache::testing {

std::vector<raster::VisibleDeviceRaster::Piece> fakeStripPlan(const raster::RasterScale::DeviceGrid& grid,
                                                              const gfx::Rect& pageBounds, const gfx::Rect& visible) {
  std::vector<raster::VisibleDeviceRaster::Piece> cells;
  if (grid.pixelWidth <= 0 || grid.pixelHeight <= 0) return cells;
  const double pointsPerPixel = pageBounds.height / grid.pixelHeight;
  // Rounds up so that the last strip takes the remainder: 600 pixels give strips of 256, 256 and
  // 88.
  const std::int64_t rows = (grid.pixelHeight + 255) / 256;
  for (std::int64_t row = 0; row < rows; ++row) {
    const std::int64_t height = std::min<std::int64_t>(256, grid.pixelHeight - row * 256);
    // Rows count down from the top while page y grows upwards. With 800 points on 1600 pixels a
    // pixel is half a point, so row 1 spans y 544 to 672.
    const double top = pageBounds.maxY() - row * 256 * pointsPerPixel;
    const gfx::Rect band{pageBounds.x, top - height * pointsPerPixel, pageBounds.width, height * pointsPerPixel};
    if (!band.intersects(visible)) continue;
    using raster::FrameEdgeCoverage::Edges;
    Edges edges = Edges::left() | Edges::right();
    // First and last are judged over the whole grid, not over the visible strips, so a strip cut
    // off only by the visible rectangle gets no outer edge there. A page of one strip gets all
    // four.
    if (row == 0) edges |= Edges::top();
    if (row == rows - 1) edges |= Edges::bottom();
    const gfx::Rect device{0, static_cast<double>(row * 256), static_cast<double>(grid.pixelWidth),
                           static_cast<double>(height)};
    cells.push_back({0, row, grid.pixelWidth, height, device, band, edges});
  }
  return cells;
}

raster::RasterScale::DeviceGrid gridOf(int pixelWidth, int pixelHeight, int phaseX, int phaseY) {
  raster::RasterScale::DeviceGrid grid;
  grid.pixelWidth = pixelWidth;
  grid.pixelHeight = pixelHeight;
  grid.phaseX = phaseX;
  grid.phaseY = phaseY;
  grid.deviceRect = {0, 0, static_cast<double>(pixelWidth), static_cast<double>(pixelHeight)};
  // The scale comes from the width alone: 1200 pixels give 2, whatever the height.
  grid.pixelsPerPoint = pixelWidth / 600.0;
  grid.renderBounds = kPageBounds;
  return grid;
}

namespace {
// Guards currentLines and the lines of the current collector; the handler runs on any thread.
std::mutex linesLock;
// Null while no collector is alive. There is one slot, so collectors must not overlap in time.
LoggedLines* currentLines = nullptr;
}  // namespace

LoggedLines::LoggedLines() {
  QLoggingCategory::setFilterRules(QStringLiteral("*.info=true"));
  {
    std::lock_guard guard(linesLock);
    currentLines = this;
  }
  previous_ = qInstallMessageHandler(&LoggedLines::handle);
}

LoggedLines::~LoggedLines() {
  // The old handler goes back first. A call already inside handle() then either appends before the
  // lock below is taken or finds null and drops its line.
  qInstallMessageHandler(previous_);
  {
    std::lock_guard guard(linesLock);
    currentLines = nullptr;
  }
  QLoggingCategory::setFilterRules(QString());
}

void LoggedLines::handle(QtMsgType, const QMessageLogContext&, const QString& message) {
  std::string line = message.toStdString();
  std::lock_guard guard(linesLock);
  if (currentLines) currentLines->lines_.push_back(std::move(line));
}

std::vector<std::string> LoggedLines::lines() const {
  std::lock_guard guard(linesLock);
  return lines_;
}

std::vector<std::string> LoggedLines::starting(const std::string& prefix) const {
  std::vector<std::string> found;
  // lines() returns a copy, so moving strings out of it leaves the collector's own lines whole.
  for (auto& line : lines())
    if (line.starts_with(prefix)) found.push_back(std::move(line));
  return found;
}

// Records the call and signals its start before any waiting, so a test can see a render that is
// still held. The mutex is let go before the sleep, which leaves hold(), release() and
// recordedCalls() usable meanwhile.
std::optional<raster::RasterImage> FakeRenderer::renderPage(const RenderCall& call) {
  {
    std::unique_lock guard(mutex);
    calls.push_back(call);
    ++started;
    changed.notify_all();
    // The flag does not signal this renderer's condition variable, so the wait wakes every 2 ms to
    // look at it.
    while (holding && !(stopWhenCancelled && call.flag->isCancelled()))
      changed.wait_for(guard, std::chrono::milliseconds(2));
    if (stopWhenCancelled && call.flag->isCancelled()) return std::nullopt;
  }
  if (const int most = maxSleepMs.load(); most > 0) {
    thread_local std::mt19937 random(std::random_device{}());
    // The remainder by most + 1 includes the limit itself: a most of 3 sleeps 0 to 3 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % (most + 1)));
  }
  if (fail) return std::nullopt;
  return imageOf(call.pixelWidth - (narrower ? 1 : 0), call.pixelHeight);
}

std::vector<RenderCall> FakeRenderer::recordedCalls() {
  std::lock_guard guard(mutex);
  return calls;
}

void FakeRenderer::forgetCalls() {
  std::lock_guard guard(mutex);
  calls.clear();
}

// The job keeps a bare pointer to the renderer, which must outlive it. It does not raise the
// started count, so waitForStart() does not notice it, and only release() ends its wait.
std::function<void()> FakeRenderer::heldJob() {
  return [this] {
    std::unique_lock guard(mutex);
    changed.wait(guard, [&] { return !holding; });
  };
}

void FakeRenderer::hold() {
  std::lock_guard guard(mutex);
  holding = true;
}

void FakeRenderer::release() {
  std::lock_guard guard(mutex);
  holding = false;
  changed.notify_all();
}

bool FakeRenderer::waitForStart() {
  std::unique_lock guard(mutex);
  // Only starts after this point count: with 3 renders started already, the wait ends at the
  // fourth.
  const int before = started;
  // The main thread's events must run for the pump to start the job.
  guard.unlock();
  return waitUntil([&] {
    std::lock_guard again(mutex);
    return started > before;
  });
}

std::vector<std::string> LoggedLines::cacheLines() const {
  const std::vector<std::string> all = lines();
  std::vector<std::string> kept;
  std::copy_if(all.begin(), all.end(), std::back_inserter(kept),
               [](const std::string& line) { return !line.starts_with("display bitmap "); });
  return kept;
}

CacheTest::CacheTest() { useRenderer(renderer); }

void CacheTest::useRenderer(std::shared_ptr<PageRenderer> pageRenderer) {
  // The old cache goes first; it owns the source that pressure points to, so that pointer is stale
  // until it is set again below.
  cache.reset();
  MatchedRasterCache::Environment environment;
  environment.clock = &clock;
  environment.queue = std::make_unique<core::SerialQueue>("test.raster");
  auto source = std::make_unique<core::MemoryPressureSource>(core::MemoryPressureSource::Watch::none);
  // Taken before the source moves into the environment, after which the local pointer is empty.
  pressure = source.get();
  environment.pressure = std::move(source);
  environment.figures = &figures;
  environment.stripPlan = fakeStripPlan;
  environment.renderer = std::move(pageRenderer);
  cache = std::make_unique<MatchedRasterCache>(std::move(environment));
}

CacheTest::~CacheTest() {
  // A held render may return only after release(), so it is let go before the cache and its queue
  // are torn down.
  renderer->release();
  cache.reset();
  QCoreApplication::processEvents();  // posted pumps of a gone cache are dropped
}

void CacheTest::request(const core::Uuid& page, const raster::RasterScale::DeviceGrid& grid, pdf::Box box, const gfx::Rect& visible) {
  // The page object can be null because FakeRenderer makes its image from the call's pixel size
  // alone.
  cache->requestPage(nullptr, page, grid, box, nullptr, kPageBounds, visible);
}

raster::RasterImage imageOf(int pixelWidth, int pixelHeight) {
  namespace owned = raster::RasterOwnedImage;
  const std::size_t bytes = *owned::pixelByteCount(pixelWidth, pixelHeight);
  std::uint8_t* pixels = owned::allocateBySizeRule(bytes);
  // Fresh mappings are zero already; left untouched they cost the test no page faults.
  if (bytes < owned::mappedBufferMinimum) std::fill_n(pixels, bytes, std::uint8_t{0});
  return *owned::wrapPixels(pixels, bytes, pixelWidth, pixelHeight, gfx::PixelOrder::bgra);
}

void CacheTest::store(const Key& key, std::int64_t cost, std::optional<raster::RasterImage> image) {
  // A key of 600 x 800 gets an image of 24 x 32. Multiples of 64 leave 0, hence the minimum of 1.
  // The cost is passed separately, so a large charge needs no large image.
  if (!image) image = imageOf(std::max(1, key.pixelWidth % 64), std::max(1, key.pixelHeight % 64));
  peek().store(key, cost, std::move(*image));
}

Key CacheTest::currentKey(const core::Uuid& page, int pixelWidth, int pixelHeight, int tileX, int tileY,
                          int displayBox) {
  return peek().currentKey(page, pixelWidth, pixelHeight, 0, 0, tileX, tileY, displayBox);
}

std::shared_ptr<raster::CancelFlag> CacheTest::startRunning(const core::Uuid& page, std::optional<Key> key) {
  // As the pump does: the job's slot leaves the queue and its flag becomes the running flag.
  auto flag = std::make_shared<raster::CancelFlag>();
  const auto slot = std::find_if(cache->high.begin(), cache->high.end(), [&](const auto& s) { return s.key == key; });
  // The test for a key matters: without one, the search could match a queued slot that has no key
  // either, and that slot must stay queued.
  if (key && slot != cache->high.end()) {
    // The flag is shared before the slot is erased, so whoever cancels the job sets the same flag
    // the test gets back.
    flag = slot->flag;
    cache->high.erase(slot);
  }
  // Only the fields change here; no job goes on the queue.
  cache->running = true;
  cache->runningFlag = flag;
  cache->runningPageID = page;
  cache->runningKey = key;
  cache->runningIsThumbnail = !key;
  return flag;
}

bool waitUntil(const std::function<bool()>& condition) {
  // The limit runs on system uptime rather than the fixture's manual clock, which would not
  // advance by itself during the wait.
  const double giveUp = core::uptimeSeconds() + 20;
  while (!condition()) {
    if (core::uptimeSeconds() > giveUp) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

std::vector<Key> CacheTest::highKeys() const {
  std::vector<Key> keys;
  // Each slot must have a key, so this is for queues without keyless slots.
  for (const auto& slot : cache->high) keys.push_back(*slot.key);
  return keys;
}

std::optional<MatchedRasterCache::Serving> CacheTest::servingNow() const {
  return peek().state().serving;
}

void CacheTest::expectConsistent() const {
  // One copy serves all the checks, so the ledger and the images are compared as of the same
  // moment.
  const auto state = peek().state();
  const auto& ledger = state.ledger;
  std::unordered_set<Key, MatchedRasterCache::KeyHash> seen;
  std::int64_t sum = 0;
  for (const Key& key : ledger.order) {
    EXPECT_TRUE(seen.insert(key).second) << "a key is in order twice";
    const auto cost = ledger.cost.find(key);
    ASSERT_NE(cost, ledger.cost.end()) << "a key in order has no cost";
    sum += cost->second;
    EXPECT_TRUE(state.images.contains(key)) << "a held key has no image";
  }
  // The loop proves that each key in order has a cost and an image; equal sizes then rule out
  // extras on the other side. Two keys costing 3 and 5 need a total of 8 and exactly two images.
  EXPECT_EQ(ledger.cost.size(), ledger.order.size());
  EXPECT_EQ(ledger.total, sum);
  EXPECT_EQ(state.images.size(), ledger.order.size()) << "an image outlived its key";
}

}  // namespace rastercache::testing
