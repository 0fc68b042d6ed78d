// Annotations of real files read as qpdf reads them.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <regex>

#include "AnnotationFixtures.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Page.h"
#include "support/TestSupport.h"

namespace {

using annotest::dictionaryOf;
using annotest::resolved;
using annotest::textOf;

// Drops the slash of a PDF name, so "/FreeText" becomes "FreeText". The value must be a non-empty
// string, since substr(1) throws on an empty one.
std::string nameOf(const QJsonValue& value) { return value.toString().toStdString().substr(1); }

// The font a text box's /DA names, looked up the way a reader of the file would: /BaseFont of that font
// resource in the box's /DR, the form's /DR or the box's appearance resources, else the standard
// abbreviation, else the name itself.
std::optional<pdf::AnnotationFont> expectedFont(const QJsonObject& objects, const QJsonObject& annotation) {
  const std::string da = textOf(annotation.value("/DA"));
  // Captures the resource name and the size: "/Helv 12 Tf 0 g" gives Helv and 12. Sizes such as
  // 10.5 and .5 match too.
  static const std::regex tf(R"(/([^\s/]+)\s+([0-9]*\.?[0-9]+)\s+Tf)");
  std::smatch last;
  // A later Tf replaces an earlier one, so the last match counts. The match points into da, which
  // therefore has to stay alive and unchanged until the captures are copied out.
  for (auto it = std::sregex_iterator(da.begin(), da.end(), tf); it != std::sregex_iterator(); ++it) last = *it;
  // Without a Tf operator there is no font to expect.
  if (last.empty()) return std::nullopt;
  const std::string resource = last[1];
  const float size = std::stof(last[2]);
  const QJsonObject trailer = objects.value("trailer").toObject().value("value").toObject();
  const QJsonObject form = dictionaryOf(objects, dictionaryOf(objects, trailer.value("/Root")).value("/AcroForm"));
  const QJsonObject appearance = dictionaryOf(objects, dictionaryOf(objects, annotation.value("/AP")).value("/N"));
  // The order decides: the first of these resources whose font has a /BaseFont wins, even if a
  // later one defines the same name differently.
  for (const QJsonValue& resources : {annotation.value("/DR"), form.value("/DR"), appearance.value("/Resources")}) {
    const QJsonObject fonts = dictionaryOf(objects, dictionaryOf(objects, resources).value("/Font"));
    const QJsonObject font = dictionaryOf(objects, fonts.value(QString::fromStdString("/" + resource)));
    if (font.contains("/BaseFont")) {
      std::string base = nameOf(font.value("/BaseFont"));
      // Removes a subset tag of six characters and a plus, so "ABCDEF+Helvetica" becomes
      // "Helvetica". The size test makes sure something is left after it.
      if (base.size() > 7 && base[6] == '+') base = base.substr(7);
      return pdf::AnnotationFont{base, size};
    }
  }
  static const std::map<std::string, std::string> aliases{{"Helv", "Helvetica"},
                                                          {"TiRo", "Times-Roman"},
                                                          {"Cour", "Courier"},
                                                          {"Symb", "Symbol"},
                                                          {"ZaDb", "ZapfDingbats"}};
  const auto alias = aliases.find(resource);
  // "Helv" becomes "Helvetica", while a name outside the table, such as "F1", is returned as it
  // is.
  return pdf::AnnotationFont{alias != aliases.end() ? alias->second : resource, size};
}

class AnnotationCorpusTest : public ::testing::TestWithParam<const char*> {};

TEST_P(AnnotationCorpusTest, TypesBoundsContentsAndFontsAreWhatQpdfReports) {
  RAV_REQUIRE_CORPUS();
  const std::string path = testsupport::corpusFile(GetParam());
  auto document = annotest::open(testsupport::readBytes(path));
  // qpdf works from the file itself and the document above from its bytes, so the two readings are
  // independent of each other.
  const QJsonObject objects = annotest::qpdfObjects(path);
  const auto pages = annotest::qpdfPages(objects);
  // Must stop the test on a mismatch, because the loop uses the document's page numbers to index
  // qpdf's pages.
  ASSERT_EQ(static_cast<int>(pages.size()), document->pageCount());

  int freeTexts = 0;
  for (int p = 0; p < document->pageCount(); ++p) {
    auto ours = document->page(p)->annotations().all();
    const QJsonArray annots = resolved(objects, dictionaryOf(objects, pages[p]).value("/Annots")).toArray();
    // Fatal for the same reason: k indexes both lists. Annotations are paired by position, so
    // their order has to agree as well.
    ASSERT_EQ(ours.size(), static_cast<std::size_t>(annots.size())) << "page " << p;
    for (int k = 0; k < annots.size(); ++k) {
      SCOPED_TRACE("page " + std::to_string(p) + " annotation " + annots[k].toString().toStdString());
      const QJsonObject dict = dictionaryOf(objects, annots[k]);
      const auto& annotation = ours[k];
      EXPECT_EQ(annotation->objectNumber(), annotest::objectNumber(annots[k]));
      EXPECT_EQ(annotation->type(), nameOf(dict.value("/Subtype")));

      const QJsonArray rect = dict.value("/Rect").toArray();
      // A /Rect may name any two opposite corners, so they are sorted before comparing: [100 50 20
      // 80] has x from 20 to 100 and y from 50 to 80.
      const double x0 = rect[0].toDouble(), y0 = rect[1].toDouble(), x1 = rect[2].toDouble(), y1 = rect[3].toDouble();
      const gfx::Rect bounds = annotation->bounds();
      EXPECT_NEAR(bounds.minX(), std::min(x0, x1), 1e-3);
      EXPECT_NEAR(bounds.minY(), std::min(y0, y1), 1e-3);
      EXPECT_NEAR(bounds.maxX(), std::max(x0, x1), 1e-3);
      EXPECT_NEAR(bounds.maxY(), std::max(y0, y1), 1e-3);

      // A missing entry has to read as no value at all, which is not the same as an empty text.
      if (dict.contains("/Contents"))
        EXPECT_EQ(annotation->contents(), textOf(dict.value("/Contents")));
      else
        EXPECT_FALSE(annotation->contents());

      if (annotation->type() == "FreeText") {
        ++freeTexts;
        // Both sides are optional, so a text box without a font in its /DA must also report none.
        EXPECT_EQ(annotation->font(), expectedFont(objects, dict));
      }
    }
  }
  // Guards against a run in which no font was compared. The one file named here may have no text
  // boxes, so it gets 1 added and passes regardless.
  EXPECT_GT(freeTexts + static_cast<int>(std::string(GetParam()) == "pub-pypdf-commented.pdf"), 0);
}

INSTANTIATE_TEST_SUITE_P(AnnotatedFiles, AnnotationCorpusTest,
                         ::testing::Values("gen-mu-annots-incremental.pdf", "pub-pdfjs-freetexts.pdf",
                                           "pub-pdfjs-rotated-freetexts.pdf", "pub-pypdf-commented.pdf"),
                         [](const auto& info) {
                           std::string name = info.param;
                           // Test names may hold only letters, digits and underscores, so
                           // "pub-pdfjs-freetexts.pdf" becomes "pub_pdfjs_freetexts_pdf". The cast
                           // in the test is needed because isalnum is undefined for negative
                           // values.
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
