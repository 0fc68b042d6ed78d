/*
 * Writes PDFs with the builder and checks them by opening them again or by running poppler's
 * command-line tools on them. Pages start either blank from a rectangle or as a copy of a source
 * page, and in both cases beginPage returns the context to draw on. finish() then gives the bytes
 * and closes the builder for good. The tests cover embedded fonts, document information, copied
 * boxes and rotation, annotations drawn into the page, and text that can still be extracted. Tests
 * that rest on a poppler tool are skipped where it is missing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "GfxFixtures.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/PdfBuilder.h"
#include "platform/gfx/Pixmap.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/PageDrawing.h"
#include "support/TestSupport.h"

using gfx::PdfBuilder;
using testsupport::run;
using testsupport::TempDir;

namespace {

std::string writeTemp(const TempDir& dir, const std::string& name, const std::vector<std::uint8_t>& bytes) {
  const std::string path = dir.file(name);
  testsupport::writeBytes(path, bytes);
  return path;
}

// The context belongs to the page begun in the builder, so drawing has to come before finish().
// The baseline at y = 770 lies 72 units below the top of the 842 high page.
std::vector<std::uint8_t> oneLinePdf(const std::string& fontPath, const std::string& text) {
  const mupdf::FontRef font = gfxtest::loadFont(fontPath);
  PdfBuilder builder;
  gfx::Context& page = builder.beginPage(gfx::Rect{0, 0, 595, 842});
  page.drawGlyphRun(gfxtest::glyphRun(font, text, 14, 72, 770));
  return builder.finish();
}

TEST(PdfBuilderTest, TextIsExtractableAndItsFontEmbeddedAsSubset) {
  if (!testsupport::haveTool("pdftotext") || !testsupport::haveTool("pdffonts")) GTEST_SKIP() << "poppler-utils missing";
  struct Case {
    std::string fontPath;
    std::string fontName;
    std::string type;
  };
  const Case cases[] = {
      {gfxtest::kDejaVuSans, "DejaVuSans", "CID TrueType"},                                       // TrueType outlines
      {"/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf", "NimbusSans-Regular", "CID Type 0C"},  // CFF
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fontPath);
    // A font that is not installed only drops its own case; the other one still runs.
    if (!std::filesystem::exists(c.fontPath)) continue;
    const std::vector<std::uint8_t> bytes = oneLinePdf(c.fontPath, "Quick brown fox, 1234.");
    RecordProperty("bytes-" + c.fontName, static_cast<int>(bytes.size()));
    // The size limit is a second sign, beside the pdffonts columns below, that only the needed
    // glyphs were embedded.
    EXPECT_LT(bytes.size(), 30u * 1024) << "a one-line page must stay small";

    TempDir dir;
    const std::string path = writeTemp(dir, "line.pdf", bytes);
    const auto text = run({"pdftotext", "-layout", path, "-"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("Quick brown fox, 1234."), std::string::npos) << text.out;

    // A subset font's name carries six capitals and a plus sign, as in ABCDEF+DejaVuSans. The
    // three yes columns the pattern asks for say that the font is embedded, is a subset and has a
    // Unicode map, which text extraction relies on.
    const auto fonts = run({"pdffonts", path});
    ASSERT_EQ(fonts.exitCode, 0) << fonts.err;
    // name  type  encoding  emb sub uni
    EXPECT_TRUE(std::regex_search(fonts.out, std::regex("[A-Z]{6}\\+" + c.fontName + "\\s+" + c.type +
                                                        ".*\\syes\\s+yes\\s+yes")))
        << fonts.out;
  }
}

TEST(PdfBuilderTest, CutFontsShowTheSameGlyphs) {
  // A wrong glyph mapping in a cut font shows other letters; the written page must look like the run itself.
  for (const std::string& path : {std::string(gfxtest::kDejaVuSans),
                                 std::string("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf")}) {
    SCOPED_TRACE(path);
    if (!std::filesystem::exists(path)) continue;
    const mupdf::FontRef font = gfxtest::loadFont(path);
    const gfx::GlyphRun line = gfxtest::glyphRun(font, "Wafer jinx {fly} @ 9", 20, 10, 20);
    // The run drawn straight into a pixmap, with the uncut font, is the reference for both the
    // re-read PDF and poppler's picture.
    gfx::Pixmap direct(240, 50);
    {
      gfx::Context c = gfx::Context::forPixmap(direct);
      c.drawGlyphRun(line);
    }
    PdfBuilder builder;
    builder.beginPage(gfx::Rect{0, 0, 240, 50}).drawGlyphRun(line);
    const std::vector<std::uint8_t> bytes = builder.finish();
    const auto written = pdf::Document::open(bytes);
    gfx::Pixmap rendered(240, 50);
    {
      gfx::Context c = gfx::Context::forPixmap(rendered);
      pdf::drawPage(c, *written->page(0));
    }
    // Slight differences in edge smoothing are let through: a pixel counts only when its alpha is
    // off by more than 64 of 255, and fewer than 20 of the 12000 pixels may be. A swapped letter
    // would change far more.
    int differing = 0;
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 240; ++x) differing += std::abs(gfxtest::alphaAt(direct, x, y) - gfxtest::alphaAt(rendered, x, y)) > 64;
    EXPECT_LT(differing, 20);
    gfxtest::saveShot(rendered, "gfx-cut-font-" + std::filesystem::path(path).stem().string() + ".png");

    // Poppler reads the cut font too (its own rasteriser: compare ink, not pixels).
    if (!testsupport::haveTool("pdftoppm")) continue;
    TempDir dir;
    // At 72 dpi one point is one pixel, so the picture is 240 by 50 like the pixmaps. With
    // -singlefile the output name gets no page number, hence page.pgm.
    const auto result = run({"pdftoppm", "-r", "72", "-gray", "-singlefile", writeTemp(dir, "cut.pdf", bytes), dir.file("page")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::uint8_t> pgm = testsupport::readBytes(dir.file("page.pgm"));
    // This must come before the pointer below, which steps back 12000 bytes from the end and would
    // leave the buffer if the file were shorter.
    ASSERT_GT(pgm.size(), 240u * 50);
    // Counting from the end avoids parsing the header, whose length varies. It works because -gray
    // writes one byte per pixel without row padding.
    const std::uint8_t* gray = pgm.data() + pgm.size() - 240 * 50;  // P5 header, then the rows
    int popplerInk = 0, ownInk = 0;
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 240; ++x) {
        // Poppler paints black on white while the pixmap holds coverage in alpha, so gray below
        // 128 on one side stands against alpha of 128 or more on the other.
        popplerInk += gray[y * 240 + x] < 128;
        ownInk += gfxtest::alphaAt(direct, x, y) >= 128;
      }
    EXPECT_NEAR(popplerInk, ownInk, ownInk / 10);
  }
}

TEST(PdfBuilderTest, SetsProducerCreatorAndInfo) {
  if (!testsupport::haveTool("pdfinfo")) GTEST_SKIP() << "poppler-utils missing";
  PdfBuilder builder;
  builder.setInfo("Subject", "RAVAVIDIR2");
  builder.setInfo("RAVAvidirFormB64", "");
  builder.beginPage(gfx::Rect{0, 0, 100, 100});
  TempDir dir;
  const std::string path = writeTemp(dir, "info.pdf", builder.finish());
  // The -custom option makes pdfinfo list keys outside the standard set too.
  const auto info = run({"pdfinfo", "-custom", path});
  for (const char* line : {R"(Producer:\s+RAV Avidir\n)", R"(Creator:\s+RAV Avidir\n)", R"(Subject:\s+RAVAVIDIR2\n)",
                           R"(RAVAvidirFormB64:\s*\n)"})
    EXPECT_TRUE(std::regex_search(info.out, std::regex(line))) << line << " in " << info.out;
  // No title was set, so none may appear, not even as an empty line.
  EXPECT_EQ(info.out.find("Title:"), std::string::npos) << info.out;
}

TEST(PdfBuilderTest, CopyKeepsBoxesRotationTextAndDrawsOnTop) {
  if (!testsupport::haveTool("pdfinfo") || !testsupport::haveTool("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
  const auto source = pdf::Document::open(gfxtest::makePdf({
      {612, 792, {}, 0, "Plain"},
      {612, 792, {36, 72, 559, 770}, 90, "Turned"},
      {300, 400, {10, 20, 290, 390}, 270, "Small"},
  }));
  const mupdf::FontRef font = gfxtest::loadFont(gfxtest::kDejaVuSans);
  PdfBuilder builder;
  for (int i = 0; i < source->pageCount(); ++i) {
    auto page = source->page(i);
    // The empty third member means that no annotations are drawn into the copy.
    gfx::Context& c = builder.beginPage({source->pdfDocument(), page->object(), {}});
    // Each page gets its own word, Overlay0 to Overlay2, so the text search further down notices a
    // page whose drawing was lost.
    c.drawGlyphRun(gfxtest::glyphRun(font, "Overlay" + std::to_string(i), 12, 100, 300));
  }
  TempDir dir;
  const std::string path = writeTemp(dir, "copy.pdf", builder.finish());
  // The page list must stay equal to the one the source was made from, since this file is the
  // reference for the boxes.
  const std::string original = writeTemp(dir, "original.pdf", gfxtest::makePdf({
      {612, 792, {}, 0, "Plain"},
      {612, 792, {36, 72, 559, 770}, 90, "Turned"},
      {300, 400, {10, 20, 290, 390}, 270, "Small"},
  }));
  // Only the per-page lines are kept, because the producer, file size and similar lines differ
  // between the two files anyway.
  auto boxes = [](const std::string& file) {
    auto r = run({"pdfinfo", "-box", "-f", "1", "-l", "3", file});
    std::string kept;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("Page ", 0) == 0) kept += line + "\n";
    return kept;
  };
  EXPECT_EQ(boxes(path), boxes(original));
  const auto text = run({"pdftotext", path, "-"}).out;
  for (const char* word : {"Plain", "Turned", "Small", "Overlay0", "Overlay1", "Overlay2"})
    EXPECT_NE(text.find(word), std::string::npos) << word << " in " << text;
}

TEST(PdfBuilderTest, ChosenAnnotationsAreDrawnAsVector) {
  const auto source = pdf::Document::open(gfxtest::makePdf({{612, 792, {}, 0, "Marked", true}}));
  auto page = source->page(0);
  // The annotation is an object of the source document, and pdf_array_get does not hand over a
  // reference, so the source must stay open while it is used.
  pdf_obj* annot = mupdf::guarded([&](fz_context* ctx) {
    return pdf_array_get(ctx, pdf_dict_get(ctx, page->object(), PDF_NAME(Annots)), 0);
  });
  // Builds a copy with the given annotations, renders it and tells whether the square's centre is
  // red. It also checks, for both calls, that the copy has no /Annots entry left.
  auto render = [&](std::vector<pdf_obj*> annotations) {
    PdfBuilder builder;
    builder.beginPage({source->pdfDocument(), page->object(), annotations});
    const auto copy = pdf::Document::open(builder.finish());
    // Red at the square's centre (150, 150) when drawn.
    fz_pixmap* pix = mupdf::guarded([&](fz_context* ctx) {
      return fz_new_pixmap_from_page_number(ctx, copy->fzDocument(), 0, fz_identity, fz_device_rgb(ctx), 0);
    });
    mupdf::PixmapRef keep = mupdf::PixmapRef::adopt(pix);
    // The pixmap has no alpha, so a pixel is three bytes, and y = 150 is row 792 - 150 = 642. Bare
    // paper is white with red at 255 as well, so green and blue must be checked to be 0.
    const unsigned char* p = fz_pixmap_samples(mupdf::context(), pix) + (792 - 150) * fz_pixmap_stride(mupdf::context(), pix) + 150 * 3;
    const bool annotsInCopy = mupdf::guarded([&](fz_context* ctx) {
      return pdf_dict_get(ctx, copy->page(0)->object(), PDF_NAME(Annots)) != nullptr;
    });
    EXPECT_FALSE(annotsInCopy) << "annotations are flattened into the page";
    return p[0] == 255 && p[1] == 0 && p[2] == 0;
  };
  EXPECT_TRUE(render({annot}));
  // Without this call, a copy that drew every annotation of the page regardless of the list would
  // pass.
  EXPECT_FALSE(render({}));
}

TEST(PdfBuilderTest, ImagesShapesAndAlphaAreWritten) {
  QImage picture(4, 4, QImage::Format_RGB32);
  picture.fill(qRgb(0, 128, 255));
  PdfBuilder builder;
  gfx::Context& c = builder.beginPage(gfx::Rect{0, 0, 200, 200});
  c.drawImage(gfx::Image::fromQImage(picture), {10, 10, 50, 50});
  c.setFillColor({1, 0, 0, 0.5f});
  c.fillPath(gfx::Path::ellipse({100, 100, 50, 30}));
  c.setLineDash({0, {4, 2}});
  c.strokeRect({5, 5, 190, 190});
  // The check is that a page mixing an image, a half transparent fill and a dashed stroke can be
  // opened again; its pixels are not compared.
  const auto copy = pdf::Document::open(builder.finish());
  ASSERT_EQ(copy->pageCount(), 1);
}

TEST(PdfBuilderTest, PagesDrawnThroughTheContextKeepTheirText) {
  if (!testsupport::haveTool("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
  // Unlike a copied page, a page drawn through the device is written anew, with its fonts embedded.
  const auto source = pdf::Document::open(gfxtest::makePdf({{612, 792, {}, 0, "Redrawn", true}}));
  PdfBuilder builder;
  gfx::Context& c = builder.beginPage(gfx::Rect{0, 0, 612, 792});
  // The source page has Helvetica by name only, with no font file in it, so the text must survive
  // both the redrawing and the change to an embedded font.
  pdf::drawPage(c, *source->page(0));
  TempDir dir;
  const std::string path = writeTemp(dir, "redrawn.pdf", builder.finish());
  EXPECT_NE(run({"pdftotext", path, "-"}).out.find("Redrawn"), std::string::npos);
}

TEST(PdfBuilderTest, FinishingTwiceIsRefused) {
  PdfBuilder builder;
  builder.beginPage(gfx::Rect{0, 0, 10, 10});
  // The first finish() uses the builder up: after it, both a second finish() and a new page must
  // throw std::logic_error.
  builder.finish();
  EXPECT_THROW(builder.finish(), std::logic_error);
  EXPECT_THROW(builder.beginPage(gfx::Rect{0, 0, 10, 10}), std::logic_error);
}

}  // namespace
