#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Fixtures.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Pixmap.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/PageDrawing.h"
#include "platform/pdf/PageText.h"
#include "platform/pdf/Reader.h"
#include "support/CraftedFiles.h"
#include "support/TestSupport.h"

namespace {

// Every crafted kind opens with the pages its tree reaches; each of them is there, drawn and read, and
// nothing past them.
TEST(CraftedFiles, OpenWithThePagesTheirTreeReaches) {
  for (const auto& crafted : testsupport::craftedFiles()) {
    SCOPED_TRACE(crafted.name);
    std::shared_ptr<pdf::Document> document;
    try {
      document = pdf::Document::open(crafted.bytes);
    } catch (const pdf::NotAPdfError& error) {
      FAIL() << "refused: " << error.what();
    }
    ASSERT_EQ(document->pageCount(), crafted.reachablePages);
    for (int i = 0; i < document->pageCount(); ++i) {
      const auto page = document->page(i);
      ASSERT_TRUE(page) << "page " << i;
      EXPECT_EQ(document->indexOf(*page), i);
      const gfx::Rect box = page->bounds(pdf::Box::media);
      EXPECT_TRUE(std::isfinite(box.width) && box.width > 0);
      gfx::Pixmap pixmap(40, 40);
      gfx::Context context = gfx::Context::forPixmap(pixmap);
      pdf::drawPage(context, *page);
      page->text();
    }
    EXPECT_FALSE(document->page(document->pageCount()));
    document->readPageTexts();

    const auto reader = pdf::Reader::open(crafted.bytes);
    ASSERT_TRUE(reader);
    ASSERT_EQ(reader->pageCount(), crafted.reachablePages);
    for (int i = 0; i < reader->pageCount(); ++i) {
      EXPECT_TRUE(reader->pageBox(i, pdf::Box::media)) << "page " << i;
      EXPECT_TRUE(reader->recordContents(i)) << "page " << i;
    }

    // What is saved carries the repaired tree: the file opens again with the same pages. (A file whose
    // cross-reference data MuPDF rebuilt takes no update: the caller then writes it whole.)
    EXPECT_EQ(pdf::Document::open(document->write())->pageCount(), crafted.reachablePages);
    try {
      EXPECT_EQ(pdf::Document::open(document->writeIncremental())->pageCount(), crafted.reachablePages);
    } catch (const mupdf::Error& error) {
      EXPECT_TRUE(mupdf::guarded([&](fz_context* ctx) { return pdf_was_repaired(ctx, document->pdfDocument()); }))
          << error.what();
    }
  }
}

TEST(CraftedFiles, PagesOfARepairedTreeKeepWhatTheyInherited) {
  // The inner node gives the pages their box and resources; one of its kids is missing, so the tree is
  // flattened and the pages must take both along.
  const core::Bytes bytes = pdftest::buildPdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 3 >>",
      "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 9 0 R 5 0 R] /Count 3 /MediaBox [0 0 300 400] /Rotate 90 >>",
      "<< /Type /Page /Parent 3 0 R >>",
      "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 500 600] >>",
  });
  const auto document = pdf::Document::open(bytes);
  ASSERT_EQ(document->pageCount(), 2);
  EXPECT_EQ(pdftest::sizeOf(document->page(0)->bounds(pdf::Box::media)), (std::pair{300.f, 400.f}));
  EXPECT_EQ(document->page(0)->rotation(), 90);
  EXPECT_EQ(pdftest::sizeOf(document->page(1)->bounds(pdf::Box::media)), (std::pair{500.f, 600.f}));
  EXPECT_EQ(document->page(1)->rotation(), 90);
}

TEST(CraftedFiles, ASoundTreeIsLeftAsItIs) {
  const auto document = pdf::Document::open(pdftest::buildPdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 3 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
      "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 4 0 R /MediaBox [0 0 300 300] >>",
      "<< /Parent 4 0 R /MediaBox [0 0 400 400] >>",  // no /Type, as some writers leave it
  }));
  EXPECT_EQ(document->pageCount(), 3);
  // Nothing was changed, so an update has nothing to carry.
  const core::Bytes update = document->writeIncremental();
  const core::ByteView opened = document->openedBytes();
  EXPECT_EQ(update.size(), opened.size());
}

// The fuzz targets that read whole files start from every crafted file, as the table makes it now.
TEST(CraftedFiles, AreSeedsOfTheFuzzTargetsThatReadWholeFiles) {
  for (const std::string target : {"xref_fuzzer", "object_graph_fuzzer", "form_writer_fuzzer"}) {
    const auto seeds = testsupport::fuzzSeeds(target);
    for (const auto& crafted : testsupport::craftedFiles()) {
      const auto seed = seeds.find("crafted-" + crafted.name + ".pdf");
      ASSERT_NE(seed, seeds.end()) << target << " lacks " << crafted.name;
      EXPECT_EQ(seed->second, crafted.bytes) << target << ": " << crafted.name << " differs from the table";
    }
  }
}

}  // namespace
