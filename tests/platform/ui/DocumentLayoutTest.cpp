// Laying out pages: origins on whole device pixels, centring, and fit scales that fit.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/DocumentLayout.h"

namespace {

using ui::DisplayMode;
using ui::LayoutInput;

// Lays out three pages of unlike sizes (portrait, landscape, fractional) with uneven margins and
// checks the rectangles that come back. Tests take the input built here, override single fields,
// and then call compute, which gives an optional rectangle per page and the size of the whole
// content. The fit tests run fitScale first and feed its result back into compute, so the scale is
// judged by the layout it leads to.
LayoutInput input(DisplayMode mode, double scale, double ratio, QSizeF viewport) {
  LayoutInput in;
  in.pageSizes = {{612, 792}, {842, 595}, {300.3, 400.7}};
  in.mode = mode;
  in.scale = scale;
  in.pixelRatio = ratio;
  in.margins = QMarginsF(3.3, 5.1, 7.7, 2.9);
  in.viewport = viewport;
  return in;
}

class LayoutSnapping : public ::testing::TestWithParam<std::tuple<DisplayMode, double, double>> {};

TEST_P(LayoutSnapping, PageOriginsSitOnWholeDevicePixels) {
  const auto [mode, scale, ratio] = GetParam();
  for (int current = 0; current < 3; ++current) {
    LayoutInput in = input(mode, scale, ratio, QSizeF(901, 633));
    in.currentPage = current;
    const auto layout = ui::DocumentLayout::compute(in);
    for (const auto& rect : layout.pageRects) {
      // A page that is not placed has no rectangle; in single-page mode that is each page but the
      // current one.
      if (!rect) continue;
      // Multiplying by the ratio turns view units into device pixels: at 1.25, x = 0.8 is device
      // pixel 1. The comparison allows a few units in the last place, since dividing by the ratio
      // and multiplying back need not be exact.
      EXPECT_DOUBLE_EQ(rect->x() * ratio, std::round(rect->x() * ratio));
      EXPECT_DOUBLE_EQ(rect->y() * ratio, std::round(rect->y() * ratio));
      EXPECT_GE(rect->left(), 0);
      EXPECT_LE(rect->right(), layout.size.width());
      EXPECT_LE(rect->bottom(), layout.size.height());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ScalesAndRatios, LayoutSnapping,
                         ::testing::Combine(::testing::Values(DisplayMode::singlePage, DisplayMode::continuous),
                                            ::testing::Values(0.37, 0.5, 1.0, 2.0, 3.14159),
                                            ::testing::Values(1.0, 1.25, 1.5, 2.0)));

TEST(DocumentLayout, SinglePageShowsOnlyTheCurrentPageCentred) {
  LayoutInput in = input(DisplayMode::singlePage, 0.5, 1, QSizeF(1000, 800));
  in.margins = {};
  in.currentPage = 1;
  const auto layout = ui::DocumentLayout::compute(in);
  EXPECT_FALSE(layout.pageRects[0]);
  EXPECT_FALSE(layout.pageRects[2]);
  ASSERT_TRUE(layout.pageRects[1]);
  // Page 1 is 842 x 595, so 421 x 297.5 at scale 0.5. Centring gives x = (1000 - 421) / 2 = 289.5
  // and y = (800 - 297.5) / 2 = 251.25, which snap to 290 and 251. The size itself is not rounded.
  EXPECT_EQ(*layout.pageRects[1], QRectF(QPointF(290, 251), QSizeF(421, 297.5)));
  EXPECT_EQ(layout.size, QSizeF(1000, 800));
}

TEST(DocumentLayout, ContinuousStacksPagesWithTheirMargins) {
  // The viewport is smaller than the pages, so the content size must come from the pages.
  LayoutInput in = input(DisplayMode::continuous, 1, 1, QSizeF(100, 100));
  in.margins = QMarginsF(10, 20, 10, 30);
  const auto layout = ui::DocumentLayout::compute(in);
  EXPECT_EQ(layout.pageRects[0]->top(), 20);
  // Margins of neighbours add up rather than overlap: the bottom 30 of page 0 and the top 20 of
  // page 1 both count, giving 862.
  EXPECT_EQ(layout.pageRects[1]->top(), 20 + 792 + 30 + 20);
  EXPECT_EQ(layout.size.width(), 842 + 20);
  EXPECT_NEAR(layout.size.height(), 3 * 50 + 792 + 595 + 400.7, 1e-9);
  // Narrower pages are centred in the column.
  EXPECT_EQ(layout.pageRects[0]->center().x(), 431);
}

struct FitCase {
  DisplayMode mode;
  int current;
  QSizeF viewport;
};

class FitScale : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitScale, FitsTheViewport) {
  const FitCase& c = GetParam();
  LayoutInput in = input(c.mode, 1, 1, c.viewport);
  in.currentPage = c.current;
  // The fit depends on the current page in single-page mode, so currentPage has to be set before
  // this call.
  in.scale = ui::fitScale(in);
  ASSERT_GT(in.scale, 0);
  const auto layout = ui::DocumentLayout::compute(in);
  // The margins are not scaled with the page: an 800 x 600 viewport leaves 789 x 592 for it.
  const double maxWidth = c.viewport.width() - in.margins.left() - in.margins.right();
  const double maxHeight = c.viewport.height() - in.margins.top() - in.margins.bottom();
  if (c.mode == DisplayMode::singlePage) {
    const QRectF page = *layout.pageRects[size_t(c.current)];
    EXPECT_LE(page.width(), maxWidth + 1e-9);
    EXPECT_LE(page.height(), maxHeight + 1e-9);
    // One of the two sides is the binding one.
    EXPECT_TRUE(std::abs(page.width() - maxWidth) < 1e-9 || std::abs(page.height() - maxHeight) < 1e-9);
    // The comparison is exact, so snapping the origin must not push the content even slightly past
    // the viewport.
    EXPECT_EQ(layout.size, c.viewport);
  } else {
    double widest = 0;
    // Continuous mode fits the widest page to the width and ignores the height, hence the 1999 x
    // 50 case.
    for (const auto& rect : layout.pageRects) widest = std::max(widest, rect->width());
    EXPECT_NEAR(widest, maxWidth, 1e-9);
    EXPECT_EQ(layout.size.width(), c.viewport.width());
  }
}

INSTANTIATE_TEST_SUITE_P(Viewports, FitScale,
                         ::testing::Values(FitCase{DisplayMode::singlePage, 0, {800, 600}},
                                           FitCase{DisplayMode::singlePage, 0, {300, 1200}},
                                           FitCase{DisplayMode::singlePage, 1, {800, 600}},
                                           FitCase{DisplayMode::singlePage, 2, {123, 77}},
                                           FitCase{DisplayMode::continuous, 0, {640, 480}},
                                           FitCase{DisplayMode::continuous, 0, {1999, 50}}));

TEST(FitScale, NothingFitsANullViewport) {
  // The side margins take 11 of the 5 available, leaving a negative width; the result is 0, not a
  // negative scale.
  EXPECT_EQ(ui::fitScale(input(DisplayMode::singlePage, 1, 1, QSizeF(5, 5))), 0);
  LayoutInput empty;
  EXPECT_EQ(ui::fitScale(empty), 0);
}

}  // namespace
