#include <gtest/gtest.h>

#include "Fixtures.h"
#include "platform/mupdf/Guard.h"

namespace {

// Boxes here are written by their edges, as in the file.
gfx::Rect edges(double x0, double y0, double x1, double y1) { return gfx::Rect::fromEdges(x0, y0, x1, y1); }

// Page 1 inherits its media box, crop box and rotation from the tree and writes its trim box reversed;
// page 2 has only its own media box; page 3 has no media box anywhere.
core::Bytes boxesPdf() {
  return pdftest::buildPdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
      "<< /Type /Pages /Parent 2 0 R /Kids [6 0 R] /Count 1 /MediaBox [100 200 712 992] "
      "/CropBox [110 210 700 980] /Rotate -90 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [-306 -396 306 396] /Rotate 45 >>",
      "<< /Type /Page /Parent 2 0 R >>",
      "<< /Type /Page /Parent 3 0 R /TrimBox [690 970 120 220] /BleedBox [105 205 705 985] /ArtBox [1 2 3] >>",
  });
}

TEST(PageBoxesTest, InheritedDefaultedAndStandardised) {
  auto document = pdf::Document::open(boxesPdf());
  ASSERT_EQ(document->pageCount(), 3);
  struct Case {
    int page;
    pdf::Box box;
    gfx::Rect expected;
  };
  const gfx::Rect media0 = edges(100, 200, 712, 992), crop0 = edges(110, 210, 700, 980),
                  media1 = edges(-306, -396, 306, 396);
  const Case cases[] = {
      {0, pdf::Box::media, media0},
      {0, pdf::Box::crop, crop0},
      {0, pdf::Box::bleed, edges(105, 205, 705, 985)},
      {0, pdf::Box::trim, edges(120, 220, 690, 970)},  // written reversed
      {0, pdf::Box::art, crop0},                        // malformed: falls back to the crop box
      {1, pdf::Box::media, media1},
      {1, pdf::Box::crop, media1},
      {1, pdf::Box::trim, media1},
      {2, pdf::Box::media, edges(0, 0, 612, 792)},  // none anywhere: US Letter
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "page " << c.page << " box " << int(c.box));
    EXPECT_EQ(document->page(c.page)->bounds(c.box), c.expected);
  }
}

TEST(PageRotationTest, ReadsInheritedAndNormalisesWhatItSets) {
  auto document = pdf::Document::open(boxesPdf());
  EXPECT_EQ(document->page(0)->rotation(), 270);  // -90, inherited
  EXPECT_EQ(document->page(1)->rotation(), 0);    // 45 is not a quarter turn
  EXPECT_EQ(document->page(2)->rotation(), 0);
  auto page = document->page(2);
  const std::pair<int, int> cases[] = {{90, 90}, {450, 90}, {-90, 270}, {180, 180}, {360, 0}, {45, 0}};
  for (const auto& [set, expected] : cases) {
    page->setRotation(0);
    page->setRotation(set);
    EXPECT_EQ(page->rotation(), expected) << set;
  }
}

// User space (y up) to MuPDF page space (y down from the crop box's top left, rotation applied).
TEST(PageTransformTest, MapsUserSpaceCornersToPageSpace) {
  auto document = pdf::Document::open(pdftest::buildPdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /CropBox [10 20 110 70] >>",
  }));
  auto page = document->page(0);
  struct Case {
    int rotation;
    gfx::Point user, expected;
  };
  const Case cases[] = {
      {0, {10, 70}, {0, 0}},      // crop box top left
      {0, {110, 20}, {100, 50}},  // bottom right
      {90, {10, 70}, {50, 0}},    // turned clockwise on screen
      {180, {10, 70}, {100, 50}},
      {270, {10, 70}, {0, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotation);
    page->setRotation(c.rotation);
    const gfx::Point mapped = page->userToPage().apply(c.user);
    EXPECT_NEAR(mapped.x, c.expected.x, 1e-3);
    EXPECT_NEAR(mapped.y, c.expected.y, 1e-3);
    const gfx::Point back = page->pageToUser().apply(mapped);
    EXPECT_NEAR(back.x, c.user.x, 1e-3);
    EXPECT_NEAR(back.y, c.user.y, 1e-3);
  }
}

TEST(PageBoxesCorpusTest, OffsetOriginsAsWritten) {
  RAV_REQUIRE_CORPUS();
  auto document = pdf::Document::open(testsupport::readBytes(testsupport::corpusFile("gen-mu-boxes-offset-origin.pdf")));
  std::vector<gfx::Rect> media;
  for (int i = 0; i < document->pageCount(); ++i) media.push_back(document->page(i)->bounds(pdf::Box::media));
  auto has = [&](const gfx::Rect& r) { return std::find(media.begin(), media.end(), r) != media.end(); };
  EXPECT_TRUE(has(edges(100, 200, 712, 992)));
  EXPECT_TRUE(has(edges(-306, -396, 306, 396)));
}

}  // namespace
