#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "platform/mupdf/AllocationCap.h"
#include "platform/mupdf/Guard.h"
#include "platform/mupdf/PageTreeMap.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/Reader.h"
#include "support/GeneratedDocuments.h"

namespace {

// What MuPDF's allocator still holds after a long document was opened, went through `work` and was closed
// again.
long long bytesLeftByOneOpening(const std::function<void(pdf::Document&)>& work) {
  mupdf::guarded([](fz_context* ctx) { fz_empty_store(ctx); });
  mupdf::AllocationCap counting(std::size_t{1} << 40);
  {
    auto document = pdf::Document::open(testsupport::twoThousandPageFile());
    work(*document);
  }
  mupdf::guarded([](fz_context* ctx) { fz_empty_store(ctx); });
  return counting.balance();
}

// Every page looked up and loaded through the mapped tree, as text reading and the form index did.
void loadEveryPageThroughTheMap(pdf::Document& document) {
  const mupdf::PageTreeMap map(document.pdfDocument());
  for (int i = 0; i < document.pageCount(); ++i) {
    fz_document* doc = document.fzDocument();
    mupdf::guarded([&](fz_context* ctx) { fz_drop_page(ctx, fz_load_page(ctx, doc, i)); });
    EXPECT_EQ(document.indexOf(*document.page(i)), i);
  }
}

// Every page loaded through the document's page index, and every tenth recorded by a reader of its bytes.
void loadEveryPageThroughTheIndex(pdf::Document& document) {
  for (int i = 0; i < document.pageCount(); ++i) EXPECT_TRUE(document.page(i)->livePage());
  const auto reader = pdf::Reader::open(document.openedBytes());
  for (int i = 0; i < reader->pageCount(); i += 10) EXPECT_TRUE(reader->recordContents(i));
}

TEST(PageTreeMap, ClosingAMappedDocumentGivesBackItsPages) {
  bytesLeftByOneOpening(loadEveryPageThroughTheMap);  // first use of anything shared (name tables, fonts) is not a leak
  const long long left = bytesLeftByOneOpening(loadEveryPageThroughTheMap);
  std::printf("a 2,000-page document mapped, every page loaded and closed: %lld bytes left\n", left);
  // Before, each page dictionary looked up through the map stayed behind: 800 KB for these small pages.
  EXPECT_LT(left, 16 * 1024);
}

TEST(PageIndex, LoadingPagesThroughItKeepsNothingPastTheDocument) {
  bytesLeftByOneOpening(loadEveryPageThroughTheIndex);
  const long long left = bytesLeftByOneOpening(loadEveryPageThroughTheIndex);
  std::printf("a 2,000-page document, every page loaded through the index and closed: %lld bytes left\n", left);
  EXPECT_LT(left, 16 * 1024);
}

}  // namespace
