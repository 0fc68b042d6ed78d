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

 protected:
  void drawPage(pdf::Page& page, gfx::Context& context, const ui::PageDrawing& drawing) override {
    {
      std::lock_guard lock(hooks_);
      ++drawPageCalls;
      drawnPages.push_back(drawing.pageIndex);
      drawnWith.push_back(context.transform());
      drawnOn.push_back(std::this_thread::get_id());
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

}  // namespace uitest
