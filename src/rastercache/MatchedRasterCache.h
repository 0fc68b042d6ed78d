#pragma once
// The one process-wide store and scheduler of matched rasters: bitmaps of a page, or of one strip-plan cell
// of a large page, rendered at the page's exact device pixel grid. The editor view asks for pages it has no
// raster for and draws a scaled interim image meanwhile; the thumbnail store hands in render closures. Work
// waits in two lists (`high` for pages, `low` for thumbnails) and runs one job at a time on the cache's serial
// queue; finished rasters are kept under a 48 MiB byte budget by the ledger.
//
// Threading:
// - The main thread owns the job lists, the running-job fields, the cached documents and prepared snapshots,
//   `idleRelease` and `pinnedFit`; requestPage must be called there, the other entry points hop there.
// - `lock` guards `ledger`, `images`, `retryAt`, `retryDelay` and `serving`. All five are private: drawing
//   threads reach them through lookUpWholePage, lookUpCells, interimImage and isServing, which build the key,
//   touch a hit and copy it out under the lock (copies share pixels), so the caller draws after unlocking.
//   The lock is held for short reads and writes only, never across a render or a draw.
// - `images` holds the rasteriser's own RasterImage, the display copy made at store time: its pixels are
//   already in screen order and in memory the image owns (large ones mapped, so dropping one gives the
//   memory straight back), and drawDeviceAligned draws it as it stands. A QImage is made from it without a
//   copy only when drawing.
// - Cancel flags take no lock, so checking one under `lock` is always safe.

#include <QObject>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/MemoryFigures.h"
#include "platform/core/MemoryPressureSource.h"
#include "platform/core/SerialQueue.h"
#include "platform/core/Uuid.h"
#include "platform/gfx/Rect.h"
#include "platform/pdf/PageBoxes.h"
#include "raster/CancelFlag.h"
#include "raster/FrameEdges.h"
#include "raster/RasterImage.h"
#include "raster/RasterScale.h"
#include "raster/RasterSnapshots.h"
#include "raster/VisibleDeviceRaster.h"
#include "rastercache/PageRenderer.h"
#include "rastercache/RasterCacheLedger.h"
#include "rastercache/StripPlan.h"

namespace pdf {
class Document;
class Page;
class Reader;
}  // namespace pdf

namespace forms {
struct NameDrawOp;
}

namespace rastercache {

class MatchedRasterCache : public QObject {
  Q_OBJECT
 public:
  using Ledger = RasterCacheLedger<core::Uuid>;
  using Key = Ledger::Key;
  using KeyHash = Ledger::KeyHash;
  using DrawOps = std::shared_ptr<const std::vector<forms::NameDrawOp>>;

  static constexpr std::int64_t kBudgetBytes = 50331648;             // 48 MiB
  static constexpr std::int64_t kWholePagePixelLimit = 6000000;      // larger pages go through the strip plan
  static constexpr std::int64_t kPressureWarningLimit = 25165824;    // 24 MiB
  static constexpr std::int64_t kPressureCriticalLimit = 12582912;   // 12 MiB
  static constexpr double kServingUntilDrained = 1.7976931348623157e308;

  // Everything a page render needs.
  struct PageRequest {
    Key key;  // where the result is stored
    std::weak_ptr<pdf::Page> page;  // a closed document's pages are not kept alive by queued work
    gfx::Rect pageBounds;  // the page's bounds in the display box, page space
    pdf::Box displayBox = pdf::Box::crop;
    double pixelsPerPoint = 1;
    gfx::Rect renderBounds;  // what the bitmap covers, page space
    int phaseX = 0;
    int phaseY = 0;
    raster::FrameEdgeCoverage::Edges edges = raster::FrameEdgeCoverage::Edges::all();
    std::function<DrawOps()> ops;  // the name draw operations to paint over the page
  };

  // One queued job: a page slot (a request, no block) or a thumbnail slot (a block).
  struct Slot {
    std::shared_ptr<raster::CancelFlag> flag;
    std::optional<core::Uuid> pageID;
    std::optional<Key> key;
    std::optional<PageRequest> page;
    std::function<void()> block;
    bool thumbnail = false;

    bool isPageSlot() const { return !block; }
  };

