#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "platform/mupdf/AllocationCap.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/Reader.h"
#include "support/CraftedFiles.h"
#include "support/GeneratedDocuments.h"

namespace {

// Seven pages in a tree of three levels, so that page commands change inner nodes too. Page i is (100 + i)
// points wide.
core::Bytes nestedTree() {
  auto page = [](int parent, int width) {
    return "<< /Type /Page /Parent " + std::to_string(parent) + " 0 R /MediaBox [0 0 " + std::to_string(width) + " 500] >>";
  };
  return pdftest::buildPdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 7 >>",
      "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R 7 0 R] /Count 3 >>",      // 3
      "<< /Type /Pages /Parent 2 0 R /Kids [8 0 R 10 0 R 9 0 R] /Count 4 >>",     // 4
      page(3, 100), page(3, 101), page(3, 102),                                   // 5, 6, 7
      page(4, 103), page(10, 106),                                                // 8, 9
      "<< /Type /Pages /Parent 4 0 R /Kids [11 0 R 12 0 R] /Count 2 >>",          // 10
      page(10, 104), page(10, 105),                                               // 11, 12
  });
}

int widthOf(pdf::Page& page) { return int(pdftest::sizeOf(page.bounds(pdf::Box::media)).first); }

// Every way to the pages agrees with a walk of the tree as MuPDF does it: by index, by page, MuPDF's loaded
// page, and the widths expected.
void expectIndexMatchesTheTree(pdf::Document& document, const std::vector<int>& widths) {
  ASSERT_EQ(document.pageCount(), int(widths.size()));
  ASSERT_EQ(document.pageIndex().count(), int(widths.size()));
  pdf_document* doc = document.pdfDocument();
  for (int i = 0; i < document.pageCount(); ++i) {
    SCOPED_TRACE(testing::Message() << "page " << i);
    const auto page = document.page(i);
    ASSERT_TRUE(page);
    pdf_obj* walked =
        mupdf::guarded([&](fz_context* ctx) { return pdf_resolve_indirect(ctx, pdf_lookup_page_obj(ctx, doc, i)); });
    EXPECT_EQ(document.pageObject(i), walked);
    EXPECT_EQ(page->object(), walked);
    EXPECT_EQ(page->index(), i);
    EXPECT_EQ(document.indexOfPageObject(page->objectNumber()), i);
    EXPECT_EQ(widthOf(*page), widths[std::size_t(i)]);
    pdf_page* loaded = page->livePage();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(mupdf::guarded([&](fz_context* ctx) { return pdf_resolve_indirect(ctx, loaded->obj); }), walked);
    EXPECT_EQ(loaded->super.number, i);
  }
  EXPECT_FALSE(document.page(document.pageCount()));
  EXPECT_EQ(document.pageObject(-1), nullptr);
}

TEST(PageIndex, FollowsEveryPageCommand) {
  struct Step {
    const char* name;
    std::function<void(pdf::Document&)> command;
    std::vector<int> widths;  // after the step
  };
  const auto twoPages = pdftest::documentWithPageSizes({{70, 500}, {71, 500}});
  std::shared_ptr<pdf::Page> turned;
  const Step steps[] = {
      {"opened", [](pdf::Document&) {}, {100, 101, 102, 103, 104, 105, 106}},
      {"move down", [](pdf::Document& d) { d.movePage(0, 5); }, {101, 102, 103, 104, 105, 100, 106}},
      {"move up", [](pdf::Document& d) { d.movePage(6, 1); }, {101, 106, 102, 103, 104, 105, 100}},
      {"delete", [](pdf::Document& d) { d.removePage(3); }, {101, 106, 102, 104, 105, 100}},
      {"insert", [](pdf::Document& d) { d.insertBlankPage(2, gfx::Rect::fromEdges(0, 0, 50, 500)); },
       {101, 106, 50, 102, 104, 105, 100}},
      {"merge", [&](pdf::Document& d) { d.insertPageCopies(*twoPages, std::vector<int>{1, 0}, 4); },
       {101, 106, 50, 102, 71, 70, 104, 105, 100}},
      {"rotate",
       [&](pdf::Document& d) {
         turned = d.page(7);
         turned->setRotation(90);
       },
       {101, 106, 50, 102, 71, 70, 104, 105, 100}},
      // Only rotations have undo; moving back is what undoing a move would do.
      {"undo the rotation", [&](pdf::Document&) { turned->setRotation(0); }, {101, 106, 50, 102, 71, 70, 104, 105, 100}},
      {"move back", [](pdf::Document& d) { d.movePage(1, 8); }, {101, 50, 102, 71, 70, 104, 105, 100, 106}},
      {"delete the last", [](pdf::Document& d) { d.removePage(8); }, {101, 50, 102, 71, 70, 104, 105, 100}},
      {"insert at the end", [](pdf::Document& d) { d.insertBlankPage(99, gfx::Rect::fromEdges(0, 0, 60, 500)); },
       {101, 50, 102, 71, 70, 104, 105, 100, 60}},
  };
  const auto document = pdf::Document::open(nestedTree());
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.command(*document);
    expectIndexMatchesTheTree(*document, step.widths);
  }
  // The file written carries the same order, and so does a reader of it.
  const auto reopened = pdf::Document::open(document->writeIncremental());
  expectIndexMatchesTheTree(*reopened, steps[std::size(steps) - 1].widths);
  const auto reader = pdf::Reader::open(document->write());
  ASSERT_TRUE(reader);
  ASSERT_EQ(reader->pageCount(), 9);
  EXPECT_EQ(reader->pageBox(1, pdf::Box::media)->width, 50);
  EXPECT_EQ(reader->pageBox(8, pdf::Box::media)->width, 60);
  EXPECT_FALSE(reader->pageBox(9, pdf::Box::media));
}

