// Exports: the write options, encryption, burnt-in annotations and the recognised text layer of scans.

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "document/DocumentWriting.h"
#include "document/OracleReaders.h"
#include "document/PDFWritingOptions.h"
#include "document/PrintFixtures.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "support/TestSupport.h"

namespace document {
namespace {

using PDFWriting::Options;
using PDFWriting::WriteOption;

// The expected lists pin two rules: a switch that is off or a password that is empty gives no
// entry, and the owner password comes before the user password, although Options takes them the
// other way round. So {false, false, "user", ""} yields the single entry userPassword.
TEST(ExportOptionsTest, EachChoiceThatIsOnGivesOneEntryInOrder) {
  struct Case {
    const char* what;
    Options options;
    PDFWriting::WriteOptions expected;
  };
  const Case cases[] = {
      {"defaults", {}, {}},
      {"owner password only", {false, false, "", "owner"}, {{WriteOption::ownerPassword, std::string("owner")}}},
      {"user password only", {false, false, "user", ""}, {{WriteOption::userPassword, std::string("user")}}},
      {"everything",
       {true, true, "user", "owner"},
       {{WriteOption::burnInAnnotations, true},
        {WriteOption::saveTextFromOCR, true},
        {WriteOption::ownerPassword, std::string("owner")},
        {WriteOption::userPassword, std::string("user")}}},
  };
  for (const Case& c : cases) EXPECT_EQ(PDFWriting::writeOptions(c.options), c.expected) << c.what;
}

class ExportTest : public ::testing::Test {
 protected:
  testing::OutputFolder out_;
};

// qpdf and pdftotext judge the encryption, so the writer is not checked by its own reader. In
// qpdf's report R = 4 is the revision of the security handler and AESv2 the 128-bit AES method.
TEST_F(ExportTest, PasswordsGiveAes128RevisionFourWithBothPasswords) {
  auto document = pdf::Document::open(testing::formPage("Ada", "old"));
  Options options;
  options.userPassword = "user-pw";
  options.ownerPassword = "owner-pw";
  const std::string path = out_.save("encrypted.pdf", PDFWriting::exportDocument(*document, std::vector{testing::nameOp(0, "Ada", {50, 50, 100, 20})}, options));
  const auto user = testsupport::run({"qpdf", "--show-encryption", "--password=user-pw", path});
  EXPECT_NE(user.out.find("R = 4"), std::string::npos) << user.out;
  EXPECT_NE(user.out.find("AESv2"), std::string::npos) << user.out;
  const auto owner = testsupport::run({"qpdf", "--show-encryption", "--password=owner-pw", path});
  EXPECT_NE(owner.out.find("Supplied password is owner password"), std::string::npos) << owner.out;
  // The user password is needed to open the file at all, so both a wrong one and none must make
  // pdftotext fail.
  EXPECT_NE(testsupport::run({"pdftotext", "-upw", "wrong", path, "-"}).exitCode, 0);
  EXPECT_NE(testsupport::run({"pdftotext", path, "-"}).exitCode, 0) << "no password";
  const auto header = testsupport::readBytes(path);
  // The header starts with "%PDF-", five characters, so bytes 5 to 7 hold a version such as "1.6".
  // Comparing as text works because both sides have the form digit, dot, digit. AES encryption
  // came with PDF 1.6, hence the lower bound.
  const std::string version(header.begin() + 5, header.begin() + 8);
  EXPECT_GE(version, "1.6");
  const auto text = testsupport::run({"pdftotext", "-upw", "user-pw", path, "-"});
  EXPECT_NE(text.out.find("Ada"), std::string::npos) << text.err;
  EXPECT_NE(text.out.find("Page text"), std::string::npos);
}

TEST_F(ExportTest, BurnInLeavesNoAnnotationsAndOtherReadersShowTheMarks) {
  auto document = pdf::Document::open(testing::formPage(
      "Ada", "old", {"<< /Type /Annot /Subtype /Square /Rect [180 180 260 260] /F 4 /C [1 0 0] /AP << /N 9 0 R >> >>"},
      {testing::stream("/Type /XObject /Subtype /Form /BBox [0 0 80 80]", "1 0 0 rg 0 0 80 80 re f")}));
  // The field's widget and the square: the export has to flatten both kinds, and the count is
  // taken again at the end to show that only the written copy changed.
  ASSERT_EQ(document->page(0)->annotations().all().size(), 2u);

  Options burn;
  burn.flattenAnnotations = true;
  const core::Bytes written = PDFWriting::writeDocument(*document, PDFWriting::writeOptions(burn));
  const std::string path = out_.save("burnt.pdf", written);
  EXPECT_EQ(testing::qpdfCheck(path), 0);
  const auto json = testsupport::run({"qpdf", "--json=2", "--json-key=pages", path});
  // The pattern, line break and indent included, is how qpdf prints a list with at least one
  // object in it, so an empty list passes.
  EXPECT_EQ(json.out.find("\"annotations\": [\n        {"), std::string::npos) << "no page lists annotations";
  EXPECT_EQ(std::string(written.begin(), written.end()).find("/Annots"), std::string::npos);
  // Poppler draws the square's red where the annotation was: pixel (220, 80) of a 300 x 300 render at 72 dpi.
  const auto ppm = testsupport::run({"pdftoppm", "-r", "72", "-x", "220", "-y", "80", "-W", "1", "-H", "1", path});
  ASSERT_GE(ppm.out.size(), 3u);
  // A PPM ends with its pixel data, so the last three bytes are the red, green and blue of the
  // single pixel asked for, whatever the header's length. Row 80 from the top of a 300-point page
  // is y = 220, inside the square's 180 to 260.
  const std::string pixel = ppm.out.substr(ppm.out.size() - 3);
  EXPECT_EQ(static_cast<unsigned char>(pixel[0]), 255);
  EXPECT_LT(static_cast<unsigned char>(pixel[1]), 30);
  // The document itself keeps its annotations.
  EXPECT_EQ(document->page(0)->annotations().all().size(), 2u);
}

// Letters and digits of a word (ligatures as their letters), so that punctuation read differently does not
// count as a miss.
std::string lettersOf(const std::string& word) {
  // Form KC splits a ligature such as "ﬁ" into f and i before the filter runs. "(well-known),"
  // becomes "wellknown", and a word of punctuation alone becomes empty, which the caller skips.
  std::string kept;
  for (QChar c : QString::fromStdString(word).normalized(QString::NormalizationForm_KC))
    if (c.isLetterOrNumber()) kept += QString(c).toStdString();
  return kept;
}

TEST_F(ExportTest, RecognisedTextOfAScannedPageIsSearchableWhereItsWordsAre) {
  RAV_REQUIRE_CORPUS();
  if (!testsupport::haveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm missing";
  // A page of text as a scanner would give it: an image at 150 dots per inch, one pixel per point.
  const std::string source = testsupport::corpusFile("pub-pypdf-commented.pdf");
  // The image page has one point per pixel, so a source coordinate grows by 150 / 72, about 2.083:
  // x = 72 on the original lies at 150 on the scan.
  const double scale = 150.0 / 72;
  const std::string imageBase = out_.file("scan");
  // With -singlefile the tool adds ".png" but no page number to the base name, which is why the
  // image is read from imageBase + ".png".
  ASSERT_EQ(testsupport::run({"pdftoppm", "-f", "1", "-l", "1", "-r", "150", "-png", "-singlefile", source, imageBase}).exitCode, 0);
  auto scanned = pdf::Document::createEmpty();
  scanned->insertImagePage(0, testsupport::readBytes(imageBase + ".png"));
  const std::string scannedPath = out_.save("scanned.pdf", scanned->write());
  ASSERT_TRUE(testing::popplerWords(scannedPath).at(0).empty()) << "the scan has no text yet";

  Options ocr;
  ocr.performOCR = true;
  const std::string path = out_.save("recognised.pdf", PDFWriting::exportDocument(*scanned, {}, ocr));
  EXPECT_EQ(testing::qpdfCheck(path), 0);
  const auto recognised = testing::popplerWords(path).at(0);
  const auto originalWords = testing::popplerWords(source).at(0);

  int counted = 0, found = 0;
  for (const auto& word : originalWords) {
    const std::string letters = lettersOf(word.text);
    if (letters.empty()) continue;
    ++counted;
    // The original word's box on the image page, with a point of slack.
    const double x0 = word.x0 * scale - 1, x1 = word.x1 * scale + 1, y0 = word.y0 * scale - 1, y1 = word.y1 * scale + 1;
    // A match needs the same letters and a centre inside the original word's box. The right word
    // recognised in the wrong place therefore counts as a miss.
    const bool match = std::any_of(recognised.begin(), recognised.end(), [&](const testing::PlacedText& r) {
      const double cx = (r.x0 + r.x1) / 2, cy = (r.y0 + r.y1) / 2;
      return lettersOf(r.text) == letters && cx >= x0 && cx <= x1 && cy >= y0 && cy <= y1;
    });
    if (match) ++found;
  }
  // Keeps the share meaningful: a source without words would divide zero by zero, and a handful of
  // words would let chance decide.
  ASSERT_GT(counted, 20);
  const double share = double(found) / counted;
  std::printf("recognised %d of %d words in place (%.1f %%)\n", found, counted, share * 100);
  EXPECT_GE(share, 0.9);

  // The page looks as it did: the invisible words leave the render alone.
  const auto before = testsupport::run({"pdftoppm", "-r", "20", scannedPath}).out;
  const auto after = testsupport::run({"pdftoppm", "-r", "20", path}).out;
  ASSERT_EQ(before.size(), after.size());
  int changed = 0;
  // The comparison runs byte by byte over the raw PPM output, so each colour channel counts on its
  // own. A difference of up to 8 out of 255 is tolerated as rendering noise.
  for (std::size_t i = 0; i < before.size(); ++i)
    if (std::abs(int(static_cast<unsigned char>(before[i])) - int(static_cast<unsigned char>(after[i]))) > 8) ++changed;
  EXPECT_EQ(changed, 0);
}

TEST_F(ExportTest, PagesThatHaveTextGetNoSecondLayer) {
  auto document = pdf::Document::open(testing::formPage("Ada", "old"));
  Options ocr;
  ocr.performOCR = true;
  const std::string path = out_.save("text.pdf", PDFWriting::exportDocument(*document, {}, ocr));
  const std::string text = testsupport::run({"pdftotext", path, "-"}).out;
  // The first and the last occurrence share a position when the phrase stands there once. A
  // recognised layer on top of the real text would repeat it and move the last one further on.
  EXPECT_EQ(text.find("Page text"), text.rfind("Page text")) << text;
}

}  // namespace
}  // namespace document
