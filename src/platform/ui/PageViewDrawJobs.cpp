// The page view's background drawing: which pages need an image, the snapshot handed to a worker, the
// drawing on the worker, and placing or dropping what comes back.

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/ui/BackingRenderer.h"
#include "platform/ui/DrawingWorkers.h"
#include "platform/ui/PageView.h"
#include "platform/ui/ReaderCopies.h"
#include "platform/ui/TextGathering.h"

namespace ui {

namespace {

// A page larger than this many device pixels is drawn only around the part that shows.
constexpr qint64 kWholePagePixels = 16'000'000;
// How far such a partial backing reaches beyond the visible part, in device pixels.
constexpr int kPartialBackingMargin = 512;

void abort(fz_cookie& cookie) { __atomic_store_n(&cookie.abort, 1, __ATOMIC_RELEASE); }

}  // namespace

// One page image asked of the workers. Made and released on the main thread: it holds the live page (for the
// hooks' identity) and the main thread's recording. The worker fills in the image or the failure.
struct PageView::DrawJob {
  core::Uuid page;
  std::shared_ptr<pdf::Page> livePage;
  PageDrawing drawing;
  double pixelScale = 0;
  QRect region;                // device pixels from the page's top-left corner
  bool part = false;           // dirty parts of a current backing, not a new backing
  std::size_t dirtyCount = 0;  // how many of the backing's dirty rectangles a part job draws
  fz_cookie cookie{};
  std::optional<gfx::Rect> drawnPart;  // what the hooks said they drew, when only a part
  QImage image;
  bool failed = false;