  // A prepared snapshot is made again when the page's revision or the scale changes, and when the operations
  // painted over the page do: its annotations were sorted against them.
  struct PrepareKey {
    core::Uuid page;
    std::uint64_t revision = 0;
    int scaleMilli = 0;
    std::vector<forms::NameDrawOp> ops;  // not hashed
    friend bool operator==(const PrepareKey&, const PrepareKey&) = default;
  };
  struct PrepareKeyHash {
    std::size_t operator()(const PrepareKey& key) const noexcept;
  };

  // A document's bytes and the read-only copies opened from them, shared by page and thumbnail renders.
  struct CachedPDF {
    std::uint64_t generation = 0;  // the document's raster revision the entry was made for
    std::shared_ptr<const core::Bytes> data;
    std::shared_ptr<pdf::Reader> document;
    std::shared_ptr<pdf::Reader> worker;  // handed to the second band worker once memory allows: `document` itself
    std::shared_ptr<raster::RasterWorkerGate> workerGate;
  };

  // The page, pixel size and phase the cache is producing for the editor, and until when (uptime seconds).
  struct Serving {
    core::Uuid page;
    int pixelWidth = 0;
    int pixelHeight = 0;
    int phaseX = 0;
    int phaseY = 0;
    double until = kServingUntilDrained;
    friend bool operator==(const Serving&, const Serving&) = default;
  };

  // What the cache is built on; tests hand in their own.
  struct Environment {
    core::Clock* clock = nullptr;                           // not owned; the system clock when null
    std::unique_ptr<core::SerialQueue> queue;               // a new "<app id>.raster" queue when null
    std::unique_ptr<core::MemoryPressureSource> pressure;   // the system's when null
    core::MemoryFigures* figures = nullptr;                 // not owned; the process's when null
    StripPlan stripPlan;                                    // the rasteriser's visible pieces when empty
    std::shared_ptr<PageRenderer> renderer;                 // the matched rasteriser when null
  };

  static constexpr std::int64_t kLargePixels = 800000;   // footprint lines and the worker document from here on
  static constexpr double kIdleReleaseSeconds = 60;
  static constexpr double kServingGraceSeconds = 0.5;

  explicit MatchedRasterCache(Environment environment, QObject* parent = nullptr);
  ~MatchedRasterCache() override;

  // The process-wide cache, made on first use on the main thread's side, never destroyed.
  static MatchedRasterCache& shared();

  // Main thread. Queues the page's whole raster (up to 6,000,000 pixels) or its visible strip-plan cells at
  // the front of `high`, cancelling older work of other pages and of cells outside the new plan.
  void requestPage(std::shared_ptr<pdf::Page> page, const core::Uuid& pageID, const raster::RasterScale::DeviceGrid& grid,
                   pdf::Box displayBox, DrawOps ops, const gfx::Rect& pageBounds, const gfx::Rect& visibleBounds);
  // Any thread. A current whole-page raster of the page in the display box at another pixel size, newest first,
  // to draw scaled while the exact one renders.
  std::optional<raster::RasterImage> interimImage(const core::Uuid& pageID, pdf::Box displayBox, int pixelWidth,
                                                 int pixelHeight) const;

  // What a drawing thread finds for a page at its device grid.
  struct Lookup {
    enum class Result { hit, interim, miss };
    Result result = Result::miss;
    // hit: the page's raster, or one raster per cell in the cells' order, each exactly its pixel size;
    // interim: one older whole-page raster of the page, to be drawn scaled over the whole page; miss: none.
    std::vector<raster::RasterImage> images;
  };
  // Any thread. The page's whole raster at exactly the grid's pixel size and phase, marked most recently used;
  // else the raster interimImage gives for the grid's size; else a miss.
  Lookup lookUpWholePage(const core::Uuid& pageID, const raster::RasterScale::DeviceGrid& grid, pdf::Box displayBox);
  // Any thread. The raster of every cell at exactly its pixel size, at the grid's phase, each marked most
  // recently used as it is found. The first missing cell ends the search: any current whole-page raster of
  // the page is then the interim image, else it is a miss. Never a partial set of cells; no cells is a miss.
  Lookup lookUpCells(const core::Uuid& pageID, const raster::RasterScale::DeviceGrid& grid, pdf::Box displayBox,
                     const std::vector<raster::VisibleDeviceRaster::Piece>& cells);
  // Any thread. Whether the cache is producing this page at the grid's pixel size and phase right now: a
  // request for it is queued or running, or finished less than the grace period ago.
  bool isServing(const core::Uuid& pageID, const raster::RasterScale::DeviceGrid& grid) const;
  // Any thread; runs on the main thread. Cancels every queued job and the running one, drops queued page
  // jobs (cancelled thumbnail jobs stay queued so that they still report back) and clears `serving`.
  void cancelPageRequests();
  // Any thread; runs on the main thread. Appends a thumbnail job; `flag` is the thumbnail store's.
  void enqueueThumbnail(const core::Uuid& pageID, std::shared_ptr<raster::CancelFlag> flag, std::function<void()> job);
  // Any thread. Whether the key's render failed and its retry time lies ahead.
  bool isRetryPending(const Key& key) const;

