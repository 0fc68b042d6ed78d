/*
 * Selects text by rectangle or by explicit character runs on a small two-page document and checks
 * what comes back. Each selection is judged by its joined string, the pages it touches and its
 * bounds on a page, in user space with y growing upwards. The rectangle tests depend on where the
 * fixture sets its lines, the run test on the order in which runs are passed in.
 */
#include <gtest/gtest.h>

#include "AnnotationFixtures.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/PageText.h"
#include "platform/pdf/TextSelection.h"

namespace {

using pdf::TextSelection;

std::shared_ptr<pdf::Document> twoPages() {
  return annotest::open(annotest::textPdf({{"First line here", "Second line", "Third"}, {"Other page"}}));
}

TEST(TextSelectionTest, ARectangleSelectsTheCharactersWhoseCentresItHolds) {
  auto document = twoPages();
  auto page = document->page(0);
  // The first two lines: baselines at 720 and 706.
  const auto selection = TextSelection::inRect(page, gfx::Rect::fromEdges(60, 700, 400, 735));
  EXPECT_EQ(selection.string(), "First line here\nSecond line");
  ASSERT_EQ(selection.pages().size(), 1u);
  EXPECT_EQ(selection.pages()[0], page);

  const gfx::Rect bounds = selection.boundsForPage(*page);
  EXPECT_NEAR(bounds.minX(), 72, 0.5);
  EXPECT_LT(bounds.minY(), 706);
  EXPECT_GT(bounds.maxY(), 727);

  const auto lines = selection.selectionsByLine();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].string(), "First line here");
  EXPECT_EQ(lines[1].string(), "Second line");
  // The upper line has the larger y, so the second line's top is compared with the first line's
  // bottom. The 4 units let the two character boxes overlap a little.
  EXPECT_LT(lines[1].boundsForPage(*page).maxY(), lines[0].boundsForPage(*page).minY() + 4);

  // Part of a line: only the word "line" of the first line (x from 98.7 to 117.3, the space after it to 120.6).
  const auto word = TextSelection::inRect(page, gfx::Rect::fromEdges(97, 715, 118, 730));
  EXPECT_EQ(word.string(), "line");
}

TEST(TextSelectionTest, NothingSelectedHasNoPagesAndEmptyBounds) {
  auto document = twoPages();
  auto page = document->page(0);
  const auto none = TextSelection::inRect(page, gfx::Rect::fromEdges(500, 10, 600, 20));
  EXPECT_TRUE(none.isEmpty());
  EXPECT_TRUE(none.pages().empty());
  EXPECT_EQ(none.string(), "");
  const gfx::Rect bounds = none.boundsForPage(*page);
  EXPECT_EQ(bounds.width, 0);
  EXPECT_TRUE(none.selectionsByLine().empty());
}

TEST(TextSelectionTest, RunsOnSeveralPagesKeepTheirOrder) {
  auto document = twoPages();
  auto first = document->page(0);
  auto second = document->page(1);
  // Runs are half-open character ranges: 0 to 5 gives "Other" and "First", while 3 to 3 holds
  // nothing. Page two is passed first on purpose, so sorting the runs by page would fail the
  // checks below.
  const TextSelection selection({{second, second->text(), 0, 5},
                                 {first, first->text(), 0, 5},
                                 {first, first->text(), 3, 3}});  // empty runs are dropped
  ASSERT_EQ(selection.runs().size(), 2u);
  ASSERT_EQ(selection.pages().size(), 2u);
  EXPECT_EQ(selection.pages()[0], second);
  EXPECT_EQ(selection.string(), "Other\nFirst");
  EXPECT_EQ(selection.boundsForPage(*second).minX(), second->text()->characters()[0].box.minX());
}

}  // namespace