  bool cancelled() const { return __atomic_load_n(&cookie.abort, __ATOMIC_ACQUIRE) != 0; }
};

bool PageView::readersServe() const {
  return readers_ && document_ && ReaderCopies::showAsOpened(*document_);
}

bool PageView::isDrawing() const { return !drawing_.empty() || !redrawing_.empty(); }

PageBacking* PageView::currentBacking(int index, const QRect& viewportDevice) {
  const PageSlot& slot = slots_[size_t(index)];
  const double pixelScale = layoutScale_ * pixelRatio_;
  const gfx::Size size = slot.geometry.displaySize();
  const QRect pageDevice(0, 0, int(std::ceil(size.width * pixelScale - 1e-6)),
                         int(std::ceil(size.height * pixelScale - 1e-6)));
  const QRect visibleDevice = viewportDevice.intersected(pageDevice);
  if (visibleDevice.isEmpty()) return nullptr;
  const bool whole = qint64(pageDevice.width()) * pageDevice.height() <= kWholePagePixels;
  const std::uint64_t revision = revisionOf(slot.id);
  if (auto failed = failures_.find(slot.id);
      failed != failures_.end() && failed->second.revision == revision && failed->second.pixelScale == pixelScale)
    return nullptr;

  PageBacking* backing = backings_.find(slot.id);
  const bool current = backing && backing->pixelScale == pixelScale && backing->geometry == slot.geometry &&
                       backing->revision == revision && backing->deviceRect.contains(visibleDevice) &&
                       (!whole || backing->deviceRect == pageDevice) &&
                       (!backing->drawn || backing->drawnSettled || backing->drawn->contains(visibleDevice));
  if (!current) {
    const QRect region =
        whole ? pageDevice
              : visibleDevice
                    .adjusted(-kPartialBackingMargin, -kPartialBackingMargin, kPartialBackingMargin,
                              kPartialBackingMargin)
                    .intersected(pageDevice);
    // A partial backing already on its way that covers what shows will do.
    auto asked = drawing_.find(slot.id);
    const bool coming = asked != drawing_.end() && asked->second->drawing.revision == revision &&
                        asked->second->pixelScale == pixelScale && asked->second->drawing.geometry == slot.geometry &&
                        asked->second->region.contains(visibleDevice) && (!whole || asked->second->region == pageDevice);
    if (!coming) requestDrawing(index, region, false);
    return nullptr;
  }
  if (!backing->dirty.empty()) {
    QRect parts;
    for (const gfx::Rect& rect : backing->dirty)
      parts |= deviceRectOf(slot.geometry, pixelScale, rect).intersected(backing->deviceRect);
    if (parts.isEmpty()) {
      backing->dirty.clear();
    } else {
      auto asked = redrawing_.find(slot.id);
      const bool coming = asked != redrawing_.end() && asked->second->drawing.revision == revision &&
                          asked->second->dirtyCount == backing->dirty.size();
      if (!coming) {
        requestDrawing(index, parts, true);
        redrawing_[slot.id]->dirtyCount = backing->dirty.size();
      }
    }
  }
  return backing;
}

PageDrawing PageView::snapshot(int index) {
  const PageSlot& slot = slots_[size_t(index)];
  PageDrawing drawing;
  drawing.pageIndex = index;
  drawing.pageID = slot.id;
  drawing.revision = revisionOf(slot.id);
  drawing.geometry = slot.geometry;
  drawing.displaysAnnotations = displaysAnnotations(*slot.page);
  const bool fromReader = readersServe();
  drawing.recording = displayLists_.recording(*slot.page, drawing.revision, RecordingOptions{!fromReader, skipAnnotation_});
  if (fromReader) {
    drawing.contents = [readers = readers_, pageIndex = slot.documentIndex, id = slot.id](fz_cookie* cookie) {
      return readers->contents(pageIndex, id, cookie);
    };
  } else {
    drawing.contents = [list = drawing.recording->contents](fz_cookie*) { return list; };
  }
  return drawing;
}

void PageView::requestDrawing(int index, const QRect& region, bool part) {
  const PageSlot& slot = slots_[size_t(index)];
  auto& asked = part ? redrawing_ : drawing_;
  if (auto found = asked.find(slot.id); found != asked.end()) {
    abort(found->second->cookie);
    asked.erase(found);
  }
  auto job = std::make_shared<DrawJob>();
  job->page = slot.id;
  job->livePage = slot.page;
  job->drawing = snapshot(index);
  job->drawing.cookie = &job->cookie;
  job->drawing.drawnPart = &job->drawnPart;
  job->pixelScale = layoutScale_ * pixelRatio_;
  job->region = region;
  job->part = part;
  asked[slot.id] = job;
  // Turning pages without input or scrolling (keys the window handles, goToPage) counts as activity too.
  restartIdleTimer();
  if (!workers_) workers_ = std::make_unique<DrawingWorkers>();
  workers_->enqueue([this, job]() mutable { runDrawJob(std::move(job)); });
}

void PageView::runDrawJob(std::shared_ptr<DrawJob> job) {
  if (!job->cancelled()) {
    try {
      pdf::Page& page = *job->livePage;
      job->image = renderPageRegion(job->drawing.geometry, job->pixelScale, job->region, [&](gfx::Context& context) {
        drawPage(page, context, job->drawing);
        drawPagePost(page, context, job->drawing);
      });
      job->failed = job->image.isNull();
    } catch (const std::exception& error) {
      if (!job->cancelled())
        qCWarning(lcDocument, "page %d could not be drawn: %s", job->drawing.pageIndex + 1, error.what());
      job->failed = true;
      job->image = {};
    }
  }
  // The job goes back whole, so that what it holds of the live document is let go on the main thread.
  core::postToMain(this, [this, job = std::move(job)] { placeDrawing(job); });
}

void PageView::drewPart(const PageDrawing& drawing, const gfx::Rect& pagePart) {
  if (drawing.drawnPart) *drawing.drawnPart = pagePart;
}

bool PageView::stillWanted(const DrawJob& job) const {
  auto found = slotOfPage_.find(job.livePage.get());
  if (found == slotOfPage_.end()) return false;
  const PageSlot& slot = slots_[size_t(found->second)];
  return slot.id == job.page && revisionOf(job.page) == job.drawing.revision &&
         job.pixelScale == layoutScale_ * pixelRatio_ && slot.geometry == job.drawing.geometry;
}

void PageView::placeDrawing(const std::shared_ptr<DrawJob>& job) {
  auto& asked = job->part ? redrawing_ : drawing_;
  if (auto found = asked.find(job->page); found != asked.end() && found->second == job) asked.erase(found);
  if (job->cancelled()) return;
  viewport()->update();
  if (!stillWanted(*job)) return;
  if (job->failed) {
    failures_[job->page] = Failure{job->drawing.revision, job->pixelScale};
    return;
  }
  if (job->part) {
    PageBacking* backing = backings_.find(job->page);
    if (!backing || backing->pixelScale != job->pixelScale || backing->geometry != job->drawing.geometry ||
        backing->revision != job->drawing.revision)
      return;
    QPainter painter(&backing->image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(job->region.topLeft() - backing->deviceRect.topLeft(), job->image);
    const std::size_t drawn = std::min(job->dirtyCount, backing->dirty.size());
    backing->dirty.erase(backing->dirty.begin(), backing->dirty.begin() + std::ptrdiff_t(drawn));
    return;
  }
  PageBacking made;
  if (job->drawnPart) {
    made.drawn = deviceRectOf(job->drawing.geometry, job->pixelScale, *job->drawnPart).intersected(job->region);
    const PageBacking* older = backings_.find(job->page);
    made.drawnSettled = older && older->drawn == made.drawn && older->revision == job->drawing.revision &&
                        older->pixelScale == job->pixelScale;
  }
  made.image = std::move(job->image);
  made.deviceRect = job->region;
  made.pixelScale = job->pixelScale;
  made.geometry = job->drawing.geometry;
  made.revision = job->drawing.revision;
  backings_.store(job->page, std::move(made));
  failures_.erase(job->page);
}

void PageView::cancelDrawingExcept(const std::vector<int>& shown) {
  std::unordered_set<core::Uuid> keep;
  for (int i : shown) keep.insert(slots_[size_t(i)].id);
  for (auto* asked : {&drawing_, &redrawing_}) {
    for (auto it = asked->begin(); it != asked->end();) {
      if (keep.count(it->first)) {
        ++it;
        continue;
      }
      abort(it->second->cookie);
      it = asked->erase(it);
    }
  }
}

void PageView::stopDrawing() {
  cancelDrawingExcept({});
  gathering_.reset();
  if (workers_) {
    workers_->stop();
    workers_.reset();
  }
}

}  // namespace ui