  // Any thread; runs on the main thread. Drops every raster, retry entry, cached document and snapshot.
  void purgeAll();
  // Any thread; runs on the main thread. Forgets everything held of the document and its pages.
  void forgetDocument(std::shared_ptr<pdf::Document> document);
  // Any thread; runs on the main thread. Raises the document's raster revision and drops the pages' rasters;
  // indices the document has no page for are skipped, and nothing at all happens when none is left.
  void invalidatePages(const std::vector<int>& pageIndices, std::shared_ptr<pdf::Document> document);
  // invalidatePages over every page of the document: for changes that move or replace pages.
  void purgeDocument(std::shared_ptr<pdf::Document> document);

  // Main thread. Cancels and unqueues one page's work; its thumbnail jobs stay queued, cancelled.
  void cancelPageJobs(const core::Uuid& pageID);
  // Main thread. Before a page renders: keeps only its newest whole-page raster and the pinned one.
  void renderTrim(const std::optional<core::Uuid>& pageID);

  void handleMemoryPressure(core::MemoryPressure level);
  // Trims the ledger to 12 MiB (critical) or 24 MiB and drops the evicted images and retry entries.
  void trimForPressure(bool critical);

  // The display-box code carried in keys: media 0, crop 1, bleed 2, trim 3, art 4; anything else counts as crop.
  static int displayBoxCode(pdf::Box box);
  // Whether a grid is rendered as one whole-page raster: both sides positive and at most 6,000,000 pixels.
  static bool isWholePage(int pixelWidth, int pixelHeight);

  core::Clock& clock() const { return *clock_; }
  // Main thread. A snapshot of the document's current state, shared by every render of this revision;
  // nothing for a locked document or one that cannot be written.
  std::shared_ptr<raster::RasterDocumentSnapshot> documentSnapshot(const pdf::Document& document);
  // Main thread. Whether documentSnapshot found that no copy of the document's current revision can be made
  // (it does not write, or what it writes does not open): its pages are then drawn the plain way, and the
  // copy is not tried again before the revision changes.
  bool drawsPlain(const pdf::Document& document) const;

 signals:
  // A raster was stored; its page may be drawn matched now.
  void matchedRasterReady();

 public:
  core::MemoryFigures& figures() const { return *figures_; }

  // Main thread only.
  const std::unique_ptr<core::SerialQueue> queue;
  std::deque<Slot> high;  // page jobs, the first runs next
  std::deque<Slot> low;   // thumbnail jobs, served when `high` is empty
  bool running = false;
  std::shared_ptr<raster::CancelFlag> runningFlag;
  std::optional<core::Uuid> runningPageID;
  std::optional<Key> runningKey;  // none for a thumbnail
  bool runningIsThumbnail = false;
  core::MemoryPressureSource* memorySource = nullptr;  // a child of the cache
  std::unordered_map<core::Uuid, CachedPDF> cachedPDFs;
  std::unordered_map<core::Uuid, std::uint64_t> uncopiedRevisions;  // per document, the revision no copy was made of
  std::unordered_map<PrepareKey, std::shared_ptr<const raster::RasterPageSnapshot>, PrepareKeyHash> prepared;
  std::optional<core::Uuid> snapshotPageID;
  std::optional<core::Clock::TimerId> idleRelease;
  std::optional<Key> pinnedFit;  // the whole-page raster that eviction and idle release keep

