#include <gtest/gtest.h>

#include <cstdint>

#include "platform/mupdf/AllocationCap.h"
#include "platform/mupdf/Guard.h"
#include "platform/mupdf/PageTreeMap.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "support/GeneratedDocuments.h"

namespace {

// What MuPDF's allocator still holds after a long document was opened, had every page looked up and
// loaded through the mapped tree (as text reading and the form index do), and was closed again.
long long bytesLeftByOneOpening() {
  mupdf::guarded([](fz_context* ctx) { fz_empty_store(ctx); });
  mupdf::AllocationCap counting(std::size_t{1} << 40);
  {
    auto document = pdf::Document::open(testsupport::twoThousandPageFile());
    const mupdf::PageTreeMap map(document->pdfDocument());
    for (int i = 0; i < document->pageCount(); ++i) {
      fz_document* doc = document->fzDocument();
      mupdf::guarded([&](fz_context* ctx) { fz_drop_page(ctx, fz_load_page(ctx, doc, i)); });
      EXPECT_EQ(document->indexOf(*document->page(i)), i);
    }
  }
  mupdf::guarded([](fz_context* ctx) { fz_empty_store(ctx); });
  return counting.balance();
}

TEST(PageTreeMap, ClosingAMappedDocumentGivesBackItsPages) {
  bytesLeftByOneOpening();  // first use of anything shared (name tables, fonts) is not a leak
  const long long left = bytesLeftByOneOpening();
  std::printf("a 2,000-page document mapped, every page loaded and closed: %lld bytes left\n", left);
  // Before, each page dictionary looked up through the map stayed behind: 800 KB for these small pages.
  EXPECT_LT(left, 16 * 1024);
}

}  // namespace
