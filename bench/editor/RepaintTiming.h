#pragma once
// What the editor's mouse-up-to-repaint and key-to-repaint benchmarks share: a bare page view that counts the
// pages it draws, painting until a page's new image is on screen, a page shown at a fixed size, and medians.

#include <QCoreApplication>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "platform/pdf/Document.h"
#include "platform/ui/PageView.h"

namespace repaintbench {

class BareView : public ui::PageView {
 public:
  ~BareView() override { stopDrawing(); }
  std::atomic<int> drawn{0};
  void drawPage(pdf::Page& page, gfx::Context& context, const ui::PageDrawing& drawing) override {
    ++drawn;
    ui::PageView::drawPage(page, context, drawing);
  }
};

// Paints until the page's new image is on screen.
inline void repaintUntilDrawn(ui::PageView& view) {
  view.viewport()->repaint();
  while (view.isDrawing()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  view.viewport()->repaint();
}

inline void showPage(ui::PageView& view, const std::shared_ptr<pdf::Document>& document, int pageIndex) {
  view.setDocument(document);
  view.resize(800, 1000);
  view.show();
  (void)QTest::qWaitForWindowExposed(&view);
  view.goToPage(pageIndex);
  repaintUntilDrawn(view);
}

inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace repaintbench
