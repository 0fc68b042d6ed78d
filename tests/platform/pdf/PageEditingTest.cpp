/*
 * Moves, removes and inserts pages in a five-page document and checks that order, identities and
 * page objects stay in step. Each test builds its own document and mostly reads the order back as
 * a list of media box widths, which differ from page to page. Identities or page objects taken
 * before an edit are then looked up at their new places. The last tests carry the check into
 * MuPDF's loaded pages and into a saved and reopened file.
 */
#include <gtest/gtest.h>

#include "Fixtures.h"
#include "platform/mupdf/Guard.h"

namespace {

// Page widths tell the pages apart: page i of the fixture is (100 + i) points wide.
std::shared_ptr<pdf::Document> fivePages() {
  return pdftest::documentWithPageSizes({{100, 500}, {101, 500}, {102, 500}, {103, 500}, {104, 500}});
}

std::vector<int> widths(pdf::Document& document) {
  std::vector<int> result;
  for (int i = 0; i < document.pageCount(); ++i) result.push_back(int(pdftest::sizeOf(document.page(i)->bounds(pdf::Box::media)).first));
  return result;
}

std::vector<core::Uuid> identities(pdf::Document& document) {
  std::vector<core::Uuid> result;
  for (int i = 0; i < document.pageCount(); ++i) result.push_back(document.page(i)->stableID());
  return result;
}

TEST(PageEditingTest, MoveKeepsIdentitiesWithTheirPages) {
  struct Case {
    int from, to;
    std::vector<int> order;  // widths after the move
  };
  // The target is the page's index once the move is done: 0 to 2 puts width 100 at index 2, behind
  // 101 and 102.
  const Case cases[] = {
      {0, 2, {101, 102, 100, 103, 104}},
      {4, 0, {104, 100, 101, 102, 103}},
      {1, 4, {100, 102, 103, 104, 101}},
      {2, 2, {100, 101, 102, 103, 104}},
      {0, 5, {100, 101, 102, 103, 104}},   // out of range: nothing
      {-1, 0, {100, 101, 102, 103, 104}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    auto document = fivePages();
    const auto before = identities(*document);
    // Ties each identity to a width before the move, so the expected widths also give the expected
    // identities: after 0 to 2, index 2 expects width 100 and so before[0].
    std::map<int, core::Uuid> byWidth;
    for (int i = 0; i < 5; ++i) byWidth[100 + i] = before[size_t(i)];
    document->movePage(c.from, c.to);
    EXPECT_EQ(widths(*document), c.order);
    for (int i = 0; i < 5; ++i) {
      auto page = document->page(i);
      EXPECT_EQ(page->stableID(), byWidth[c.order[size_t(i)]]);
      EXPECT_EQ(page->index(), i);
    }
  }
}

TEST(PageEditingTest, RemovedPageLeavesTheDocumentButKeepsItsIdentity) {
  auto document = fivePages();
  // Held across the removal, so the detached page can still be asked for its state.
  auto removed = document->page(1);
  const core::Uuid id = removed->stableID();
  const core::Uuid next = document->page(2)->stableID();
  document->removePage(1);
  EXPECT_EQ(widths(*document), (std::vector<int>{100, 102, 103, 104}));
  EXPECT_EQ(removed->document(), nullptr);
  EXPECT_EQ(removed->index(), -1);
  EXPECT_EQ(removed->stableID(), id);
  EXPECT_EQ(document->page(1)->stableID(), next);
  EXPECT_EQ(document->indexOf(*removed), -1);
  document->removePage(9);
  EXPECT_EQ(document->pageCount(), 4);
}

TEST(PageEditingTest, InsertedBlankPagesGoWhereAskedWithNewIdentities) {
  auto document = fivePages();
  const auto before = identities(*document);
  // A negative index is clamped to the front, and one past the end appends.
  auto first = document->insertBlankPage(-3, gfx::Rect::fromEdges(0, 0, 50, 60));
  auto last = document->insertBlankPage(99);
  // Index 3 counts the blank already in front, so this page lands before width 102 and pushes the
  // last one from 6 to 7.
  auto middle = document->insertBlankPage(3, gfx::Rect::fromEdges(0, 0, 70, 80));
  EXPECT_EQ(widths(*document), (std::vector<int>{50, 100, 101, 70, 102, 103, 104, 612}));
  EXPECT_EQ(first->index(), 0);
  EXPECT_EQ(middle->index(), 3);
  EXPECT_EQ(last->index(), 7);
  EXPECT_EQ(pdftest::sizeOf(last->bounds(pdf::Box::media)), std::make_pair(612.f, 792.f));
  const auto after = identities(*document);
  EXPECT_EQ(std::set<core::Uuid>(after.begin(), after.end()).size(), 8u);
  EXPECT_EQ(after[1], before[0]);
  EXPECT_EQ(after[6], before[4]);
}

TEST(PageEditingTest, SamePageObjectForTheSamePage) {
  auto document = fivePages();
  auto page = document->page(3);
  // Compares shared pointers, so an equal copy of the page would fail.
  EXPECT_EQ(document->page(3), page);
  document->movePage(3, 0);
  EXPECT_EQ(document->page(0), page);
  EXPECT_EQ(document->page(5), nullptr);
  EXPECT_EQ(document->page(-1), nullptr);
}

// MuPDF finds loaded pages by number; after a move a loaded page must answer to its new number only.
TEST(PageEditingTest, LoadedPagesFollowTheirNewIndex) {
  auto document = fivePages();
  auto third = document->page(2);
  // Loaded before the moves, so that MuPDF already holds a page under the old number 2.
  pdf_page* loaded = third->livePage();
  ASSERT_NE(loaded, nullptr);
  document->movePage(2, 4);
  // Swaps only the first two pages, so the loaded page must stay at 4.
  document->movePage(0, 1);
  EXPECT_EQ(loaded->super.number, 4);
  EXPECT_EQ(third->livePage(), loaded);
  // Loading by number gives the right page objects.
  for (int i = 0; i < document->pageCount(); ++i) {
    pdf_document* doc = document->pdfDocument();
    const int width = mupdf::guarded([&](fz_context* ctx) {
      pdf_page* page = pdf_load_page(ctx, doc, i);
      const fz_rect box = pdf_bound_page(ctx, page);
      fz_drop_page(ctx, &page->super);
      return int(box.x1 - box.x0);
    });
    EXPECT_EQ(width, widths(*document)[size_t(i)]);
  }
  auto removed = document->page(0);
  pdf_page* removedLoaded = removed->livePage();
  document->removePage(0);
  // No valid index equals -1, so a lookup by number cannot find the removed page.
  EXPECT_EQ(removedLoaded->super.number, -1);
}

TEST(PageEditingTest, EditsSurviveAnIncrementalSave) {
  auto document = fivePages();
  document->movePage(4, 0);
  document->removePage(2);
  document->insertBlankPage(1, gfx::Rect::fromEdges(0, 0, 42, 42));
  // Taken before saving; the edits leave 104, 42, 100, 102, 103.
  const auto expected = widths(*document);
  auto reopened = pdf::Document::open(document->writeIncremental());
  EXPECT_EQ(widths(*reopened), expected);
}

}  // namespace