// A repaired tree is indexed as repaired, by the document and by a reader of the same bytes alike.
TEST(PageIndex, OfARepairedTreeListsThePagesItReaches) {
  for (const auto& crafted : testsupport::craftedFiles()) {
    SCOPED_TRACE(crafted.name);
    const auto document = pdf::Document::open(crafted.bytes);
    const auto reader = pdf::Reader::open(crafted.bytes);
    ASSERT_TRUE(reader);
    ASSERT_EQ(document->pageIndex().count(), crafted.reachablePages);
    ASSERT_EQ(reader->pageIndex().count(), crafted.reachablePages);
    for (int i = 0; i < crafted.reachablePages; ++i) {
      EXPECT_EQ(reader->pageIndex().objectNumber(i), document->pageIndex().objectNumber(i));
      pdf_obj* loaded = document->page(i)->livePage()->obj;
      EXPECT_EQ(mupdf::guarded([&](fz_context* ctx) { return pdf_resolve_indirect(ctx, loaded); }),
                document->page(i)->object());
    }
    // A command on a repaired tree still leaves the index right.
    std::vector<int> widths = {50};
    for (int i = 0; i < crafted.reachablePages; ++i) widths.push_back(widthOf(*document->page(i)));
    document->insertBlankPage(0, gfx::Rect::fromEdges(0, 0, 50, 500));
    expectIndexMatchesTheTree(*document, widths);
  }
}

// What MuPDF's allocator still holds after a long document had every page loaded through its index and
// was closed again.
long long bytesLeftByLoadingEveryPage() {
  mupdf::guarded([](fz_context* ctx) { fz_empty_store(ctx); });
  mupdf::AllocationCap counting(std::size_t{1} << 40);
  {
    auto document = pdf::Document::open(testsupport::twoThousandPageFile());
    for (int i = 0; i < document->pageCount(); ++i) EXPECT_TRUE(document->page(i)->livePage());
    const auto reader = pdf::Reader::open(testsupport::twoThousandPageFile());
    for (int i = 0; i < reader->pageCount(); i += 10) EXPECT_TRUE(reader->recordContents(i));
  }
  mupdf::guarded([](fz_context* ctx) { fz_empty_store(ctx); });
  return counting.balance();
}

TEST(PageIndex, LoadingPagesThroughItKeepsNothingPastTheDocument) {
  bytesLeftByLoadingEveryPage();  // first use of anything shared (name tables, fonts) is not a leak
  const long long left = bytesLeftByLoadingEveryPage();
  std::printf("a 2,000-page document, every page loaded through the index and closed: %lld bytes left\n", left);
  EXPECT_LT(left, 16 * 1024);
}

}  // namespace

namespace {

// A page loaded through the index holds its dictionary rather than the tree's reference to it; what MuPDF
// puts on the page (an annotation's /P) must still point at the page object, not copy it.
TEST(PageIndex, AnnotationsOfAPageLoadedThroughItPointAtThePage) {
  const auto document = pdftest::documentWithPageSizes({{100, 500}, {101, 500}, {102, 500}});
  const auto page = document->page(2);
  pdf_page* loaded = page->livePage();
  ASSERT_TRUE(loaded);
  mupdf::guarded([&](fz_context* ctx) {
    pdf_annot* note = pdf_create_annot(ctx, loaded, PDF_ANNOT_TEXT);
    pdf_drop_annot(ctx, note);
  });
  const auto reopened = pdf::Document::open(document->write());
  pdf_obj* annotation = mupdf::guarded([&](fz_context* ctx) {
    return pdf_array_get(ctx, pdf_dict_get(ctx, reopened->page(2)->object(), PDF_NAME(Annots)), 0);
  });
  const bool pointsAtThePage = mupdf::guarded([&](fz_context* ctx) {
    pdf_obj* owner = pdf_dict_get(ctx, annotation, PDF_NAME(P));
    return pdf_is_indirect(ctx, owner) && pdf_to_num(ctx, owner) == reopened->page(2)->objectNumber();
  });
  EXPECT_TRUE(pointsAtThePage);
}

}  // namespace
