// What a text box's /DA asks for and what its appearance stream really paints, side by side.

#include <gtest/gtest.h>

#include "FormFixture.h"
#include "forms/FreeTextPaint.h"
#include "forms/PdfObjects.h"
#include "forms/PlatformAnnotations.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"

namespace forms::DocumentFont {
namespace {

using formstest::FixturePdf;
using formstest::ref;

// A /DA without a size takes the size of the stream's last font operator, as the widget reading does, so
// explicitDASize then equals the painted size.
struct Case {
  // Spliced into the annotation dictionary as raw PDF syntax, so a row can leave out /DA or /Q
  // simply by not writing them.
  const char* entries;  // of the text box
  // When this is nullptr the content below is never used, because no stream is written at all.
  const char* box;      // /BBox and /Matrix of its stream; nullptr: no /AP
  const char* content;
  FreeTextPaint expected;
};

// Writes a one-page PDF whose single annotation is the text box of the row, opens it and reads the
// paint back. The whole path from PDF syntax to result is therefore tested, not just a parser on a
// string.
FreeTextPaint paintOf(const Case& c) {
  FixturePdf pdf;
  std::string ap;
  if (c.box) {
    // The stream has to be added before the text box, since the box's dictionary needs the
    // stream's object number. /F1 is the only font resource, so a row whose stream says /Helv gets
    // its name from elsewhere.
    ap = " /AP << /N " +
         ref(pdf.addStream(std::string("/Subtype /Form ") + c.box +
                               " /Resources << /Font << /F1 << /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Arial >> >> >>",
                           core::bytesOf(c.content))) +
         " >>";
  }
  // The /Rect measures 200 x 30, the same as the usual /BBox, so the stream's coordinates and the
  // page's differ only by an offset.
  const int box = pdf.add(std::string("<< /Type /Annot /Subtype /FreeText /Rect [50 50 250 80] ") + c.entries + ap + " >>");
  auto document = formstest::openDocument(formstest::formDocument(pdf, {{box}}, ""));
  const auto annotation = formstest::annotationsOf(*document, 0).at(0);
  const auto paint = freeTextPaint(*annotation);
  // Dereferencing an empty optional would be undefined. The exception makes the whole table test
  // fail at this row instead.
  if (!paint) throw std::runtime_error("no text box found");
  return *paint;
}

// Builds an expected result. An argument given as {} means that the reading must report nothing,
// which is different from reporting 0.
FreeTextPaint paint(std::optional<QString> name, std::optional<double> da, std::optional<double> painted,
                    std::optional<double> baseline, std::optional<double> inset, std::optional<Alignment> alignment = {},
                    std::optional<double> grey = {}) {
  FreeTextPaint p;
  p.name = name;
  p.explicitDASize = da;
  p.paintedSize = painted;
  p.baselineFraction = baseline;
  p.leadingInset = inset;
  p.alignment = alignment;
  // Tests whether grey was given, not its value, so 0 sets all three components to black, as "0 g"
  // does.
  if (grey) p.red = p.green = p.blue = grey;
  return p;
}

TEST(FreeTextPaint, CasesTable) {
  // With a height of 30, a text position of 6 gives the baseline fraction 6 / 30 = 0.2 that most
  // rows expect.
  const char* box200 = "/BBox [0 0 200 30]";
  // The rows go from no stream to odd geometry. A start at -0.3 counts as inset 0 while -0.6 gives
  // none, and a box only 1 high gives no baseline although its inset is still read. Without a /DA
  // the font name comes from the stream, minus its subset prefix; a stream that shows no text
  // leaves everything empty.
  const std::vector<Case> cases = {
      {"/DA (/Helv 12 Tf 0 g) /Q 2", nullptr, "", paint("Helvetica", 12, {}, {}, {}, Alignment::right, 0)},
      {"/DA (/Helv 0 Tf 0 g)", box200, "BT /Helv 11 Tf 4 6 Td (x) Tj ET", paint("Helvetica", {}, 11, 0.2, 4, {}, 0)},
      {"/DA (/Helv 12 Tf)", box200, "BT /Helv 10 Tf 4 6 Td (x) Tj ET", paint("Helvetica", 12, 10, 0.2, 4)},
      {"/DA (0 g)", box200, "BT /F1 9 Tf 95 6 Td (x) Tj ET", paint("Arial", 9, 9, 0.2, {}, {}, 0)},
      {"/DA (/Helv 12 Tf) /Q 1", box200, "BT /Helv 12 Tf 0 6 Td (x) Tj ET", paint("Helvetica", 12, 12, 0.2, {}, Alignment::center)},
      {"/DA (/Helv 12 Tf) /Q 0", box200, "BT /Helv 12 Tf -0.3 6 Td (x) Tj ET", paint("Helvetica", 12, 12, 0.2, 0, Alignment::left)},
      {"/DA (/Helv 12 Tf)", box200, "BT /Helv 12 Tf -0.6 6 Td (x) Tj ET", paint("Helvetica", 12, 12, 0.2, {})},
      {"/DA (/Helv 12 Tf)", "/BBox [0 0 0.5 30]", "BT /Helv 12 Tf 0.4 6 Td (x) Tj ET", paint("Helvetica", 12, 12, 0.2, 0.4)},
      {"/DA (/Helv 12 Tf)", "/BBox [0 0 200 1]", "BT /Helv 12 Tf 4 0.5 Td (x) Tj ET", paint("Helvetica", 12, 12, {}, 4)},
      {"", box200, "BT /ABCDEF+Futura 8 Tf 4 6 Td (x) Tj ET", paint("Futura", 8, 8, 0.2, 4)},
      {"", box200, "0 0 200 30 re f", paint({}, {}, {}, {}, {})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.entries) + " | " + c.content);
    const FreeTextPaint p = paintOf(c);
    EXPECT_EQ(p.name, c.expected.name);
    EXPECT_EQ(p.explicitDASize, c.expected.explicitDASize);
    EXPECT_EQ(p.paintedSize, c.expected.paintedSize);
    EXPECT_EQ(p.alignment, c.expected.alignment);
    EXPECT_EQ(p.red, c.expected.red);
    // Both sides must agree on presence first, because the comparison below dereferences both.
    // ASSERT leaves the test, so later rows don't run after a mismatch here.
    ASSERT_EQ(p.baselineFraction.has_value(), c.expected.baselineFraction.has_value());
    if (p.baselineFraction) {
      EXPECT_NEAR(*p.baselineFraction, *c.expected.baselineFraction, 1e-9);
    }
    ASSERT_EQ(p.leadingInset.has_value(), c.expected.leadingInset.has_value());
    if (p.leadingInset) {
      EXPECT_NEAR(*p.leadingInset, *c.expected.leadingInset, 1e-9);
    }
  }
}

TEST(FreeTextPaint, FindsTheFirstTextBoxWithinTwoPoints) {
  FixturePdf pdf;
  // Has exactly the rectangle that is asked for and comes first on the page, so only its subtype
  // keeps it from being chosen.
  const int widget = pdf.add("<< /Type /Annot /Subtype /Widget /Rect [50 50 250 80] /DA (/Cour 5 Tf) >>");
  // One point to the right of the rectangle asked for, and with its subtype written as a string
  // instead of a name. It must match all the same.
  const int first = pdf.add("<< /Type /Annot /Subtype (FreeText) /Rect [51 50 251 80] /DA (/Helv 7 Tf) >>");
  const int second = pdf.add("<< /Type /Annot /Subtype /FreeText /Rect [50 50 250 80] /DA (/TiRo 9 Tf) >>");
  auto document = formstest::openDocument(formstest::formDocument(
      pdf, {{widget, first, second}}, "/DR << /Font << /Helv << /Type /Font /BaseFont /QWERTY+Gill-Sans >> >> >>"));
  const auto annotations = formstest::annotationsOf(*document, 0);
  // Asks with the last annotation, yet the answer describes the one before it: the match goes by
  // position and page order, not by identity.
  const auto paint = freeTextPaint(*annotations.at(2));
  ASSERT_TRUE(paint);
  // 7 comes from the shifted box; 9 would mean that the annotation passed in was read, and 5 the
  // widget.
  EXPECT_EQ(paint->explicitDASize, 7);
  EXPECT_EQ(paint->name, QStringLiteral("Gill-Sans"));  // found only in the form's /DR
}

}  // namespace
}  // namespace forms::DocumentFont
