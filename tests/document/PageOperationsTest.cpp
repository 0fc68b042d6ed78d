// Moving, extracting and inserting pages, with the clamping of indices and positions.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "document/OracleReaders.h"
#include "document/PageOperations.h"
#include "document/PrintFixtures.h"
#include "document/RAVAvidirError.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "support/TestSupport.h"

namespace document {
namespace {

// Pages told apart by their width: page i of a document made with `first` is 100 + first + i points wide.
std::shared_ptr<pdf::Document> numberedPages(int count, int first = 0) {
  // An empty document has no pages, so inserting at i appends: page 0 goes in first, then page 1
  // behind it.
  auto document = pdf::Document::createEmpty();
  for (int i = 0; i < count; ++i) document->insertBlankPage(i, {0, 0, double(100 + first + i), 200});
  return document;
}

// Reads the pages' identities back in their present order by taking 100 off each media box width.
// The width is floating point, so it is rounded before the conversion to int. numberedPages(3, 10)
// has widths 110, 111 and 112 and reads as 10, 11, 12.
std::vector<int> order(pdf::Document& document) {
  std::vector<int> pages;
  for (int i = 0; i < document.pageCount(); ++i)
    pages.push_back(int(std::lround(document.page(i)->bounds(pdf::Box::media).width)) - 100);
  return pages;
}

// The target names a gap between pages as they stand before the move. Taking page 0 out for target
// 3 leaves 1 and 2 in front of that gap, hence 1, 2, 0, 3, 4. Targets 2 and 3 both leave page 2
// where it is, being the gaps on either side of it. For page 1 of five, targets 5 and 6 both mean
// the end, while 7 changes nothing.
TEST(PageOperationsTest, MovePageCountsTheTargetInTheListBeforeTheMove) {
  struct Case {
    std::set<int> indices;
    int target;
    std::vector<int> expected;
  };
  const std::vector<int> unchanged{0, 1, 2, 3, 4};
  const Case cases[] = {
      {{0}, 3, {1, 2, 0, 3, 4}},    {{4}, 0, {4, 0, 1, 2, 3}},    {{2}, 2, unchanged},
      {{2}, 3, unchanged},          {{1}, 5, {0, 2, 3, 4, 1}},    {{1}, 6, {0, 2, 3, 4, 1}},
      {{1}, 7, unchanged},          {{}, 0, unchanged},           {{3, 1}, 0, {1, 0, 2, 3, 4}},
      {{-1}, 2, unchanged},         {{5}, 0, unchanged},          {{2}, -1, unchanged},
  };
  for (const Case& c : cases) {
    // movePage changes the document in place, so each case starts from a new one.
    auto document = numberedPages(5);
    movePage(*document, c.indices, c.target);
    EXPECT_EQ(order(*document), c.expected) << "first of " << c.indices.size() << " indices to " << c.target;
  }
}

TEST(PageOperationsTest, ExtractKeepsInRangeIndicesOnceInAscendingOrder) {
  auto source = numberedPages(5);
  // The 3 given twice yields one page, 99 is dropped without an error, and the result follows page
  // order, not argument order.
  auto extracted = extractPages({3, 1, 3, 99}, *source);
  EXPECT_EQ(order(*extracted), (std::vector<int>{1, 3}));
  EXPECT_EQ(order(*source), (std::vector<int>{0, 1, 2, 3, 4}));
  // An empty list and a list wholly out of range fail alike. Index 5 is the nearest miss, one past
  // the last of five pages.
  for (const std::vector<int>& nothing : {std::vector<int>{}, std::vector<int>{-1, 5, 99}}) {
    try {
      extractPages(nothing, *source);
      // ADD_FAILURE records the failure and lets the loop reach the second list, where FAIL would
      // leave the test.
      ADD_FAILURE() << "no error";
    } catch (const UserError& error) {
      EXPECT_EQ(error.error(), RAVAvidirError::noPages);
      EXPECT_STREQ(error.what(), "There are no pages to export.");
    }
  }
}

TEST(PageOperationsTest, InsertClampsThePositionAndKeepsTheSourceOrder) {
  struct Case {
    int position;
    std::vector<int> expected;
  };
  // Four target pages make 4 the last valid position, so 10 appends. A negative position inserts
  // at the front.
  const Case cases[] = {
      {10, {0, 1, 2, 3, 10, 11, 12}}, {-2, {10, 11, 12, 0, 1, 2, 3}}, {2, {0, 1, 10, 11, 12, 2, 3}}};
  for (const Case& c : cases) {
    auto target = numberedPages(4);
    // Starting at 10 keeps the source pages' widths apart from the target's 0 to 3, so a misplaced
    // page can be told by its origin.
    auto source = numberedPages(3, 10);
    insertPages(*source, *target, c.position);
    EXPECT_EQ(order(*target), c.expected) << c.position;
    EXPECT_EQ(order(*source), (std::vector<int>{10, 11, 12}));
  }
  // A source without pages is accepted and leaves the target as it was.
  auto target = numberedPages(2);
  insertPages(*pdf::Document::createEmpty(), *target, 1);
  EXPECT_EQ(order(*target), (std::vector<int>{0, 1}));
}

// Collects the full field names qpdf finds. Widgets sharing a name count once, and a file qpdf
// gives no result for yields an empty set, which cannot match the non-empty sets expected below.
std::set<std::string> fieldNames(const std::string& path) {
  std::set<std::string> names;
  for (const auto& widget : testing::qpdfWidgets(path).value_or(std::vector<testing::QpdfWidget>{})) names.insert(widget.fullName);
  return names;
}

TEST(PageOperationsTest, CopiedPagesKeepAnnotationsAndFields) {
  testsupport::TempDir dir;
  auto form = pdf::Document::open(testing::formPage("Ada", "Ada", {"<< /Type /Annot /Subtype /Square /Rect [10 10 40 40] /F 4 >>"}));
  auto extracted = extractPages({0}, *form);
  // The widget of the form page and the square added to it.
  EXPECT_EQ(extracted->page(0)->annotations().all().size(), 2u);
  const std::string path = dir.file("extracted.pdf");
  testsupport::writeBytes(path, extracted->write());
  EXPECT_EQ(testing::qpdfCheck(path), 0);
  EXPECT_EQ(fieldNames(path), (std::set<std::string>{"name"}));
}

TEST(PageOperationsTest, InsertingACorpusFormKeepsBothDocumentsFields) {
  RAV_REQUIRE_CORPUS();
  testsupport::TempDir dir;
  const std::string first = testsupport::corpusFile("pub-qpdf-field-types.pdf");
  const std::string second = testsupport::corpusFile("gen-rl-form.pdf");
  auto target = pdf::Document::openFile(first);
  auto source = pdf::Document::openFile(second);
  // Position 1 lies behind the target's single page; the page count at the end relies on that file
  // having one page.
  insertPages(*source, *target, 1);
  const std::string path = dir.file("merged.pdf");
  testsupport::writeBytes(path, target->write());
  EXPECT_EQ(testing::qpdfCheck(path), 0);
  // The expected names are the union of both files, read from the originals. A field lost or
  // renamed in the merge makes the sets differ.
  std::set<std::string> expected = fieldNames(first);
  const auto added = fieldNames(second);
  expected.insert(added.begin(), added.end());
  EXPECT_EQ(fieldNames(path), expected);
  EXPECT_EQ(target->pageCount(), 1 + source->pageCount());
}

}  // namespace
}  // namespace document
