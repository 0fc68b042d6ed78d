// A drawing hook that fills only part of a page says so: the view keeps that backing while the part covers
// what shows, draws the page again once more of it shows, and does not loop when a hook keeps drawing the
// same part.

#include <gtest/gtest.h>

#include <atomic>

#include "TestDocuments.h"
#include "ViewFixtures.h"

namespace uitest {
namespace {

// Fills the part of the page it is told to draw with red and leaves the rest blank, like a page drawn
// from the cells of its visible part.
class PartView : public ui::PageView {
 public:
  ~PartView() override { stopDrawing(); }
  std::atomic<int> drawings{0};
  std::atomic<double> partTop{3000};  // page space, y up: the part runs from partTop - 400 to partTop

 protected:
  void drawPage(pdf::Page&, gfx::Context& context, const ui::PageDrawing& drawing) override {
    ++drawings;
    const gfx::Rect part{0, partTop - 400, drawing.bounds().width, 400};
    context.setFillColor({1, 0, 0, 1});
    context.fillRect(part);
    drewPart(drawing, part);
  }
};

TEST(PageViewDrawnPart, ABackingDrawnInPartIsDrawnAgainOnceMoreOfThePageShows) {
  PartView view;
  FixturePage tall;
  tall.mediaBox = {0, 0, 600, 3000};
  view.setDocument(makeDocument({tall}));
  showAt(view, 300, 300);
  view.setScaleFactor(1);
  view.verticalScrollBar()->setValue(0);
  grabViewport(view);
  const int first = view.drawings;
  ASSERT_GE(first, 1);

  // Within the part: the backing stands.
  view.verticalScrollBar()->setValue(50);
  EXPECT_EQ(countColour(grabViewport(view), qRgb(255, 255, 255)), 0);
  EXPECT_EQ(view.drawings, first);

  // Past it: drawn again, here around the new place.
  view.partTop = 3000 - 1000 + 50;
  view.verticalScrollBar()->setValue(1000);
  const QImage shown = grabViewport(view);
  EXPECT_EQ(view.drawings, first + 1);
  EXPECT_EQ(countColour(shown, qRgb(255, 255, 255)), 0);

  // A hook that keeps drawing the same part while more shows is not asked again and again.
  view.verticalScrollBar()->setValue(2000);
  for (int round = 0; round < 5; ++round) grabViewport(view);
  EXPECT_EQ(view.drawings, first + 2);
}

}  // namespace
}  // namespace uitest
