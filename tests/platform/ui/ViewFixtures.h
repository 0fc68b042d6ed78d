#pragma once
// A page view that counts its drawing hooks, and helpers to show, paint and grab it.

#include <QImage>
#include <QScrollBar>
#include <QTest>

#include <vector>

#include "platform/pdf/Page.h"
#include "platform/ui/PageView.h"

namespace uitest {

class CountingView : public ui::PageView {
 public:
  using ui::PageView::PageView;
  int drawPageCalls = 0;
  int drawPagePostCalls = 0;
  int layoutPasses = 0;
  std::vector<int> drawnPages;        // page index of each drawPage call
  std::vector<gfx::Affine> drawnWith; // the context transform of each call

 protected:
  void drawPage(pdf::Page& page, gfx::Context& context) override {
    ++drawPageCalls;
    drawnPages.push_back(indexOf(page));
    drawnWith.push_back(context.transform());
    ui::PageView::drawPage(page, context);
  }
  void drawPagePost(pdf::Page& page, gfx::Context& context) override {
    ++drawPagePostCalls;
    ui::PageView::drawPagePost(page, context);
  }
  void didLayout() override { ++layoutPasses; }
};

// Shows the view at a size and waits until it is on screen.
inline void showAt(ui::PageView& view, int width, int height) {
  view.resize(width, height);
  view.show();
  (void)QTest::qWaitForWindowExposed(&view);
}

// Paints the viewport and returns what it shows, at the device's pixel ratio.
inline QImage grabViewport(ui::PageView& view) {
  return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace uitest
