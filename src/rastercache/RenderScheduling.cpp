// The render side of the raster cache: one job at a time on the queue, from snapshots of the document made on
// the main thread, and the completion that stores the result under the byte budget or backs it off.

#include <QCoreApplication>

#include <cmath>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/Numbers.h"
#include "platform/gfx/FzGeometry.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/Reader.h"
#include "raster/MemoryDiagnostics.h"
#include "raster/SnapshotAnnotations.h"
#include "rastercache/MatchedRasterCache.h"

namespace rastercache {

namespace {

constexpr double kFirstRetryDelay = 0.4;
constexpr double kLastRetryDelay = 8;

std::string sizeText(std::int64_t width, std::int64_t height) {
  return core::formatInteger(width) + "x" + core::formatInteger(height);
}

bool isLarge(std::int64_t width, std::int64_t height) {
  return width * height >= MatchedRasterCache::kLargePixels;
}

}  // namespace

void MatchedRasterCache::pump() {
  // Once stopped at quit nothing starts: a start would still write the document's bytes for a job that
  // cannot run.
  if (queue->isStopped()) return;
  while (!running) {
    for (auto* list : {&high, &low}) {
      while (!list->empty() && list->front().isPageSlot() && list->front().flag->isCancelled()) list->pop_front();
    }
    std::deque<Slot>* list = !high.empty() ? &high : !low.empty() ? &low : nullptr;
    if (!list) {
      queueDrained();
      settleServing();
      return;
    }
    Slot slot = std::move(list->front());
    list->pop_front();
    // A cancelled thumbnail job still runs: its closure tells the thumbnail store.
    if (slot.isPageSlot() && slot.flag->isCancelled()) continue;
    if (startSlot(std::move(slot))) return;
  }
}

void MatchedRasterCache::resetRunning() {
  running = false;
  runningFlag.reset();
  runningPageID.reset();
  runningKey.reset();
  runningIsThumbnail = false;
}

bool MatchedRasterCache::startSlot(Slot slot) {
  running = true;
  runningFlag = slot.flag;
  runningPageID = slot.pageID;
  runningKey = slot.key;
  runningIsThumbnail = slot.thumbnail;

  std::function<void()> work;
  if (!slot.page) {
    if (!slot.block) {
      resetRunning();
      return false;
    }
    work = std::move(slot.block);
  } else {
    const PageRequest& request = *slot.page;
    renderTrim(slot.pageID);
    const DrawOps ops = request.ops ? request.ops() : nullptr;
    // Cancelled before it started: not a failure, so no back-off.
    if (slot.flag->isCancelled()) {
      resetRunning();
      return false;
    }
    auto snapshot = preparePageSnapshot(request, ops);
    if (!snapshot) {
      std::lock_guard guard(lock);
      scheduleRetryLocked(request.key);
      resetRunning();
      return false;
    }
    makeRoomFor(request.key);
    const bool large = isLarge(request.key.pixelWidth, request.key.pixelHeight);
    work = [this, flag = slot.flag, key = request.key, large, snapshot = std::move(snapshot), request] {
      renderJob(flag, key, large, snapshot, request);
    };
  }
  const bool large = slot.key && isLarge(slot.key->pixelWidth, slot.key->pixelHeight);
  // The queue is stopped before the cache goes, so a job never outlives `this`.
  if (!queue->enqueue([this, work = std::move(work), large]() mutable { runBlockSlot(std::move(work), large); })) {
    resetRunning();
    return false;
  }
  return true;
}

void MatchedRasterCache::runBlockSlot(std::function<void()> work, bool large) {
  {
    // Everything the job made is gone before the heap is relieved.
    std::function<void()> job = std::move(work);
    job();
  }
  figures_->relieve();
  if (large) raster::logMemoryFootprint("after-relieve", *figures_);
  // Posted after the job's finishRender, to the same receiver: the raster is stored before the next start.
  core::postToMain(this, [this] { slotFinished(); });
}

void MatchedRasterCache::slotFinished() {
  resetRunning();
  pump();
}

std::shared_ptr<const raster::RasterPageSnapshot> MatchedRasterCache::preparePageSnapshot(const PageRequest& request,
                                                                                           const DrawOps& ops) {
  const std::shared_ptr<pdf::Page> page = request.page.lock();
  pdf::Document* document = page ? page->document() : nullptr;
  if (!document) return nullptr;

  const core::Uuid pageID = page->stableID();
  if (snapshotPageID != pageID) {
    prepared.clear();
    snapshotPageID = pageID;
  }
  const auto docSnapshot = documentSnapshot(*document);
  if (!docSnapshot) return nullptr;
  const std::int64_t pixels = static_cast<std::int64_t>(request.key.pixelWidth) * request.key.pixelHeight;
  openWorkerGate(*docSnapshot, document->stableID(), pixels);
  if (pixels >= kLargePixels)
    raster::logMemoryFootprint("prepare " + sizeText(request.key.pixelWidth, request.key.pixelHeight) + " worker " +
                                   (docSnapshot->workerPDF ? "1" : "0"),
                               *figures_);

  std::uint64_t revision = 0;
  {
    std::lock_guard guard(lock);
    revision = ledger.revisionOf(pageID);
  }
  const std::vector<forms::NameDrawOp> noOps;
  const std::vector<forms::NameDrawOp>& pageOps = ops ? *ops : noOps;
  const PrepareKey key{pageID, revision, static_cast<int>(std::lround(request.pixelsPerPoint * 1000)), pageOps};
  if (const auto found = prepared.find(key); found != prepared.end()) {
    // Snapshots are immutable: one that lacks the worker document now open is made again around it.
    const auto& cached = found->second;
    if (docSnapshot->workerGate->isPrimed()) cached->document->workerGate->setPrimed();
    if (cached->document->workerPDF == docSnapshot->workerPDF) return cached;
    auto renewed = std::make_shared<raster::RasterPageSnapshot>(*cached);
    renewed->document = docSnapshot;
    found->second = renewed;
    return renewed;
  }

  if ((page->rotation() % 360 + 360) % 360 != 0) return nullptr;
  const int index = document->indexOf(*page);
  if (index < 0) return nullptr;
  const gfx::Rect bounds = page->bounds(request.displayBox);
  if (bounds.width <= 1 || bounds.height <= 1) return nullptr;

  auto snapshot = std::make_shared<raster::RasterPageSnapshot>();
  snapshot->document = docSnapshot;
  snapshot->pageNumber = index + 1;
  snapshot->bounds = bounds;
  snapshot->pixelsPerPoint = request.pixelsPerPoint;
  raster::collectAnnotations(*snapshot, *page, pageOps, request.displayBox);
  // One sorting per page, revision and scale: one made against older operations is never asked for again.
  std::erase_if(prepared, [&](const auto& item) {
    return item.first.page == key.page && item.first.revision == key.revision && item.first.scaleMilli == key.scaleMilli;
  });
  prepared[key] = snapshot;
  return snapshot;
}

std::shared_ptr<raster::RasterDocumentSnapshot> MatchedRasterCache::documentSnapshot(const pdf::Document& document) {
  cancelIdleRelease();
  const core::Uuid id = document.stableID();
  const std::uint64_t revision = document.rasterRevision();
  const auto snapshotOf = [&](const CachedPDF& entry) {
    auto snapshot = std::make_shared<raster::RasterDocumentSnapshot>();
    snapshot->pdf = entry.document;
    snapshot->workerPDF = entry.worker;
    snapshot->workerGate = entry.workerGate;
    snapshot->bytes = entry.data;
    snapshot->generation = revision;
    snapshot->fontOwner = id;
    return snapshot;
  };

  if (auto found = cachedPDFs.find(id); found != cachedPDFs.end() && found->second.generation == revision) {
    CachedPDF& entry = found->second;
    if (entry.document) return snapshotOf(entry);
    if (entry.data && !entry.data->empty()) {
      if (auto reopened = pdf::Reader::openShared(entry.data)) {
        entry.document = std::move(reopened);
        return snapshotOf(entry);
      }
    }
  }

  // A locked document has no state to copy; an unlocked protected one is copied without its encryption so
  // that the copy opens without the password.
  if (document.isLocked() || drawsPlain(document)) return nullptr;
  auto data = std::make_shared<core::Bytes>();
  std::shared_ptr<pdf::Reader> reader;
  const std::string failure = [&]() -> std::string {
    try {
      *data = document.writeDecrypted();
    } catch (const std::exception& error) {
      return error.what();
    }
    if (data->empty()) return "nothing was written";
    // The reader reads the entry's bytes in place: a copy of its own would hold the revision twice.
    reader = pdf::Reader::openShared(data);
    if (!reader || reader->isLocked()) return "the copy does not open";
    return {};
  }();
  if (!failure.empty()) {
    // A damaged object no page uses can stop the writer while every page still draws: the pages are drawn
    // the plain way, and writing the whole document again for each request would only stall the main thread.
    uncopiedRevisions[id] = revision;
    qCWarning(lcRasterMemory, "no copy for matched renders (%s); pages drawn plain", failure.c_str());
    return nullptr;
  }

  CachedPDF entry;
  entry.generation = revision;
  entry.data = std::move(data);
  entry.document = std::move(reader);
  entry.workerGate = std::make_shared<raster::RasterWorkerGate>();
  const auto bytes = static_cast<std::int64_t>(entry.data->size());
  auto& stored = cachedPDFs[id] = std::move(entry);
  qCInfo(lcRasterMemory, "revision bytes %s shared by editor and thumbnails", core::formatInteger(bytes).c_str());
  return snapshotOf(stored);
}

bool MatchedRasterCache::drawsPlain(const pdf::Document& document) const {
  const auto found = uncopiedRevisions.find(document.stableID());
  return found != uncopiedRevisions.end() && found->second == document.rasterRevision();
}

void MatchedRasterCache::openWorkerGate(raster::RasterDocumentSnapshot& snapshot, const core::Uuid& documentID,
                                        std::int64_t pixels) {
  if (pixels < kLargePixels) return;
  const auto found = cachedPDFs.find(documentID);
  if (found == cachedPDFs.end() || found->second.document != snapshot.pdf) return;
  CachedPDF& entry = found->second;
  if (!entry.worker) {
    const auto projection = raster::projectMemoryFootprint(false, 0, true, *figures_);
    const std::string figures = "footprint " + core::formatInteger(projection.footprint / raster::kMiB) +
                                " MB projected " + core::formatInteger(projection.projected / raster::kMiB) + " MB";
    if (!projection.ok) {
      raster::logMemoryFootprint("worker-gate hold " + figures, *figures_);
      return;
    }
    // Both band workers draw one recording of the page made from `document`, so the second worker needs no
    // document of its own: a second parse of the bytes would only cost memory.
    entry.worker = entry.document;
    if (!entry.worker) return;
    raster::logMemoryFootprint("worker-gate open " + figures, *figures_);
  }
  snapshot.workerPDF = entry.worker;

  const auto sameDocument = [&](const auto& item) { return item.second->document->pdf == entry.document; };
  bool primed = snapshot.workerGate->isPrimed();
  for (const auto& item : prepared)
    primed = primed || (sameDocument(item) && item.second->document->workerGate->isPrimed());
  if (primed) snapshot.workerGate->setPrimed();
  for (auto& item : prepared) {
    if (!sameDocument(item)) continue;
    if (primed) item.second->document->workerGate->setPrimed();
    if (item.second->document->workerPDF == entry.worker) continue;
    auto renewed = std::make_shared<raster::RasterPageSnapshot>(*item.second);
    auto document = std::make_shared<raster::RasterDocumentSnapshot>(*item.second->document);
    document->workerPDF = entry.worker;
    renewed->document = std::move(document);
    item.second = std::move(renewed);
  }
}

void MatchedRasterCache::renderJob(const std::shared_ptr<raster::CancelFlag>& flag, const Key& key, bool large,
                                   std::shared_ptr<const raster::RasterPageSnapshot> snapshot,
                                   const PageRequest& request) {
  std::optional<raster::RasterImage> image;
  if (!flag->isCancelled() && renderer_) {
    if (large) raster::logMemoryFootprint("render-start " + sizeText(key.pixelWidth, key.pixelHeight), *figures_);
    RenderCall call;
    call.snapshot = std::move(snapshot);
    call.renderBounds = request.renderBounds;
    call.pixelWidth = key.pixelWidth;
    call.pixelHeight = key.pixelHeight;
    call.dotsPerInch = request.pixelsPerPoint * 72;
    call.edges = request.edges;
    call.allowWorkerDocument = true;
    call.flag = flag.get();
    image = renderer_->renderPage(call);
  }
  if (large) raster::logMemoryFootprint("render-pool-drained " + sizeText(key.pixelWidth, key.pixelHeight), *figures_);
  core::postToMain(this, [this, key, image = std::move(image), flag]() mutable {
    finishRender(key, std::move(image), flag);
  });
}

std::optional<raster::RasterImage> MatchedRasterCache::displayReady(const std::optional<raster::RasterImage>& image,
                                                                    const Key& key, bool large) {
  if (!image || image->isNull() || image->width() != key.pixelWidth || image->height() != key.pixelHeight)
    return std::nullopt;
  const std::string size = sizeText(image->width(), image->height());
  if (large) raster::logMemoryFootprint("finish before-display " + size, *figures_);
  raster::RasterImage copy = renderer_ ? renderer_->displayCopy(*image) : *image;
  if (large) raster::logMemoryFootprint("finish after-display " + size, *figures_);
  return copy;
}

void MatchedRasterCache::finishRender(const Key& key, std::optional<raster::RasterImage> image,
                                      const std::shared_ptr<raster::CancelFlag>& flag) {
  const std::int64_t pixels = image ? static_cast<std::int64_t>(image->width()) * image->height() : 0;
  const bool large = pixels >= kLargePixels;
  std::optional<raster::RasterImage> display = displayReady(image, key, large);
  image.reset();

  std::unique_lock guard(lock);
  Key current = key;
  current.generation = ledger.generation;
  current.revision = ledger.revisionOf(key.page);
  // Outdated or cancelled: dropped, not failed.
  if (!(current == key) || flag->isCancelled()) return;
  if (!display) {
    scheduleRetryLocked(key);
    return;
  }
  const std::int64_t cost = std::max(static_cast<std::int64_t>(display->width()) * display->height() * 4,
                                     display->bytesPerRow() * display->height());
  if (pinnedFit && pinnedFit->page != key.page) pinnedFit.reset();
  const auto pixelCount = [](const Key& k) { return static_cast<std::int64_t>(k.pixelWidth) * k.pixelHeight; };
  if (key.isWholePage() && (!pinnedFit || pixelCount(*pinnedFit) >= pixelCount(key))) {
    pinnedFit = key;
    qCInfo(lcRasterMemory, "pin fit %dx%d", key.pixelWidth, key.pixelHeight);
  }
  const std::vector<Key> evicted = ledger.insert(key, cost, pinnedFit);
  std::vector<Key> others;
  std::copy_if(evicted.begin(), evicted.end(), std::back_inserter(others), [&](const Key& k) { return !(k == key); });
  dropEntriesLocked(others);
  if (!evicted.empty()) logEvictionLocked(evicted.size());
  if (!ledger.cost.contains(key)) return;
  images[key] = std::move(*display);
  retryAt.erase(key);
  retryDelay.erase(key);
  qCInfo(lcRasterMemory, "cache store %dx%d images %s bytes %s", key.pixelWidth, key.pixelHeight,
         core::formatInteger(static_cast<std::int64_t>(images.size())).c_str(),
         core::formatInteger(ledger.total).c_str());
  guard.unlock();
  if (large) raster::logMemoryFootprint("finish after-store " + sizeText(key.pixelWidth, key.pixelHeight), *figures_);
  emit matchedRasterReady();
}

// Room for the raster is made before it renders, not when it is stored: the rasters held and the one being
// rendered then stay within the budget together, instead of the budget plus a raster and the rasteriser's
// working memory. The store still evicts should the pin have moved meanwhile.
void MatchedRasterCache::makeRoomFor(const Key& key) {
  const std::int64_t bytes = static_cast<std::int64_t>(key.pixelWidth) * key.pixelHeight * 4;
  std::lock_guard guard(lock);
  const std::vector<Key> evicted = ledger.makeRoom(bytes, pinnedFit);
  dropEntriesLocked(evicted);
  if (!evicted.empty()) logEvictionLocked(evicted.size());
}

void MatchedRasterCache::logEvictionLocked(std::size_t evicted) const {
  qCInfo(lcRasterMemory, "cache evict %s images %s left bytes %s",
         core::formatInteger(static_cast<std::int64_t>(evicted)).c_str(),
         core::formatInteger(static_cast<std::int64_t>(images.size())).c_str(),
         core::formatInteger(ledger.total).c_str());
}

void MatchedRasterCache::scheduleRetryLocked(const Key& key) {
  const auto previous = retryDelay.find(key);
  const double delay = previous == retryDelay.end() ? kFirstRetryDelay : std::min(previous->second * 2, kLastRetryDelay);
  retryDelay[key] = delay;
  retryAt[key] = clock_->now() + delay;
}

void MatchedRasterCache::cancelPageJobs(const core::Uuid& pageID) {
  for (auto* list : {&high, &low}) {
    for (Slot& slot : *list)
      if (slot.pageID == pageID) slot.flag->cancel();
    std::erase_if(*list, [&](const Slot& slot) { return slot.pageID == pageID && slot.isPageSlot(); });
  }
  if (runningPageID == pageID && runningFlag) runningFlag->cancel();
}

}  // namespace rastercache
