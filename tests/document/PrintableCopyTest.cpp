// The printable copy and the package's visible PDF, read back by other readers.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "document/OracleReaders.h"
#include "document/PDFWritingInfo.h"
#include "document/PrintFixtures.h"
#include "document/PrintableCopy.h"
#include "document/RAVAvidirError.h"
#include "document/VisiblePDF.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/Reader.h"
#include "support/TestSupport.h"

namespace document {
namespace {

using testing::nameOp;

// Boxes are kept as the text pdfinfo prints. That suffices for comparing two files read by the
// same tool and avoids parsing numbers.
struct PageBoxes {
  std::string media, crop;
  int rotation = 0;
  friend bool operator==(const PageBoxes&, const PageBoxes&) = default;
};

// `pdfinfo -box` of every page: media box, crop box and rotation as poppler reads them.
std::vector<PageBoxes> popplerBoxes(const std::string& path) {
  // The page range makes pdfinfo print boxes page by page; 9999 stands well past the end of these
  // small files.
  const auto result = testsupport::run({"pdfinfo", "-box", "-f", "1", "-l", "9999", path});
  // Three output lines belong to one page. Keying by page number gathers them into one entry and
  // gives the result in page order.
  std::map<int, PageBoxes> pages;
  static const std::regex line(R"(Page\s+(\d+)\s+(MediaBox|CropBox|rot):\s+(.*))");
  // The regex iterator points into this string, so it must stay alive and unchanged through the
  // loop. The dot in the pattern stops at the line end, which ends the value.
  std::string text = result.out;
  for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it) {
    PageBoxes& page = pages[std::stoi((*it)[1])];
    const std::string value = (*it)[3];
    if ((*it)[2] == "MediaBox") page.media = value;
    else if ((*it)[2] == "CropBox") page.crop = value;
    else page.rotation = std::stoi(value);
  }
  std::vector<PageBoxes> boxes;
  for (const auto& [number, page] : pages) boxes.push_back(page);
  return boxes;
}

// Reads pdfinfo's lines of the form "Key: value" into a map. The key is the run of letters right
// before the colon, so "Page size:" is filed under "size", and a key seen twice keeps its last
// value.
std::map<std::string, std::string> popplerInfo(const std::string& path) {
  const auto result = testsupport::run({"pdfinfo", path});
  std::map<std::string, std::string> info;
  static const std::regex line(R"(([A-Za-z]+):\s+(.*))");
  for (std::sregex_iterator it(result.out.begin(), result.out.end(), line), end; it != end; ++it) info[(*it)[1]] = (*it)[2];
  return info;
}

// The final "-" sends the text to standard output instead of a file.
std::string popplerText(const std::string& path) { return testsupport::run({"pdftotext", "-layout", path, "-"}).out; }

// GoogleTest makes a new fixture object for each test, so each one writes into its own folder and
// file names cannot clash between tests.
class PrintableCopyTest : public ::testing::Test {
 protected:
  testing::OutputFolder out_;
};

// A document with no pages is refused with the user-facing error, not turned into an empty file.
TEST_F(PrintableCopyTest, DocumentWithoutPagesCannotBeWritten) {
  const auto empty = pdf::Document::createEmpty();
  try {
    PDFWriting::renderWithNameOps(*empty, {});
    FAIL() << "no error";
  } catch (const UserError& error) {
    EXPECT_EQ(error.error(), RAVAvidirError::unwritable);
    EXPECT_STREQ(error.what(), "The PDF could not be written.");
  }
}

// Title, Subject and Keywords are carried when they have text. The form payload is carried even
// when empty, so its key alone can be told from no payload. Author is dropped, and Creator and
// Producer are set to the product name whatever the caller gives.
TEST_F(PrintableCopyTest, InformationKeysFollowTheSourceMap) {
  struct Case {
    const char* what;
    PDFWriting::SourceMap source;
    std::map<std::string, std::string> expected;
  };
  const std::string product = "RAV Avidir";
  const Case cases[] = {
      {"nothing", {}, {{"Creator", product}, {"Producer", product}}},
      {"empty title, subject and keywords", {{"Title", ""}, {"Subject", ""}, {"Keywords", ""}},
       {{"Creator", product}, {"Producer", product}}},
      {"all given",
       {{"Title", "Wniosek"}, {"Subject", "RAVAVIDIR2"}, {"Keywords", "a b"}, {"Author", "not carried"}},
       {{"Creator", product}, {"Producer", product}, {"Title", "Wniosek"}, {"Subject", "RAVAVIDIR2"}, {"Keywords", "a b"}}},
      {"form payload even empty", {{"RAVAvidirFormB64", ""}},
       {{"Creator", product}, {"Producer", product}, {"RAVAvidirFormB64", ""}}},
      {"caller's creator is not taken", {{"Creator", "Other"}, {"Producer", "Other"}},
       {{"Creator", product}, {"Producer", product}}},
  };
  for (const Case& c : cases) EXPECT_EQ(PDFWriting::documentInformation(c.source), c.expected) << c.what;
}

TEST_F(PrintableCopyTest, CopyCarriesANonEmptyTitleOnlyAndAlwaysTheProductName) {
  // The second title mixes Czech and Greek letters, which no single-byte PDF text encoding holds
  // together, so it tests the Unicode path through writing and reopening.
  for (const std::string title : {"", "Žádost o přijetí — Ελληνικά"}) {
    auto document = pdf::Document::open(testing::formPage("Ada", "old"));
    document->setAttributes({{"Title", title}, {"Subject", "kept out"}, {"Producer", "Someone"}});
    const auto copy = pdf::Document::open(PDFWriting::renderWithNameOps(*document, {}));
    auto attributes = copy->attributes();
    EXPECT_EQ(attributes["Creator"], "RAV Avidir");
    EXPECT_EQ(attributes["Producer"], "RAV Avidir");
    // Absence is checked with count, because operator[] would add the key with an empty value.
    EXPECT_EQ(attributes.count("Subject"), 0u);
    if (title.empty()) EXPECT_EQ(attributes.count("Title"), 0u);
    else EXPECT_EQ(attributes["Title"], title);
  }
}

TEST_F(PrintableCopyTest, SetProducerKeepsTheOtherInformation) {
  auto document = pdf::Document::open(testing::formPage("Ada", "old"));
  document->setAttributes({{"Title", "Kept"}, {"Producer", "Someone"}});
  PDFWriting::setProducer(*document);
  // Comparing the whole map also shows that no Creator is added, unlike in a rendered copy. The
  // blank document below covers setting the producer without setting other attributes first.
  EXPECT_EQ(document->attributes(), (std::map<std::string, std::string>{{"Title", "Kept"}, {"Producer", "RAV Avidir"}}));
  auto blank = pdf::Document::createBlank();
  PDFWriting::setProducer(*blank);
  EXPECT_EQ(blank->attributes()["Producer"], "RAV Avidir");
}

TEST_F(PrintableCopyTest, NamesArePaintedInTheirWidgetAndPageTextStays) {
  auto document = pdf::Document::open(testing::formPage("Zażółć", "old"));
  // The page has index 0, so the second and third operations lie just past either end. They must
  // be skipped without an error and without stopping the valid one.
  const std::vector ops{nameOp(0, "Zażółć", {50, 50, 100, 20}), nameOp(1, "Beyond", {50, 100, 100, 20}),
                        nameOp(-1, "Before", {50, 150, 100, 20})};
  const std::string path = out_.save("names.pdf", PDFWriting::renderWithNameOps(*document, ops));
  EXPECT_EQ(testing::qpdfCheck(path), 0);
  const auto pages = testing::popplerWords(path);
  ASSERT_EQ(pages.size(), 1u);
  // Keyed by the word itself, a repeated word would keep its last place; the words looked up here
  // occur once on the page.
  std::map<std::string, testing::PlacedText> words;
  for (const auto& word : pages[0]) words[word.text] = word;
  // Stops the test if the name is missing, since operator[] would otherwise supply an empty
  // placement for the checks below.
  ASSERT_TRUE(words.count("Zażółć")) << "the name";
  // Widget (50, 50, 100 x 20) in the 300-point page's top-left space: x 50...150, y 230...250.
  const auto& name = words["Zażółć"];
  EXPECT_GE(name.x0, 50);
  EXPECT_LE(name.x1, 150);
  EXPECT_GE(name.y0, 230);
  EXPECT_LE(name.y1, 250);
  ASSERT_TRUE(words.count("Page"));
  // The fixture starts its text at x 20, so the page content has neither moved nor been scaled
  // sideways.
  EXPECT_NEAR(words["Page"].x0, 20, 0.5);
  EXPECT_FALSE(words.count("Beyond") || words.count("Before")) << "operations of pages the document lacks";
  EXPECT_EQ(words.count("old"), 0u) << "the widget's stale appearance is left to the name";
}

TEST_F(PrintableCopyTest, RotatedAndCroppedPagesKeepTheirBoxesRotationAndText) {
  const core::Bytes original = testing::rotatedPages({0, 90, 180, 270});
  auto document = pdf::Document::open(original);
  std::vector<forms::NameDrawOp> ops;
  // The bounds span x 200 to 320 and y 300 to 320, inside the crop box of 20 to 380 by 30 to 570,
  // so cropping cannot hide the name.
  for (int page = 0; page < 4; ++page) ops.push_back(nameOp(page, "Name" + std::to_string(page + 1), {200, 300, 120, 20}));
  const std::string originalPath = out_.save("rotated.pdf", original);
  const std::string copyPath = out_.save("rotated-copy.pdf", PDFWriting::renderWithNameOps(*document, ops));
  EXPECT_EQ(testing::qpdfCheck(copyPath), 0);
  const auto boxes = popplerBoxes(copyPath);
  // The copy is measured against the original as poppler reads both. Two empty results would also
  // be equal, so the page count and one known rotation are checked after it.
  EXPECT_EQ(boxes, popplerBoxes(originalPath));
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[1].rotation, 90);
  const std::string text = popplerText(copyPath);
  // Pages and names are numbered from 1 in the text, while the operations above count pages from
  // 0.
  for (int page = 1; page <= 4; ++page) {
    EXPECT_NE(text.find("Page " + std::to_string(page)), std::string::npos) << page;
    EXPECT_NE(text.find("Name" + std::to_string(page)), std::string::npos) << page;
  }
  // For looking at: the rotated pages of the copy as poppler shows them.
  testsupport::run({"pdftoppm", "-r", "40", "-png", copyPath, std::string(RAVAVIDIR_TEST_TMP) + "/printable-rotated"});
}

