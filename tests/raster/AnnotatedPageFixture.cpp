/*
 * Builds a PDF in memory from a list of object strings, then opens it for tests. Objects refer to
 * one another by fixed numbers, so an entry's position in the list is its identity, and the
 * helpers that format numbers, rectangles and streams only supply text for it. Opening goes
 * through the same builder, so a test can call the builder again with equal extras and get a
 * second document with matching content.
 */
#include "raster/AnnotatedPageFixture.h"

#include <cstdio>
#include <stdexcept>

#include "forms/ReplayPlacements.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/text/FontService.h"
#include "raster/PageFixture.h"
#include "support/PdfFromObjects.h"

namespace rastertest {

namespace {

std::string number(double value) {
  char text[32];
  // Six significant digits hide float noise: 0.6f widened to double prints as 0.6. From a million
  // up, %g would switch to an exponent, which PDF numbers do not allow.
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string rectArray(const gfx::Rect& r) {
  return "[" + number(r.minX()) + " " + number(r.minY()) + " " + number(r.maxX()) + " " + number(r.maxY()) + "]";
}

std::string textAppearance(const std::string& shown) {
  // The text goes into a PDF literal string unescaped, so it must not hold backslashes or
  // unbalanced parentheses. Object 6 must be the font.
  return streamObject("/Tx BMC BT /Helv 12 Tf 2 5 Td (" + shown + ") Tj ET EMC",
                      "/Type /XObject /Subtype /Form /BBox [0 0 100 20] /Resources << /Font << /Helv 6 0 R >> >>");
}

}  // namespace

std::string annotatedPagePdf(const std::vector<ExtraAnnotation>& extras) {
  std::string annots = "4 0 R 5 0 R";
  // Each extra takes two objects after the nine fixed ones: the first is annotation 10 with
  // appearance 11, the second 12 with 13.
  for (std::size_t i = 0; i < extras.size(); ++i) annots += " " + std::to_string(10 + 2 * i) + " 0 R";
  // Entry n is object n + 1, so inserting or reordering entries means renumbering every reference.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R] /DR << /Font << /Helv 6 0 R >> >> "
      "/DA (/Helv 0 Tf 0 g) >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 7 0 R /Resources << /Font << /F1 6 0 R >> >> "
      "/Annots [" + annots + "] >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Ada) /Rect " + rectArray(kReplayedWidget) +
          " /F 4 /P 3 0 R /DA (/Helv 12 Tf 0 g) /AP << /N 8 0 R >> >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (other) /V (Bob) /Rect " + rectArray(kPlainWidget) +
          " /F 4 /P 3 0 R /DA (/Helv 12 Tf 0 g) /AP << /N 9 0 R >> >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      streamObject("BT /F1 12 Tf 20 250 Td (Page text) Tj ET"),
      textAppearance("Ada"),
      textAppearance("old"),
  };
  for (const ExtraAnnotation& extra : extras) {
    // Taken before either push: with nine objects present, the annotation becomes 10 and its
    // appearance 11.
    const int appearance = int(objects.size()) + 2;
    // Bounds may have negative sizes; the form's box and fill need positive ones.
    const gfx::Rect box = extra.bounds.standardized();
    objects.push_back("<< /Type /Annot /Subtype /" + extra.subtype + " /Rect " + rectArray(extra.bounds) +
                      " /F 4 /P 3 0 R /AP << /N " + std::to_string(appearance) + " 0 R >> " + extra.entries + " >>");
    objects.push_back(streamObject(number(extra.fill.r) + " " + number(extra.fill.g) + " " +
                                       number(extra.fill.b) + " rg 0 0 " + number(box.width) + " " +
                                       number(box.height) + " re f",
                                   "/Type /XObject /Subtype /Form /BBox [0 0 " + number(box.width) + " " +
                                       number(box.height) + "]"));
  }
  return testsupport::pdfFromObjects(objects);
}

AnnotatedPage openAnnotatedPage(const std::vector<ExtraAnnotation>& extras) {
  AnnotatedPage opened;
  opened.bytes = core::bytesOf(annotatedPagePdf(extras));
  opened.document = pdf::Document::open(opened.bytes);
  // Stops here instead of dereferencing a null document below.
  if (!opened.document) throw std::runtime_error("fixture does not open");
  forms::AppearanceReplay::prepare(*opened.document, opened.bytes);
  opened.page = opened.document->page(0);
  return opened;
}

forms::NameDrawOp nameOp(const gfx::Rect& bounds, const std::string& text, std::optional<gfx::Rgba> background) {
  // The inset of 2 matches the x offset in the widgets' own appearance streams.
  forms::NameDrawOp op{.pageIndex = 0,
                       .text = QString::fromStdString(text),
                       .bounds = bounds,
                       .font = *text::FontService::fontNamed("Helvetica", 12),
                       .leadingInset = 2,
                       .chrome = {}};
  op.chrome.background = background;
  return op;
}

}  // namespace rastertest
