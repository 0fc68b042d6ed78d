#pragma once
// A raster cache on a manual clock, fixed memory figures, a pressure source fed by the test and a strip plan
// of full-width 256-pixel strips, plus helpers that store rasters the way a finished render does.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/ManualClock.h"
#include "rastercache/MatchedRasterCache.h"
#include "rastercache/MatchedRasterCacheTestPeek.h"

namespace rastercache::testing {

using Key = MatchedRasterCache::Key;

class FixedFigures : public core::MemoryFigures {
 public:
  std::optional<std::int64_t> footprint() const override { return footprintBytes.load(); }
  core::MallocUsage mallocUsage() const override { return {50 << 20, 60 << 20}; }
  std::optional<core::MallocUsage> purgeable() const override { return core::MallocUsage{}; }
  std::int64_t relieve() override { return 0; }
  std::atomic<std::int64_t> footprintBytes{200 << 20};
};

// An image of the given size in pixel memory of its own, as the rasteriser's display copies are.
raster::RasterImage imageOf(int pixelWidth, int pixelHeight);
// Runs the main thread's events until the condition holds; false when it still fails after 20 s.
bool waitUntil(const std::function<bool()>& condition);

// A renderer that renders nothing: it hands back a blank image of the asked size, or one pixel narrower, or
// nothing, and can be held mid-render until the test lets it go.
class FakeRenderer : public PageRenderer {
 public:
  std::optional<raster::RasterImage> renderPage(const RenderCall& call) override;
  void releaseScratch() override { ++scratchReleases; }

  void hold();     // renders started from now on wait for release()
  void release();  // lets held renders finish
  // A thumbnail job that waits like a held render.
  std::function<void()> heldJob();
  // Blocks until a render has started (and is held when hold() was called).
  bool waitForStart();

  std::atomic<bool> fail{false};
  std::atomic<bool> narrower{false};
  std::atomic<int> maxSleepMs{0};  // each render sleeps a random time up to this
  std::atomic<bool> stopWhenCancelled{false};  // a held render gives up once its flag is set, as real ones do
  std::atomic<int> scratchReleases{0};

  // The calls made so far, copied under the lock: renders append from the queue thread.
  std::vector<RenderCall> recordedCalls();
  void forgetCalls();

  std::mutex mutex;  // guards what follows
  std::vector<RenderCall> calls;
  std::condition_variable changed;
  bool holding = false;
  int started = 0;
};

// Full-width strips of 256 device pixels from the top of the page, those meeting the visible rectangle.
// Cells are numbered by row (tileX 0, tileY the row) rather than by device offset.
std::vector<raster::VisibleDeviceRaster::Piece> fakeStripPlan(const raster::RasterScale::DeviceGrid& grid,
                                                              const gfx::Rect& pageBounds, const gfx::Rect& visible);

// A grid of the given pixel size for a 600 x 800 point page.
raster::RasterScale::DeviceGrid gridOf(int pixelWidth, int pixelHeight, int phaseX = 0, int phaseY = 0);
constexpr gfx::Rect kPageBounds{0, 0, 600, 800};

// Collects the lines written on any logging category while alive, with every info line switched on. Lines
// come from the queue thread too, so they are kept under a lock and read as copies.
class LoggedLines {
 public:
  LoggedLines();
  ~LoggedLines();
  LoggedLines(const LoggedLines&) = delete;
  LoggedLines& operator=(const LoggedLines&) = delete;
  std::vector<std::string> lines() const;
  // The lines without the pixel memory's notes of images made and freed.
  std::vector<std::string> cacheLines() const;
  // The lines that start with the prefix, in order.
  std::vector<std::string> starting(const std::string& prefix) const;

 private:
  static void handle(QtMsgType, const QMessageLogContext&, const QString& message);
  std::vector<std::string> lines_;
  QtMessageHandler previous_;
};

class CacheTest : public ::testing::Test {
 protected:
  CacheTest();
  ~CacheTest() override;

  // Makes the cache anew around another renderer.
  void useRenderer(std::shared_ptr<PageRenderer> pageRenderer);

  // Asks for the whole visible page (or the rows of the strip plan that meet `visible`).
  void request(const core::Uuid& page, const raster::RasterScale::DeviceGrid& grid, pdf::Box box = pdf::Box::crop,
               const gfx::Rect& visible = kPageBounds);
  // Stores a raster under the key as a finished render does: charged, the evicted ones dropped. Without an
  // image, a small one of another size than the key's stands in.
  void store(const Key& key, std::int64_t cost, std::optional<raster::RasterImage> image = std::nullopt);
  // A current key of the page as the cache builds it.
  Key currentKey(const core::Uuid& page, int pixelWidth, int pixelHeight, int tileX = -1, int tileY = -1,
                 int displayBox = 1);
  // Pretends a page job (or a thumbnail job when `key` is none) runs on the queue; a queued slot of the key
  // is taken off the queue.
  std::shared_ptr<raster::CancelFlag> startRunning(const core::Uuid& page, std::optional<Key> key);

  // The cache's guarded state, read and edited under its lock.
  MatchedRasterCacheTestPeek peek() const { return MatchedRasterCacheTestPeek(*cache); }
  std::vector<Key> highKeys() const;
  std::optional<MatchedRasterCache::Serving> servingNow() const;
  // The invariants of the ledger and the images held.
  void expectConsistent() const;

  core::ManualClock clock;
  FixedFigures figures;
  std::shared_ptr<FakeRenderer> renderer = std::make_shared<FakeRenderer>();
  core::MemoryPressureSource* pressure = nullptr;  // owned by the cache
  std::unique_ptr<MatchedRasterCache> cache;
  const core::Uuid pageA = core::Uuid::random();
  const core::Uuid pageB = core::Uuid::random();
};

}  // namespace rastercache::testing
