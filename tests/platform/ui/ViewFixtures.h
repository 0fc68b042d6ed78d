#pragma once
// A page view that counts its drawing hooks, and helpers to show, paint and grab it.

#include <QImage>
#include <QScrollBar>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

#include <mutex>
#include <thread>
#include <vector>

#include "platform/gfx/FzGeometry.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/OverlayAnnotation.h"
#include "platform/pdf/Page.h"
#include "platform/ui/PageView.h"

namespace uitest {

// The hooks run on the view's workers: what they record is read on the main thread only once the view has
// placed the drawings (waitForDrawing).
class CountingView : public ui::PageView {
 public:
  using ui::PageView::PageView;
  ~CountingView() override { stopDrawing(); }
  int drawPageCalls = 0;
  int drawPagePostCalls = 0;
  int layoutPasses = 0;
  std::vector<int> drawnPages;        // page index of each drawPage call
  std::vector<gfx::Affine> drawnWith; // the context transform of each call
  std::vector<std::thread::id> drawnOn;  // the thread of each call
  std::vector<bool> contentsRecordedHere;  // whether the main thread recorded the page's contents, each call

 protected:
  void drawPage(pdf::Page& page, gfx::Context& context, const ui::PageDrawing& drawing) override {
    {
      std::lock_guard lock(hooks_);
      ++drawPageCalls;
      drawnPages.push_back(drawing.pageIndex);
      drawnWith.push_back(context.transform());
      drawnOn.push_back(std::this_thread::get_id());
      contentsRecordedHere.push_back(drawing.recording && drawing.recording->contents);
    }
    ui::PageView::drawPage(page, context, drawing);
  }
  void drawPagePost(pdf::Page& page, gfx::Context& context, const ui::PageDrawing& drawing) override {
    {
      std::lock_guard lock(hooks_);
      ++drawPagePostCalls;
    }
    ui::PageView::drawPagePost(page, context, drawing);
  }
  void didLayout() override { ++layoutPasses; }

 private:
  std::mutex hooks_;
};

// Runs the event loop until the view has placed every page image it asked its workers for.
inline bool waitForDrawing(ui::PageView& view, int timeoutMs = 20000) {
  QDeadlineTimer deadline(timeoutMs);
  while (view.isDrawing() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return !view.isDrawing();
}

// Shows the view at a size and waits until it is on screen.
inline void showAt(ui::PageView& view, int width, int height) {
  view.resize(width, height);
  view.show();
  (void)QTest::qWaitForWindowExposed(&view);
}

// Paints the viewport once its pages are drawn and returns what it shows, at the device's pixel ratio.
inline QImage grabViewport(ui::PageView& view) {
  // A paint asks for the images it lacks; once they are placed, the next paint shows them.
  for (int round = 0; round < 10; ++round) {
    view.viewport()->grab();
    if (!view.isDrawing()) break;
    waitForDrawing(view);
  }
  return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Paints the viewport as it shows now, without waiting for drawings.
inline QImage grabNow(ui::PageView& view) {
  return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// How many pixels of the image have exactly this colour.
inline int countColour(const QImage& image, QRgb colour) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) == colour;
  return count;
}

// One of the program's own overlays: the rectangle (page space) filled pure green.
inline std::shared_ptr<pdf::OverlayAnnotation> greenOverlay(const gfx::Rect& rect) {
  return std::make_shared<pdf::OverlayAnnotation>("test", rect, [rect](fz_device* device, const gfx::Affine& userToDevice) {
    mupdf::guarded([&](fz_context* ctx) {
      fz_path* path = fz_new_path(ctx);
      fz_rectto(ctx, path, float(rect.minX()), float(rect.minY()), float(rect.maxX()), float(rect.maxY()));
      const float green[3] = {0, 1, 0};
      fz_fill_path(ctx, device, path, 0, gfx::toFz(userToDevice), fz_device_rgb(ctx), green, 1, fz_default_color_params);
      fz_drop_path(ctx, path);
    });
  });
}

}  // namespace uitest
