// A widget's text look read from its dictionary with inheritance from parent fields and the form, merged
// with the annotation's own keys, and cached per document.

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <vector>

#include "FormFixture.h"
#include "forms/AppearanceCache.h"
#include "forms/FieldDictionaryAppearance.h"
#include "forms/PdfObjects.h"
#include "forms/PlatformAnnotations.h"
#include "forms/WidgetAppearance.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/Widget.h"

namespace forms::DocumentFont {
namespace {

using formstest::FixturePdf;
using formstest::ref;

// Adds a form XObject and returns a reference to it, ready to be spliced into the text of another
// dictionary.
std::string stream(FixturePdf& pdf, const std::string& entries, const std::string& content) {
  return ref(pdf.addStream("/Type /XObject /Subtype /Form " + entries, core::bytesOf(content)));
}

// Reads the first annotation of a one-page form made of the objects `build` adds (it returns the
// annotation's dictionary) and the form entries.
Appearance readField(const std::function<std::string(FixturePdf&)>& build, const std::string& acroForm = "") {
  FixturePdf pdf;
  // build runs before the annotation is added, so any parent or stream it needs already has an
  // object number that the returned text can mention.
  const int widget = pdf.add(build(pdf));
  auto document = formstest::openDocument(formstest::formDocument(pdf, {{widget}}, acroForm));
  // GoogleTest's fatal assertions only work in functions returning void, so a fixture that does
  // not open is reported by throwing.
  if (!document) throw std::runtime_error("fixture does not open");
  // The annotation is fetched back through the page of the reopened document, so the reader works
  // on parsed objects and not on the fixture's text.
  pdf_obj* annots = pdfobjects::get(document->page(0)->object(), "Annots");
  return fieldDictionaryAppearance(pdfobjects::item(annots, 0), platform::catalog(*document));
}

// Shorthand for cases that need no further objects: the entries go straight into a widget 100
// points wide and 20 high.
Appearance readWidget(const std::string& entries, const std::string& acroForm = "") {
  return readField([&](FixturePdf&) { return "<< /Type /Annot /Subtype /Widget /Rect [0 0 100 20] " + entries + " >>"; },
                   acroForm);
}

TEST(FieldDictionaryAppearance, AutomaticSizeTakesTheStreamSize) {
  // The /DA size 0 sets the automatic flag, and the stream's Tf supplies the size 9.5 actually in
  // use. The text starts 5 points up in a box 20 high, so the baseline fraction is 5 / 20 = 0.25.
  const Appearance a = readField([](FixturePdf& pdf) {
    return "<< /Subtype /Widget /Rect [0 0 100 20] /DA (/Helv 0 Tf 0 g) /AP << /N " +
           stream(pdf, "/BBox [0 0 100 20]", "/Tx BMC BT /Helv 9.5 Tf 2 5 Td (x) Tj ET EMC") + " >> >>";
  });
  EXPECT_TRUE(a.explicitAutoSize);
  EXPECT_EQ(a.size, 9.5);
  EXPECT_EQ(a.red, 0);
  EXPECT_EQ(a.name, QStringLiteral("Helvetica"));
  EXPECT_EQ(a.baselineFraction, 0.25);
}

TEST(FieldDictionaryAppearance, Inheritance) {
  // /DA only in the parent; the widget's /Q.
  Appearance a = readField([](FixturePdf& pdf) {
    // The parent gives font, size and colour, while the child adds only /Q 1, which means centred;
    // 0 is left and 2 is right.
    const int parent = pdf.add("<< /FT /Tx /T (Name) /DA (/Cour 11 Tf 0 0 1 rg) >>");
    return "<< /Subtype /Widget /Rect [0 0 100 20] /Parent " + ref(parent) + " /Q 1 >>";
  });
  EXPECT_EQ(a.name, QStringLiteral("Courier"));
  EXPECT_EQ(a.size, 11);
  EXPECT_EQ(a.blue, 1);
  EXPECT_EQ(a.alignment, Alignment::center);
  // There is no appearance stream here, and so no text position from which to take a baseline.
  EXPECT_FALSE(a.baselineFraction);

  // The widget's /DA beats the form's; the form's /Q fills in.
  a = readWidget("/DA (/TiRo 9 Tf)", "/DA (/Helv 12 Tf 1 0 0 rg) /Q 2");
  EXPECT_EQ(a.name, QStringLiteral("Times-Roman"));
  EXPECT_EQ(a.size, 9);
  // The widget's /DA sets no colour, so the red of the form's /DA still counts. Font, size and
  // colour are inherited separately, not as one string.
  EXPECT_EQ(a.red, 1);
  EXPECT_EQ(a.alignment, Alignment::right);

  // The nearer dictionary's own stream font and size win over an inherited /DA; the colour stays inherited.
  a = readField([](FixturePdf& pdf) {
    // The stream selects /F1 at 12 and then /F3 at 8, and the second selection is the one
    // expected. Its name comes from the stream's own resources, with the subset prefix ABCDEF+
    // removed.
    const int parent = pdf.add("<< /FT /Tx /T (Name) /DA (/Helv 10 Tf 0 0 1 rg) >>");
    return "<< /Subtype /Widget /Rect [0 0 100 20] /Parent " + ref(parent) + " /AP << /N " +
           stream(pdf,
                  "/BBox [0 0 100 20] /Resources << /Font << /F3 << /Type /Font /Subtype /TrueType "
                  "/BaseFont /ABCDEF+Arial-BoldMT >> >> >>",
                  "BT /F1 12 Tf 1 0 0 rg 0 0 Td (a) Tj /F3 8 Tf (b) Tj ET") +
           " >> >>";
  });
  EXPECT_EQ(a.name, QStringLiteral("Arial-BoldMT"));
  EXPECT_EQ(a.size, 8);
  // The stream paints in red, but its colour is not taken: the blue of the parent's /DA holds.
  EXPECT_EQ(a.red, 0);
  EXPECT_EQ(a.blue, 1);
}

TEST(FieldDictionaryAppearance, FontNamesAreResolvedAndNormalised) {
  const std::string dr = "/DR << /Font << /Helv << /Type /Font /Subtype /Type1 /BaseFont /QWERTY+Arial >> >> >>";
  // A font resource of that name decides first, so Helv becomes Arial here. Without one, the next
  // line falls back to the standard name Helvetica.
  EXPECT_EQ(readWidget("/DA (/Helv 10 Tf)", dr).name, QStringLiteral("Arial"));
  EXPECT_EQ(readWidget("/DA (/Helv 10 Tf)").name, QStringLiteral("Helvetica"));
  // The name may also come from /FontName, written as a string and containing a space, and its
  // subset prefix is dropped as well.
  EXPECT_EQ(readWidget("/DA (/F9 10 Tf) /DR << /Font << /F9 << /FontName (ABCDEF+Gill Sans) >> >> >>").name,
            QStringLiteral("Gill Sans"));
  // A resource dictionary that holds itself is searched once.
  EXPECT_EQ(readField([](FixturePdf& pdf) {
              // Reserving the number first lets the dictionary refer to itself under both keys.
              // The search must end, and since no font Zz exists the resource name itself is the
              // result.
              const int loop = pdf.reserve();
              pdf.set(loop, "<< /DR " + ref(loop) + " /Resources " + ref(loop) + " >>");
              return "<< /Subtype /Widget /Rect [0 0 100 20] /DA (/Zz 10 Tf) /DR " + ref(loop) + " >>";
            }).name,
            QStringLiteral("Zz"));
}

TEST(FieldDictionaryAppearance, CharacteristicsAndFlags) {
  struct Case {
    const char* entries;
    // Quarter turns are brought into the range 0 to 270: -90 + 360 = 270 and 450 - 360 = 90. An
    // integer that is no quarter turn gives 0, while a real number such as 90.0 leaves the
    // rotation unset.
    std::optional<int> rotation;
    // One, three or four components are read as grey, RGB or CMYK, so [0 0 0 0] is white, 1.0, and
    // a black part of 0.5 gives 0.5. An empty array, two components or a component that is not a
    // number leaves the colour unset.
    std::optional<double> background;  // red = green = blue
    // Unset means there was no usable /Ff, which differs from false. 16781312 is the comb bit plus
    // 4096, multiline, and 16785408 is the comb bit plus 8192, password; either one rules the comb
    // out.
    std::optional<bool> comb;
    // A length of 0 counts as none, and a real number is not accepted even when it is whole.
    std::optional<int> maxLength;
  };
  const std::vector<Case> cases = {
      {"/MK << /R -90 >>", 270, std::nullopt, std::nullopt, std::nullopt},
      {"/MK << /R 450 >>", 90, std::nullopt, std::nullopt, std::nullopt},
      {"/MK << /R 45 >>", 0, std::nullopt, std::nullopt, std::nullopt},
      {"/MK << /R 90.0 >>", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"/MK << /BG [] >>", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"/MK << /BG [0.5 0.5] >>", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"/MK << /BG [0 0 0 0] >>", std::nullopt, 1.0, std::nullopt, std::nullopt},
      {"/MK << /BG [1] >>", std::nullopt, 1.0, std::nullopt, std::nullopt},
      {"/MK << /BG [0 0 0 0.5] >>", std::nullopt, 0.5, std::nullopt, std::nullopt},
      {"/MK << /BG [0.25 0.25 0.25] >>", std::nullopt, 0.25, std::nullopt, std::nullopt},
      {"/MK << /BG [0.2 /x 0.2] >>", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"/Ff 16777216 /MaxLen 10", std::nullopt, std::nullopt, true, 10},
      {"/Ff 16781312", std::nullopt, std::nullopt, false, std::nullopt},
      {"/Ff 16785408", std::nullopt, std::nullopt, false, std::nullopt},
      {"/Ff 0 /MaxLen 0", std::nullopt, std::nullopt, false, std::nullopt},
      {"/Ff 16777216.0 /MaxLen 4.0", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    const Appearance a = readWidget(c.entries);
    EXPECT_EQ(a.rotation, c.rotation);
    EXPECT_EQ(a.backgroundRed, c.background);
    EXPECT_EQ(a.backgroundBlue, c.background);
    EXPECT_EQ(a.comb, c.comb);
    EXPECT_EQ(a.maxLength, c.maxLength);
  }
  const Appearance border = readWidget("/MK << /BC [0 1 0] >>");
  EXPECT_EQ(border.borderGreen, 1);
  EXPECT_EQ(border.borderRed, 0);
}

TEST(FieldDictionaryAppearance, ParentLoopsReadAtMostEightDictionaries) {
  const Appearance a = readField([](FixturePdf& pdf) {
    // The widget's parent is a1, whose parent is a2, whose parent is a1 again. The size stands in
    // a1 and the alignment in a2, so the walk must pass through both and still come to an end.
    const int a1 = pdf.reserve();
    const int a2 = pdf.add("<< /Parent " + ref(a1) + " /Q 1 >>");
    pdf.set(a1, "<< /Parent " + ref(a2) + " /DA (/Helv 7 Tf) >>");
    return "<< /Subtype /Widget /Rect [0 0 100 20] /Parent " + ref(a1) + " >>";
  });
  EXPECT_EQ(a.size, 7);
  EXPECT_EQ(a.alignment, Alignment::center);
}

TEST(FieldDictionaryAppearance, BaselineFraction) {
  struct Case {
    const char* entries;
    const char* content;
    std::optional<double> fraction;
  };
  // The second case is turned by its matrix: the point (5, 2) lands at (-2, 5) and the box becomes
  // 100 wide and 20 high, so the fraction is again 5 / 20. A box only 1 point high gives none,
  // although 0.5 / 1 could be computed, and neither does a stream without text.
  const std::vector<Case> cases = {
      {"/BBox [0 0 100 20]", "BT /Helv 10 Tf 2 5 Td (x) Tj ET", 0.25},
      {"/BBox [0 0 20 100] /Matrix [0 1 -1 0 0 0]", "BT /Helv 10 Tf 5 2 Td (x) Tj ET", 0.25},
      {"/BBox [0 0 100 1]", "BT /Helv 10 Tf 2 0.5 Td (x) Tj ET", std::nullopt},
      {"", "BT /Helv 10 Tf 2 5 Td (x) Tj ET", std::nullopt},  // default box is 1 point high
      {"/BBox [0 0 100 20]", "0 g 0 0 100 20 re f", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    const Appearance a = readField([&](FixturePdf& pdf) {
      return "<< /Subtype /Widget /Rect [0 0 100 20] /AP << /N " + stream(pdf, c.entries, c.content) + " >> >>";
    });
    // Fatal, so that the value below is only dereferenced when both sides have one.
    ASSERT_EQ(a.baselineFraction.has_value(), c.fraction.has_value());
    if (c.fraction) {
      EXPECT_NEAR(*a.baselineFraction, *c.fraction, 1e-9);
    }
  }
}

// A stream byte that is not ASCII (a WinAnsi "é" in the value) must not cost the stream its font and size.
TEST(FieldDictionaryAppearance, NonAsciiStreamBytesKeepSizeFontAndBaseline) {
  // The byte E9 followed by a closing bracket is not valid UTF-8, so a reader that insisted on
  // decoding the stream as UTF-8 would lose everything in it.
  const Appearance a = readField([](FixturePdf& pdf) {
    return "<< /Subtype /Widget /Rect [0 0 100 20] /AP << /N " +
           stream(pdf, "/BBox [0 0 100 20]", "BT /Cour 10 Tf 2 5 Td (Jos\xE9) Tj ET") + " >> >>";
  });
  EXPECT_EQ(a.name, QStringLiteral("Courier"));
  EXPECT_EQ(a.size, 10);
  EXPECT_EQ(a.baselineFraction, 0.25);
}

TEST(AppearanceMerge, OverlayAndGapFill) {
  // The target has a fixed size and a full colour, the source automatic size and only the red part
  // of a colour. This makes the two ways of merging give different results.
  Appearance target;
  target.name = "A";
  target.size = 10;
  target.red = target.green = target.blue = 0;
  Appearance source;
  source.explicitAutoSize = true;
  source.red = 1;  // an incomplete triple never counts
  source.alignment = Alignment::right;
  source.backgroundRed = source.backgroundGreen = source.backgroundBlue = 0.5;
  source.baselineFraction = 0.3;

  Appearance overlaid = target;
  overlaid.overlay(source);
  EXPECT_EQ(overlaid.name, QStringLiteral("A"));
  EXPECT_TRUE(overlaid.explicitAutoSize);
  // Automatic size from the source clears the fixed size of the target, as the two exclude each
  // other in an overlay.
  EXPECT_FALSE(overlaid.size);
  // The lone red of the source is ignored and the target keeps its own black, whereas the complete
  // background triple below is taken over.
  EXPECT_EQ(overlaid.red, 0);
  EXPECT_EQ(overlaid.alignment, Alignment::right);
  EXPECT_EQ(overlaid.backgroundRed, 0.5);
  // The baseline fraction is not carried across by an overlay, though the source has 0.3.
  EXPECT_FALSE(overlaid.baselineFraction);

  Appearance filled = target;
  filled.fillGaps(source);
  EXPECT_EQ(filled.size, 10);
  // The target already has a size, so there is no gap for the automatic flag to fill; the empty
  // target further down has none and takes the flag.
  EXPECT_FALSE(filled.explicitAutoSize);
  EXPECT_EQ(filled.alignment, Alignment::right);
  EXPECT_EQ(filled.backgroundBlue, 0.5);

  Appearance empty;
  empty.fillGaps(source);
  EXPECT_TRUE(empty.explicitAutoSize);
  EXPECT_FALSE(empty.red);
}

// --- the widget-level reading and its cache ---

std::shared_ptr<pdf::Document> openForm(FixturePdf& pdf, const std::vector<std::string>& annotations,
                                        const std::string& acroForm = "") {
  // The annotations all go on page 0 in the order given, so a position in the list is also the
  // index to pass to widgetAt.
  std::vector<int> numbers;
  for (const std::string& a : annotations) numbers.push_back(pdf.add(a));
  auto document = formstest::openDocument(formstest::formDocument(pdf, {numbers}, acroForm));
  if (!document) throw std::runtime_error("fixture does not open");
  return document;
}

TEST(WidgetAppearance, FirstEntryWithinTwoPointsIsReadEvenWhenNoWidget) {
  FixturePdf pdf;
  // The rectangles lie half a point apart, and the square comes first on the page. Its Courier 7
  // is therefore read for the widget, whose own /DA says Helv 9.
  auto document = openForm(pdf, {"<< /Type /Annot /Subtype /Square /Rect [10 10 110 30] /DA (/Cour 7 Tf) >>",
                                 "<< /Type /Annot /Subtype /Widget /FT /Tx /T (A) /Rect [10.5 10 110.5 30] /DA (/Helv 9 Tf) >>"});
  const auto widget = formstest::widgetAt(*document, 0, 1);
  ASSERT_TRUE(widget);
  const Appearance a = widgetAppearance(*widget);
  EXPECT_EQ(a.name, QStringLiteral("Courier"));
  EXPECT_EQ(a.size, 7);
}

TEST(WidgetAppearance, GapsFilledFromTheAnnotation) {
  FixturePdf pdf;
  // The widget has neither /DA nor /Q, so both its size and its alignment come from the form.
  auto document = openForm(pdf, {"<< /Type /Annot /Subtype /Widget /FT /Tx /T (A) /Rect [0 0 100 20] >>"},
                           "/DA (/Helv 9 Tf) /Q 1");
  const auto widget = formstest::widgetAt(*document, 0, 0);
  const Appearance a = widgetAppearance(*widget);
  EXPECT_EQ(a.alignment, Alignment::center);
  EXPECT_EQ(a.size, 9);

  Appearance left;
  FixturePdf pdf2;
  auto leftDocument = openForm(pdf2, {"<< /Type /Annot /Subtype /Widget /FT /Tx /T (A) /Rect [0 0 100 20] /Q 0 >>"});
  // An explicit /Q 0 leaves the alignment unset instead of reporting left.
  EXPECT_FALSE(fillFromAnnotation(left, *formstest::widgetAt(*leftDocument, 0, 0)).alignment);
}

TEST(WidgetAppearance, CachedPerDocumentUntilInvalidated) {
  FixturePdf pdf;
  auto document = openForm(pdf, {"<< /Type /Annot /Subtype /Widget /FT /Tx /T (A) /Rect [10 10 110 30] /DA (/Helv 9 Tf) >>",
                                 "<< /Type /Annot /Subtype /Widget /FT /Tx /T (B) /Rect [10.001 10 110.001 30] /DA (/Cour 12 Tf) >>"});
  const auto first = formstest::widgetAt(*document, 0, 0);
  const auto second = formstest::widgetAt(*document, 0, 1);
  EXPECT_EQ(widgetAppearance(*first).size, 9);
  // Same key to two decimals: the first reading serves both.
  EXPECT_EQ(widgetAppearance(*second).size, 9);

  // An edited /DA reaches the widget once its entry is dropped.
  first->setValue("DA", pdf::ObjectValue{std::string("/Helv 14 Tf")});
  // The old size proves that the reading came from the cache, so whoever edits /DA must also
  // invalidate the widget.
  EXPECT_EQ(widgetAppearance(*first).size, 9);
  invalidateWidgetAppearance(*first);
  EXPECT_EQ(widgetAppearance(*first).size, 14);

  forgetDocumentAppearances(document->stableID());
  // cachedAppearance looks the key up without reading the widget, so an empty result shows that
  // the entry is really gone.
  EXPECT_FALSE(cachedAppearance(*appearanceCacheKey(*first)));
}

// Two documents with widgets at the same rectangles, the first closed before the second opens (a new
// document may well reuse the first one's memory): the second reads its own widgets.
TEST(WidgetAppearance, AnotherDocumentNeverSeesTheFirstOnesEntries) {
  // Rectangle and page are the same in both documents, so only the document's part of the key can
  // keep their entries apart.
  auto open = [](const char* da) {
    FixturePdf pdf;
    return openForm(pdf, {std::string("<< /Type /Annot /Subtype /Widget /FT /Tx /T (A) /Rect [10 10 110 30] /DA (") + da + ") >>"});
  };
  auto first = open("/Helv 9 Tf 1 0 0 rg");
  EXPECT_EQ(widgetAppearance(*formstest::widgetAt(*first, 0, 0)).size, 9);
  // Closing the first document before the second is opened frees its memory for reuse. The loop
  // repeats this to give reuse more chances to happen.
  first.reset();
  for (int round = 0; round < 5; ++round) {
    auto second = open("/Cour 13 Tf 0 0 1 rg");
    const Appearance a = widgetAppearance(*formstest::widgetAt(*second, 0, 0));
    EXPECT_EQ(a.size, 13);
    EXPECT_EQ(a.name, QStringLiteral("Courier"));
    EXPECT_EQ(a.blue, 1);
  }
}

TEST(WidgetAppearance, KeysUseTwoDecimalsInAnyLocale) {
  const core::Uuid id = core::Uuid::random();
  // The widget part of the key is the page index, then x, y, width and height with two decimals
  // each.
  EXPECT_EQ(makeAppearanceCacheKey(id, 3, {72, 700.5, 200, 18}).widget, QStringLiteral("3:72.00:700.50:200.00:18.00"));
  // Passing null only asks for the current locale. The answer is copied because a later setlocale
  // call may overwrite the returned text.
  const std::string old = setlocale(LC_NUMERIC, nullptr);
  // German number formatting writes a decimal comma, which must not get into the key. If the
  // locale is not installed, setlocale changes nothing and the check runs in the current one.
  setlocale(LC_NUMERIC, "de_DE.UTF-8");
  EXPECT_EQ(makeAppearanceCacheKey(id, 0, {1.5, 0, 0, 0}).widget, QStringLiteral("0:1.50:0.00:0.00:0.00"));
  // The locale belongs to the whole process, so it is put back for the tests that follow.
  setlocale(LC_NUMERIC, old.c_str());
  // Rounded as printf rounds, negative and large values included.
  const std::vector<gfx::Rect> rects = {{0.125, 0.375, 1e7 + 0.005, 2.675},
                                        {-0.004, -12.345, 0.001, 1e20},
                                        {-0.125, -1000.625, 12345.875, 0.005},
                                        {4503599627370495.5, -7.875, 1.0 / 3, 2.5},
                                        {0, 740, 228, 20},
                                        {-72, 0, 999999999999999.0, 1e15}};
  // The list covers exact ties such as 0.125, values just below one such as 2.675, a small
  // negative that rounds to zero, and 1e20, which no 64-bit integer can hold.
  for (const gfx::Rect& r : rects) {
    const QString expected = QString::asprintf("5:%.2f:%.2f:%.2f:%.2f", r.x, r.y, r.width, r.height);
    EXPECT_EQ(makeAppearanceCacheKey(id, 5, r).widget, expected);
  }
}

}  // namespace
}  // namespace forms::DocumentFont
