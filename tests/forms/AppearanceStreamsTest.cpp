// Finding a widget's appearance stream among a page's annotations, and reading the fonts of its resources
// (widths, encodings, /ToUnicode) from real PDF objects.

#include <gtest/gtest.h>

#include "FixturePdf.h"
#include "forms/AppearanceStreams.h"
#include "forms/PdfObjects.h"
#include "forms/ReplayFonts.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"

namespace forms::AppearanceReplay {
namespace {

using formstest::ref;

// The streams that `annots` refers to must already be in `pdf`. Failure is thrown because
// ASSERT_TRUE cannot be used in a function that returns a value; GoogleTest reports the exception
// as a failure of the calling test.
std::shared_ptr<pdf::Document> documentWithAnnots(formstest::FixturePdf& pdf, const std::string& annots) {
  auto document = formstest::openDocument(formstest::onePageDocument(pdf, "", "/Annots [" + annots + "]"));
  if (!document) throw std::runtime_error("fixture does not open");
  return document;
}

pdf_obj* annotsOf(pdf::Document& document) { return pdfobjects::get(document.page(0)->object(), "Annots"); }

TEST(AppearanceStreams, FindsTheFirstMatchingEntryWithAStream) {
  formstest::FixturePdf pdf;
  const int plain = pdf.addStream("/Subtype /Form /BBox [0 0 100 20]", core::bytesOf("BT /F 9 Tf (a) Tj ET"));
  // The corners of this /BBox are swapped in y and have to be sorted: [0 20 100 0] is expected
  // back as x 0, y 0, width 100, height 20.
  const int other = pdf.addStream("/Subtype /Form /BBox [0 20 100 0] /Matrix [0 1 -1 0 20 0]", core::bytesOf("(b)"));
  // No /BBox, and a /Matrix of five numbers where six are needed, so both have to fall back to
  // defaults.
  const int noBox = pdf.addStream("/Subtype /Form /Matrix [1 0 0 1 5]", core::bytesOf("(c)"));
  // A /Rect holds two corners, while the look-ups below pass x, y, width and height: [10 10 110
  // 30] is asked for as {10, 10, 100, 20}. The first two widgets share that rectangle, so a match
  // by place without a usable stream must let the search go on.
  const std::string annots =
      "<< /Subtype /Widget /Rect [10 10 110 30] /AP << /N << /On " + ref(plain) + " >> >> >> "  // states: passed over
      "<< /Subtype /Widget /Rect [10 10 110 30] /AP << /N " + ref(plain) + " >> >> "
      "<< /Subtype /Widget /Rect [200 10 301.9 30] /AP << /N " + ref(other) + " >> >> "
      "<< /Subtype /Widget /Rect [400 10 502 30] /AP << /N " + ref(plain) + " >> >> "
      "<< /Subtype /Widget /Rect [30 700 10 680] /AP << /N " + ref(noBox) + " >> >>";
  auto document = documentWithAnnots(pdf, annots);
  pdf_obj* list = annotsOf(*document);

  const auto first = appearanceStream(list, {10, 10, 100, 20});
  ASSERT_TRUE(first);
  EXPECT_EQ(core::textView(first->source), "BT /F 9 Tf (a) Tj ET");
  EXPECT_EQ(first->bbox, (gfx::Rect{0, 0, 100, 20}));
  EXPECT_TRUE(first->matrix.isIdentity());

  const auto rotated = appearanceStream(list, {200, 10, 100, 20});  // 1.9 points wider: still taken
  ASSERT_TRUE(rotated);
  EXPECT_EQ(rotated->bbox, (gfx::Rect{0, 0, 100, 20}));
  EXPECT_EQ(rotated->matrix, (gfx::Affine{0, 1, -1, 0, 20, 0}));

  // 502 - 400 = 102 against the 100 asked for. With the 101.9 accepted above, this pins the limit
  // between 1.9 and 2 points, 2 itself excluded.
  EXPECT_FALSE(appearanceStream(list, {400, 10, 100, 20}));  // 2 points wider: not taken

  const auto defaults = appearanceStream(list, {10, 680, 20, 20});  // corners written in any order
  ASSERT_TRUE(defaults);
  // Without a /BBox the box is the widget's own size moved to the origin: corners (30, 700) and
  // (10, 680) give 20 by 20.
  EXPECT_EQ(defaults->bbox, (gfx::Rect{0, 0, 20, 20}));
  EXPECT_TRUE(defaults->matrix.isIdentity());
  EXPECT_FALSE(appearanceStream(nullptr, {10, 10, 100, 20}));
}

// Follows one stream from appearanceStream through fontWidthTables to replay. Each font takes
// another way from code to character, so the run that fails tells which way broke.
TEST(ReplayFonts, WidthsEncodingsAndToUnicode) {
  formstest::FixturePdf pdf;
  const int toUnicode = pdf.addStream("", core::bytesOf("/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                                                        "1 begincodespacerange <00> <FF> endcodespacerange\n"
                                                        "2 beginbfchar <01> <0141> <02> <00F3> endbfchar\n"
                                                        "1 beginbfrange <10> <12> <0061> endbfrange\n"
                                                        "endcmap CMapName currentdict /CMap defineresource pop end end"));
  const int composite = pdf.addStream("", core::bytesOf("/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                                                        "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                                                        "1 beginbfchar <0003> <017B> endbfchar\n"
                                                        "endcmap CMapName currentdict /CMap defineresource pop end end"));
  const int stream = pdf.addStream(
      "/Subtype /Form /BBox [0 0 100 20] /Resources << /Font << "
      "/W << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /FirstChar 32 /Widths [278 (x) 355] >> "
      "/D << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /BaseEncoding /WinAnsiEncoding "
      "/Differences [65 /Lslash /oacute 200 /Zdotaccent] >> >> "
      "/U << /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Subset /FirstChar 0 /Widths [0 700 500] /ToUnicode " +
          ref(toUnicode) + " >> "
          "/T << /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H /ToUnicode " + ref(composite) + " >> "
          "/Bad 5 >> >>",
      core::bytesOf("BT /U 10 Tf <0102> Tj /D 10 Tf (AB\\310) Tj /T 10 Tf <0003> Tj /W 10 Tf (\\351) Tj ET"));
  auto document = documentWithAnnots(pdf, "<< /Subtype /Widget /Rect [0 0 100 20] /AP << /N " + ref(stream) + " >> >>");
  const auto found = appearanceStream(annotsOf(*document), {0, 0, 100, 20});
  ASSERT_TRUE(found);
  const FontTables tables = fontWidthTables(found->resources);
  ASSERT_EQ(tables.size(), 4u);  // /Bad is no dictionary
  EXPECT_EQ(tables.at("W").first, 32);
  // The string (x) becomes 0 and keeps its place. Dropping it would move 355 from code 34 (32 + 2)
  // to code 33.
  EXPECT_EQ(tables.at("W").widths, (std::vector<double>{278, 0, 355}));
  EXPECT_TRUE(tables.at("T").twoByte);
  EXPECT_TRUE(tables.at("T").widths.empty());

  const auto runs = replay(found->source, tables);
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0].text, QString::fromUtf16(u"\u0141\u00f3"));
  // Widths are thousandths of the font size. Codes 1 and 2 with /FirstChar 0 pick 700 and 500,
  // which at 10 points give 7 and 5.
  EXPECT_EQ(runs[0].advances, (std::vector<double>{7, 5}));
  // In /Differences a number sets the code and the names after it count up from there: A is 65
  // (Lslash), B is 66 (oacute), and octal 310 is 200 (Zdotaccent).
  EXPECT_EQ(runs[1].text, QString::fromUtf16(u"\u0141\u00f3\u017b"));
  EXPECT_EQ(runs[2].text, QString::fromUtf16(u"\u017b"));
  // Octal 351 is 233, which WinAnsiEncoding maps to this letter although /Widths ends at code 34.
  EXPECT_EQ(runs[3].text, QString::fromUtf16(u"\u00e9"));
  EXPECT_TRUE(fontWidthTables(nullptr).empty());
}

}  // namespace
}  // namespace forms::AppearanceReplay
