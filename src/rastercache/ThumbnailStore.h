#pragma once
// The thumbnails of one open document: a small image of each page for the thumbnail column. Only pages whose
// rows are on screen render, one at a time, in the order their rows appeared; an edit marks a page stale and
// no image older than the page's latest edit is ever stored. Unrotated pages render through the matched
// rasteriser as low-priority jobs of the shared raster cache; rotated pages, or every page when matched
// rendering is off, are drawn at once on the main thread.
//
// Threading: everything runs on the main thread except the matched render job, which runs on the cache's
// queue, touches only its captured values and the cancel flag, and hands its image back to the main thread,
// where it is dropped once the store is gone.
//
// Memory: rows on screen keep their images; the images of rows that left are kept, least recently shown
// dropped first, while they hold no more than kHiddenImageBudget, and a dropped one renders again when its
// row returns.

#include <QImage>
#include <QObject>
#include <QSize>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "document/PageImageCaches.h"
#include "platform/core/Clock.h"
#include "raster/CancelFlag.h"
#include "rastercache/PageRenderer.h"

namespace pdf {
class Document;
class Page;
}  // namespace pdf

namespace rastercache {

class MatchedRasterCache;

class ThumbnailStore final : public QObject, public document::ThumbnailStore {
  Q_OBJECT
 public:
  static constexpr double kFitWidth = 120;  // points
  static constexpr double kFitHeight = 160;
  static constexpr double kPumpDelay = 0.05;  // seconds: invalidations this close together render once
  static constexpr double kScaleWithoutScreen = 2;
  // A page whose render fails is tried again after this delay, doubled on each failure up to the last.
  static constexpr double kFirstRetryDelay = 0.4;
  static constexpr double kLastRetryDelay = 8;
  // Bytes of images kept for rows that are not on screen.
  static constexpr qsizetype kHiddenImageBudget = qsizetype(32) * 1024 * 1024;

  // The page index's edit epoch when a render started; nothing for a page never invalidated.
  using Epoch = std::optional<std::uint64_t>;

  // What the store is built on; tests hand in their own.
  struct Environment {
    MatchedRasterCache* cache = nullptr;     // not owned; the shared cache when null
    core::Clock* clock = nullptr;            // not owned; the cache's clock when null
    std::shared_ptr<PageRenderer> renderer;  // the matched rasteriser's thumbnail render when null
    std::function<bool()> matchedEnabled;    // the user's setting and the process environment when null
    // The screen's device pixel ratio, nothing without a screen; the primary screen's when null.
    std::function<std::optional<double>()> screenScale;
    // Whether the page's contents can be drawn on the main thread; the live MuPDF page's presence when null.
    std::function<bool(pdf::Page&)> hasPageObject;
  };

  ThumbnailStore();  // the application's: the shared cache, the screen, the user's setting
  explicit ThumbnailStore(Environment environment, QObject* parent = nullptr);
  ~ThumbnailStore() override;

  // --- as the document sees it
  void link(std::weak_ptr<pdf::Document> pdf, document::PageOverlays pageOverlays) override;
  void invalidate(const std::set<int>& pages, bool matchedRasters) override;
  std::set<int> imagePages() const override;
  std::set<int> visibleIndices() const override { return visible; }
  // The bytes of the images held: all of them, and those of rows not on screen.
  qsizetype imageBytes() const;
  qsizetype hiddenImageBytes() const;

  // --- as the thumbnail rows see it
  // The page's thumbnail: pixels at the screen's scale, the device pixel ratio making it the fit size in
  // points. A null image when the page has none (yet).
  QImage image(int index) const;
  void pageAppeared(int index);
  void pageDisappeared(int index);

  // The page's size inside the 120 x 160 point box, in whole points (each side at least 1): the media box,
  // turned by /Rotate when the page has its object.
  QSize fitSize(pdf::Page& page) const;
  // A size in points at the screen's scale, in whole pixels (each side at least 1).
  QSize pixelSize(QSize points) const;
  double screenScale() const;
  // The page's annotations and name overlays on white at the size fitted into maxWidth x maxHeight: for a
  // page whose contents cannot be drawn. An empty image of the box's size when the page's media box is
  // degenerate.
  std::optional<QImage> fallbackImage(pdf::Page& page, const std::vector<forms::NameDrawOp>& overlays,
                                      int maxWidth, int maxHeight) const;

 signals:
  // A thumbnail was stored; sent for nothing else.
  void changed();

 public:
  // Main thread only; open for tests.
  std::map<int, QImage> images;  // a null image stands for an empty one (no pixels could be made)
  std::deque<int> pending;       // served from the front
  std::set<int> stale;
  std::map<int, std::uint64_t> editEpoch;
  std::uint64_t epochClock = 0;
  bool running = false;
  std::optional<core::Clock::TimerId> pumpWork;
  std::map<int, std::shared_ptr<raster::CancelFlag>> renderFlags;
  std::set<int> visible;
  std::weak_ptr<pdf::Document> pdf;
  document::PageOverlays pageOverlays;
  // Pages whose last render failed: the delay used last, and the timer that brings the page back.
  std::map<int, double> retryDelay;
  std::map<int, core::Clock::TimerId> retryTimers;
  // When each page's row last came or went, on a counter: the smallest went out of sight the longest ago.
  std::map<int, std::uint64_t> lastShown;
  std::uint64_t shownClock = 0;

 private:
  void enqueue(int index);
  void schedulePump(bool delayed);
  void pump();
  void pumpNextTurn();
  void render(int index, Epoch epoch);
  // The matched path; false when the page cannot be snapshot (nothing was queued).
  bool renderMatched(pdf::Page& page, const std::vector<forms::NameDrawOp>& overlays, int index, Epoch epoch,
                     const std::shared_ptr<raster::CancelFlag>& flag);
  std::optional<QImage> drawSynchronously(pdf::Page& page, const std::vector<forms::NameDrawOp>& overlays);
  // Runs on the raster queue.
  static void rasterJob(const std::shared_ptr<raster::CancelFlag>& flag, const RenderCall& call,
                        const std::shared_ptr<PageRenderer>& renderer, std::function<void(std::optional<QImage>)> done);
  void complete(int index, Epoch epoch, std::optional<QImage> image, const std::shared_ptr<raster::CancelFlag>& flag);
  Epoch epochOf(int index) const;
  void backOff(int index);
  void resetBackOff(int index);
  // Drops the images of rows off screen, least recently shown first, until they fit the budget.
  void trimHiddenImages();

  MatchedRasterCache& cache_;
  core::Clock& clock_;
  std::shared_ptr<PageRenderer> renderer_;
  std::function<bool()> matchedEnabled_;
  std::function<std::optional<double>()> screenScale_;
  std::function<bool(pdf::Page&)> hasPageObject_;
  // Expires with the store: results coming back from the queue check it on the main thread.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace rastercache
