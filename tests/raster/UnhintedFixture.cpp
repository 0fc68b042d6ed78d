/*
 * Builds a one-page PDF that sets text in an embedded font over and beside rules and boxes, with a
 * few letters in Helvetica. One helper adds quotes and a dash to the shared glyphs and wraps them
 * as font objects, which the page function places between the content stream and the Helvetica
 * object. The page entries name objects by fixed number, so that order must hold.
 */
#include "raster/UnhintedFixture.h"

#include <vector>

#include "raster/PageFixture.h"
#include "raster/TrueTypeFixture.h"

namespace rastertest {
namespace {

// The square-and-triangle font with curly quotes (small squares) and an en dash (a bar) that MuPDF finds
// through WinAnsi names, and that the glyph pass (which takes codes as code points) does not restamp.
std::vector<std::string> quoteFontObjects(int first) {
  std::vector<FixtureGlyph> glyphs = squareTriangleGlyphs();
  glyphs.push_back({{{{100, 400}, {300, 400}, {300, 600}, {100, 600}}}, 400, {0x201C}});
  glyphs.push_back({{{{100, 400}, {300, 400}, {300, 600}, {100, 600}}}, 400, {0x201D}});
  glyphs.push_back({{{{50, 200}, {550, 200}, {550, 300}, {50, 300}}}, 600, {0x2013}});
  std::string widths;
  // One width per code from FirstChar to LastChar, 119 in all; changing the range means changing
  // both entries below.
  for (int code = 32; code <= 150; ++code) {
    // Widths repeat the glyph advances. At 12 points A moves 8.4 and the quote 4.8, so the B after
    // them starts at 30 + 13.2 = 43.2.
    const int width = code == 32 ? 250 : code == 'A' ? 700 : code == 'B' ? 500 : code == 0x93 || code == 0x94 ? 400
                      : code == 0x96 ? 600 : 0;
    widths += std::to_string(width) + " ";
  }
  return trueTypeFontObjects(first, makeOutlineFont("QuoteSquare", glyphs),
                                         "/BaseFont /QuoteSquare /FirstChar 32 /LastChar 150 /Encoding "
                                         "/WinAnsiEncoding /Widths [" + widths + "]");
}

}  // namespace

std::string unhintedFixturePdf() {
  OnePage page;
  page.pageEntries = "/CropBox [0 0 300 200] /Contents 4 0 R /Resources << /Font << /F1 5 0 R /F2 8 0 R >> >>";
  // Fill colour and text mode outlast ET, hence each return to 0 g and the q/Q around 3 Tr. Octal
  // 223, 226 and 224 are codes 0x93, 0x96 and 0x94.
  page.objects = {streamObject(
      "BT /F1 12 Tf 30 170 Td (ABAB) Tj ET 30 168.5 40 0.6 re f\n"
      "BT /F1 12 Tf 30 140 Td (ABBA) Tj ET 30 138.5 60 0.5 re f\n"
      "0.8 g 150 130 100 30 re f 0 g BT /F1 12 Tf 160 140 Td (ABAB) Tj ET\n"
      "0 g 150 85 100 30 re f BT /F1 12 Tf 137 100 Td (AB) Tj ET 1 g BT /F1 12 Tf 160 100 Td (ABAB) Tj ET 0 g\n"
      "0.9 g 30 95 60 20 re f 0 g q BT /F1 12 Tf 3 Tr 32 100 Td (ABAB) Tj ET Q\n"
      "BT /F1 12 Tf 30 60 Td (A\\223B\\226A\\224) Tj ET\n"
      "BT /F1 12 Tf 30 30 Td (AB) Tj ET BT /F2 12 Tf 44.5 30 Td (Hi) Tj ET\n")};
  // The stream is object 4, so the font starts at 5 and must fill exactly 5 to 7 for Helvetica to
  // land on 8, as /F2 expects.
  const auto font = quoteFontObjects(5);
  page.objects.insert(page.objects.end(), font.begin(), font.end());
  page.objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  return onePagePdf(page);
}

}  // namespace rastertest
