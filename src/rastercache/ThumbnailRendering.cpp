// How one thumbnail is made: through the matched rasteriser on the raster queue, or drawn at once on the main
// thread, and the sizes both use.

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>

#include "platform/core/MainThread.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Pixmap.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/PageDrawing.h"
#include "raster/AnnotatedPageDrawing.h"
#include "raster/SnapshotAnnotations.h"
#include "rastercache/MatchedRasterCache.h"
#include "rastercache/ThumbnailStore.h"

namespace rastercache {

namespace {

int wholeAtLeastOne(double value) {
  // Halves away from zero; a size is never below one (nor a NaN, which a degenerate box would give).
  if (!(value >= 1)) return 1;
  return static_cast<int>(std::min(std::round(value), 1e9));
}

// A w x h size scaled to fit the box, in whole units.
QSize fitInto(double width, double height, double boxWidth, double boxHeight) {
  if (!(width > 0) || !(height > 0)) return {1, 1};
  const double scale = std::min(boxWidth / width, boxHeight / height);
  return {wholeAtLeastOne(width * scale), wholeAtLeastOne(height * scale)};
}

int quarterTurns(int rotation) { return ((rotation % 360) + 360) % 360; }

// A white bitmap of the pixel size drawn by `draw` in pixel space (y up), as an image of the screen's scale.
// Nothing drawn (an empty image) when the bitmap or the drawing fails.
QImage drawnImage(QSize pixels, double scale, const std::function<void(gfx::Context&)>& draw) {
  try {
    gfx::Pixmap pixmap(pixels.width(), pixels.height(), gfx::PixelOrder::rgba);
    pixmap.fill(gfx::Rgba::white());
    gfx::Context context = gfx::Context::forPixmap(pixmap);
    context.save();
    draw(context);
    context.restore();
    context.finish();
    QImage image = pixmap.image();
    image.setDevicePixelRatio(scale);
    return image;
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

QSize ThumbnailStore::fitSize(pdf::Page& page) const {
  const gfx::Rect box = page.bounds(pdf::Box::media).standardized();
  const bool usable = (!hasPageObject_ || hasPageObject_(page)) && page.livePage();
  if (usable && box.width > 1 && box.height > 1) {
    const int rotation = quarterTurns(page.rotation());
    const bool turned = rotation == 90 || rotation == 270;
    return fitInto(turned ? box.height : box.width, turned ? box.width : box.height, kFitWidth, kFitHeight);
  }
  return fitInto(box.width, box.height, kFitWidth, kFitHeight);
}

QSize ThumbnailStore::pixelSize(QSize points) const {
  const double scale = screenScale();
  return {wholeAtLeastOne(points.width() * scale), wholeAtLeastOne(points.height() * scale)};
}

std::optional<QImage> ThumbnailStore::fallbackImage(pdf::Page& page, const std::vector<forms::NameDrawOp>& overlays,
                                                    int maxWidth, int maxHeight) const {
  const gfx::Rect bounds = page.bounds(pdf::Box::media).standardized();
  if (!(bounds.width > 1 && bounds.height > 1 && maxWidth > 1 && maxHeight > 1)) return QImage();
  const QSize fit = fitInto(bounds.width, bounds.height, maxWidth, maxHeight);
  const QSize pixels = pixelSize(fit);
  return drawnImage(pixels, screenScale(), [&](gfx::Context& context) {
    context.scale(pixels.width() / bounds.width, pixels.height() / bounds.height);
    context.translate(-bounds.minX(), -bounds.minY());
    raster::PageRasterizer::drawAnnotatedPage(page, overlays, pdf::Box::media, context, {}, {}, false);
  });
}

void ThumbnailStore::render(int index, Epoch epoch) {
  const std::shared_ptr<pdf::Document> document = pdf.lock();
  const std::shared_ptr<pdf::Page> page =
      document && index >= 0 && index < document->pageCount() ? document->page(index) : nullptr;
  if (!visible.contains(index) || (images.contains(index) && !stale.contains(index)) || !page) {
    if (epochOf(index) == epoch) {
      stale.erase(index);
      if (!page) images.erase(index);
    } else if (visible.contains(index)) {
      enqueue(index);
    }
    running = false;
    pumpNextTurn();
    return;
  }
  const std::vector<forms::NameDrawOp> overlays = pageOverlays ? pageOverlays(index) : std::vector<forms::NameDrawOp>{};
  auto flag = std::make_shared<raster::CancelFlag>();
  renderFlags[index] = flag;

  if (quarterTurns(page->rotation()) == 0 && matchedEnabled_()) {
    if (renderMatched(*page, overlays, index, epoch, flag)) return;
    // No snapshot: the page keeps its old image and its stale mark until it is next shown or invalidated.
    // A document no copy can be made of would never get one: its pages are drawn the plain way instead.
    if (!cache_.drawsPlain(*document)) {
      renderFlags.erase(index);
      running = false;
      pumpNextTurn();
      return;
    }
  }
  complete(index, epoch, drawSynchronously(*page, overlays), flag);
}

bool ThumbnailStore::renderMatched(pdf::Page& page, const std::vector<forms::NameDrawOp>& overlays, int index,
                                   Epoch epoch, const std::shared_ptr<raster::CancelFlag>& flag) {
  const QSize fit = fitSize(page);
  pdf::Document* document = page.document();
  if (!document) return false;
  auto docSnapshot = cache_.documentSnapshot(*document);
  if (!docSnapshot) return false;
  const QSize pixels = pixelSize(fit);
  const gfx::Rect bounds = page.bounds(pdf::Box::media).standardized();
  const int pageIndex = document->indexOf(page);
  if (quarterTurns(page.rotation()) != 0 || pageIndex < 0 || !(bounds.width > 1 && bounds.height > 1)) return false;

  auto snapshot = std::make_shared<raster::RasterPageSnapshot>();
  snapshot->document = std::move(docSnapshot);
  snapshot->pageNumber = pageIndex + 1;
  snapshot->bounds = bounds;
  snapshot->pixelsPerPoint = pixels.width() / std::max(1.0, bounds.width);
  raster::collectAnnotations(*snapshot, page, overlays, pdf::Box::media);
  RenderCall call;
  call.snapshot = snapshot;
  call.renderBounds = bounds;
  call.pixelWidth = pixels.width();
  call.pixelHeight = pixels.height();
  call.dotsPerInch = snapshot->pixelsPerPoint * 72;
  call.edges = raster::FrameEdgeCoverage::Edges::all();
  call.allowWorkerDocument = false;
  call.thumbnail = true;

  // The result comes back through the cache, which outlives every store, and is dropped on the main thread
  // once this store is gone.
  const double scale = screenScale();
  auto done = [alive = std::weak_ptr<bool>(alive_), store = this, cache = &cache_, index, epoch, flag,
               scale](std::optional<QImage> image) {
    if (image) image->setDevicePixelRatio(scale);
    core::postToMain(cache, [alive, store, index, epoch, flag, image = std::move(image)]() mutable {
      if (!alive.expired()) store->complete(index, epoch, std::move(image), flag);
    });
  };
  cache_.enqueueThumbnail(page.stableID(), flag,
                          [flag, call = std::move(call), renderer = renderer_, done = std::move(done)] {
                            rasterJob(flag, call, renderer, done);
                          });
  return true;
}

void ThumbnailStore::rasterJob(const std::shared_ptr<raster::CancelFlag>& flag, const RenderCall& call,
                               const std::shared_ptr<PageRenderer>& renderer,
                               std::function<void(std::optional<QImage>)> done) {
  std::optional<QImage> image;
  if (!flag->isCancelled()) {
    RenderCall polled = call;
    polled.flag = flag.get();
    // A copy of its own: the raster's pixels go back to the rasteriser's memory here, on this thread.
    if (const auto raster = renderer->renderPage(polled); raster && !raster->isNull())
      image = raster->image().copy();
  }
  done(std::move(image));
}

std::optional<QImage> ThumbnailStore::drawSynchronously(pdf::Page& page, const std::vector<forms::NameDrawOp>& overlays) {
  const gfx::Rect box = page.bounds(pdf::Box::media).standardized();
  const bool usable = (!hasPageObject_ || hasPageObject_(page)) && page.livePage();
  if (!usable || !(box.width > 1 && box.height > 1))
    return fallbackImage(page, overlays, static_cast<int>(kFitWidth), static_cast<int>(kFitHeight));

  const int rotation = quarterTurns(page.rotation());
  const bool turned = rotation == 90 || rotation == 270;
  const double width = turned ? box.height : box.width;
  const double height = turned ? box.width : box.height;
  const QSize pixels = pixelSize(fitInto(width, height, kFitWidth, kFitHeight));
  return drawnImage(pixels, screenScale(), [&](gfx::Context& context) {
    // The box turned as shown, centred in the bitmap, scaled to fit but never up.
    const double scale = std::min({1.0, pixels.width() / width, pixels.height() / height});
    context.translate((pixels.width() - width * scale) / 2, (pixels.height() - height * scale) / 2);
    context.scale(scale, scale);
    context.concat(pdf::displayTransform(box, rotation));
    raster::PageRasterizer::drawAnnotatedPage(page, overlays, pdf::Box::media, context, {}, {}, true);
  });
}

}  // namespace rastercache