// A Type 3 glyph is a small drawing, and its text can be extracted only through the font's
// encoding. A copy that kept just the painted boxes would look right and still fail the search.
TEST_F(PrintableCopyTest, TypeThreeTextComesThroughAsText) {
  auto document = pdf::Document::open(testing::typeThreePage());
  const std::string original = out_.save("type3.pdf", testing::typeThreePage());
  // Confirms that poppler can read the text from the source, so a later failure points to the
  // copying.
  ASSERT_NE(popplerText(original).find("type three"), std::string::npos) << "the fixture itself";
  const std::string copy = out_.save("type3-copy.pdf", PDFWriting::renderWithNameOps(*document, std::vector{nameOp(0, "Named", {30, 20, 100, 20})}));
  EXPECT_EQ(testing::qpdfCheck(copy), 0);
  const std::string text = popplerText(copy);
  EXPECT_NE(text.find("type three"), std::string::npos) << text;
  EXPECT_NE(text.find("Named"), std::string::npos) << text;
  testsupport::run({"pdftoppm", "-r", "60", "-png", copy, std::string(RAVAVIDIR_TEST_TMP) + "/printable-type3"});
}

TEST_F(PrintableCopyTest, VisiblePdfHasNamesNoAnnotationsAndTheSubjectOnly) {
  // The source has both a widget and a square annotation, so the check for no annotations has two
  // kinds to catch.
  const core::Bytes original = testing::formPage("Ada", "old", {"<< /Type /Annot /Subtype /Square /Rect [10 10 40 40] /F 4 >>"});
  const auto reader = pdf::Reader::open(original);
  // The reader is dereferenced below, so the test must stop here if the file did not open.
  ASSERT_TRUE(reader);
  // The source map holds a subject and nothing else, hence no Title is expected, while Creator and
  // Producer come from the rendering itself.
  const std::string path = out_.save("visible.pdf", PDFWriting::renderVisiblePDF(reader->pageCount(), {{"Subject", "RAVAVIDIR2"}},
                                                                             std::vector{nameOp(0, "Visible", {50, 50, 100, 20})}, *reader));
  EXPECT_EQ(testing::qpdfCheck(path), 0);
  auto info = popplerInfo(path);
  EXPECT_EQ(info["Subject"], "RAVAVIDIR2");
  EXPECT_EQ(info.count("Title"), 0u);
  EXPECT_EQ(info["Creator"], "RAV Avidir");
  EXPECT_EQ(info["Producer"], "RAV Avidir");
  const auto copy = pdf::Document::open(testsupport::readBytes(path));
  // The annotations are gone, yet the two searches below must find both the painted name and the
  // page's own text.
  EXPECT_TRUE(copy->page(0)->annotations().all().empty());
  const std::string text = popplerText(path);
  EXPECT_NE(text.find("Visible"), std::string::npos);
  EXPECT_NE(text.find("Page text"), std::string::npos);
}

}  // namespace
}  // namespace document
