// Values the field's font cannot encode get an appearance that shows every character: the standard font for
// what it encodes, an embedded Unicode subset for the rest, cut to every glyph the document's values use.

#include <gtest/gtest.h>

#include "FormFixture.h"
#include "forms/FieldValueWriting.h"
#include "forms/FormIndex.h"
#include "forms/PdfObjects.h"
#include "forms/PlatformAnnotations.h"
#include "forms/UnicodeFieldAppearance.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/Widget.h"
#include "support/TestSupport.h"

namespace forms {
namespace {

namespace po = pdfobjects;

TEST(UnicodeFieldAppearance, WhatTheStandardFontsEncode) {
  EXPECT_TRUE(encodableInStandardFont(u"Ada Lovelace"));
  EXPECT_TRUE(encodableInStandardFont(u"\u00c6sir \u00d1and\u00fa \u20ac\r\n"));
  EXPECT_FALSE(encodableInStandardFont(u"Zo\u00eb \u0141\u00f3d\u017a"));
  EXPECT_FALSE(encodableInStandardFont(u"\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1"));
  EXPECT_FALSE(encodableInStandardFont(u"\U0001F600"));
}

// What pdftotext (another reader altogether) finds on the saved file's first page.
std::string pageText(const core::Bytes& bytes) {
  testsupport::TempDir dir;
  testsupport::writeBytes(dir.file("saved.pdf"), bytes);
  return testsupport::run({"pdftotext", "-enc", "UTF-8", "-layout", dir.file("saved.pdf"), "-"}).out;
}

TEST(UnicodeFieldAppearance, EveryCharacterShowsAndExtractsAfterSaving) {
  formstest::FixturePdf pdf;
  const std::string dr = "/DR << /Font << /Helv << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >> >> >>";
  const int first = pdf.add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (First) /Rect [50 700 300 720] /DA (/Helv 10 Tf 0 g) >>");
  const int second = pdf.add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (Second) /Rect [50 650 300 670] /DA (/Helv 0 Tf 0 g) /Q 1 >>");
  const int comb = pdf.add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (Comb) /Ff 16777216 /MaxLen 6 /Rect [50 600 170 620] /DA (/Helv 10 Tf 0 g) >>");
  const int plain = pdf.add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (Plain) /V (kept) /Rect [50 550 300 570] /DA (/Helv 10 Tf 0 g) >>");
  auto document = formstest::openDocument(formstest::formDocument(
      pdf, {{first, second, comb, plain}},
      "/Fields [" + formstest::ref(first) + " " + formstest::ref(second) + " " + formstest::ref(comb) + " " +
          formstest::ref(plain) + "] /NeedAppearances true " + dr));
  FormIndex index = buildFormIndex(*document);
  applyFieldValues({{"First", QString::fromUtf8("Zo\u00eb \u0141\u00f3d\u017a")}}, index.widgetsByName);
  applyFieldValues({{"Second", QString::fromUtf8("\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1 \u017e")},
                    {"Comb", QString::fromUtf8("\u00c6\u00d1\u00fa12")}},
                   index.widgetsByName);

  // The first field's appearance: Helvetica for what WinAnsi encodes, a subset Identity-H face for the rest.
  pdf_obj* resources = po::get(po::get(po::get(index.widgetsByName.at("First")[0]->object(), "AP"), "N"), "Resources");
  pdf_obj* unicode = po::get(po::get(resources, "Font"), "U1");
  EXPECT_EQ(po::name(po::get(po::get(po::get(resources, "Font"), "F0"), "BaseFont")), std::string("Helvetica"));
  EXPECT_EQ(po::name(po::get(unicode, "Encoding")), std::string("Identity-H"));
  EXPECT_TRUE(po::isStream(po::get(unicode, "ToUnicode")));
  const auto base = po::name(po::get(unicode, "BaseFont"));
  ASSERT_TRUE(base);
  EXPECT_EQ(base->find('+'), 6u) << *base;  // a subset, named once although it was cut twice
  EXPECT_EQ(base->rfind('+'), 6u) << *base;

  // Nothing is left for readers to redraw in the field's font alone.
  const bool needAppearances = mupdf::guarded([&](fz_context* ctx) {
    return pdf_to_bool(ctx, po::get(po::get(platform::catalog(*document), "AcroForm"), "NeedAppearances")) != 0;
  });
  EXPECT_FALSE(needAppearances);

  if (!testsupport::haveTool("pdftotext")) GTEST_SKIP() << "pdftotext missing";
  // Saved and read by another reader: every value extracts whole, the first one too although the face was cut again
  // for the second.
  const std::string text = pageText(document->writeIncremental());
  for (const char* value : {"Zo\u00eb \u0141\u00f3d\u017a", "\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1 \u017e", "kept"})
    EXPECT_NE(text.find(value), std::string::npos) << value << " in\n" << text;
  for (const char* letter : {"\u00c6", "\u00d1", "\u00fa"}) EXPECT_NE(text.find(letter), std::string::npos) << letter;
  EXPECT_EQ(text.find("."), std::string::npos) << text;  // no dots in place of letters
}

}  // namespace
}  // namespace forms