 private:
  // Reads and edits the guarded state below; tests only.
  friend class MatchedRasterCacheTestPeek;

  // Guarded by `lock` (any thread).
  mutable std::mutex lock;
  Ledger ledger{kBudgetBytes};
  std::unordered_map<Key, raster::RasterImage, KeyHash> images;
  std::unordered_map<Key, double, KeyHash> retryAt;     // uptime before which a failed key is not asked again
  std::unordered_map<Key, double, KeyHash> retryDelay;  // the back-off last used for the key
  std::optional<Serving> serving;

  // The one cell that stands for a whole-page raster of the grid.
  static raster::VisibleDeviceRaster::Piece wholePageCell(const raster::RasterScale::DeviceGrid& grid);
  // The current key of a cell of the page at the grid's phase. `lock` held.
  Key cellKeyLocked(const core::Uuid& pageID, const raster::RasterScale::DeviceGrid& grid,
                    const raster::VisibleDeviceRaster::Piece& cell, int displayBox) const;
  // interimImage's search. `lock` held.
  std::optional<raster::RasterImage> interimImageLocked(const core::Uuid& pageID, int displayBox, int pixelWidth,
                                                       int pixelHeight) const;
  // The held image of the key when its pixel size is the cell's, touched in the ledger. `lock` held.
  std::optional<raster::RasterImage> findHitLocked(const Key& key, const raster::VisibleDeviceRaster::Piece& cell);
  // Removes the images and retry entries of keys the ledger let go. `lock` held.
  void dropEntriesLocked(const std::vector<Key>& keys);
  // A key of the page from the ledger's current generation and the page's revision. `lock` held.
  Key currentKeyLocked(const core::Uuid& pageID, int pixelWidth, int pixelHeight, int phaseX, int phaseY,
                       int tileX, int tileY, int displayBox) const;
  void supersedeQueued(const core::Uuid& pageID, const std::vector<Key>& keys);
  bool isQueued(const Key& key) const;
  void promoteQueued(const Key& key);
  void schedulePump();
  void pump();
  bool startSlot(Slot slot);
  void runBlockSlot(std::function<void()> work, bool large);
  void slotFinished();
  void resetRunning();
  std::shared_ptr<const raster::RasterPageSnapshot> preparePageSnapshot(const PageRequest& request, const DrawOps& ops);
  void openWorkerGate(raster::RasterDocumentSnapshot& snapshot, const core::Uuid& documentID, std::int64_t pixels);
  void renderJob(const std::shared_ptr<raster::CancelFlag>& flag, const Key& key, bool large,
                 std::shared_ptr<const raster::RasterPageSnapshot> snapshot, const PageRequest& request);
  void finishRender(const Key& key, std::optional<raster::RasterImage> image, const std::shared_ptr<raster::CancelFlag>& flag);
  std::optional<raster::RasterImage> displayReady(const std::optional<raster::RasterImage>& image, const Key& key, bool large);
  void scheduleRetryLocked(const Key& key);
  void makeRoomFor(const Key& key);
  void logEvictionLocked(std::size_t evicted) const;

  void forgetPages(const core::Uuid& documentID, const std::vector<core::Uuid>& pageIDs);
  void forgetDocumentData(const core::Uuid& documentID);
  void dropPageImages(const core::Uuid& pageID);
  void invalidatePagesOnMain(pdf::Document& document, const std::vector<std::shared_ptr<pdf::Page>>& pages);
  void purgeAllOnMain();
  void cancelIdleRelease();

  void queueDrained();
  void settleServing();
  void armIdleRelease();
  void idleTimerFired();
  void releaseIdleMemory();
  void keepPinnedFitOnly();
  // Runs fn now on the main thread, else on its next turn; dropped when the cache is gone by then.
  void onMain(std::function<void()> fn);
  // Cancels the running and queued jobs and joins the queue: at quit and when the cache goes.
  void stopQueue();

  core::Clock* clock_;
  core::MemoryFigures* figures_;
  StripPlan stripPlan_;
  std::shared_ptr<PageRenderer> renderer_;
};

}  // namespace rastercache
