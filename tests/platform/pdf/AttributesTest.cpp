/*
 * Checks that a document's text attributes live in its information dictionary and survive each
 * kind of save. The tests set attributes, save, reopen from the bytes and compare the whole map,
 * so an extra entry fails as surely as a lost one. Raw MuPDF access and a search of the saved
 * bytes cover what attributes() cannot show.
 */
#include <gtest/gtest.h>

#include "Fixtures.h"
#include "platform/mupdf/Guard.h"

namespace {

using Attributes = std::map<std::string, std::string>;

Attributes sample() {
  std::string big(100 * 1024, 'x');
  // Every 97th byte gets a letter that depends on its position, such as 'a' at 0 and 't' at 97, so
  // lost or shifted pieces of the long value show up.
  for (size_t i = 0; i < big.size(); i += 97) big[i] = char('a' + i % 26);
  return {{"Title", "Grüße, 日本 (and parentheses)"},
          {"Producer", "RAV Avidir"},
          {"RAVAvidirFormB64", big},
          {"Empty", ""}};
}

TEST(AttributesTest, RoundTripThroughBothWriters) {
  auto document = pdftest::documentWithPageSizes({{100, 100}});
  EXPECT_TRUE(document->attributes().empty());
  document->setAttributes(sample());  // the file has no /Info yet
  EXPECT_EQ(document->attributes(), sample());
  for (const core::Bytes& bytes : {document->writeIncremental(), document->write(), document->write({"u", "o"})}) {
    EXPECT_TRUE(pdftest::qpdfCheck(bytes, "u").passed);
    auto reopened = pdf::Document::open(bytes);
    // Only the copy written with passwords needs unlocking; the other two open directly.
    if (reopened->isLocked()) {
      ASSERT_TRUE(reopened->unlock("u"));
    }
    EXPECT_EQ(reopened->attributes(), sample());
  }
}

// Author is stored as UTF-16 with a byte order mark and must read as plain text. Trapped is a
// name, not a string, so it is neither listed nor removed when the text entries are replaced.
TEST(AttributesTest, ReplacingDropsMissingTextEntriesButKeepsOtherKinds) {
  auto document = pdf::Document::open(pdftest::buildPdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>",
       "<< /Title (Old) /Author <FEFF00410064006100> /Trapped /False >>"},
      "/Info 4 0 R"));
  EXPECT_EQ(document->attributes(), (Attributes{{"Title", "Old"}, {"Author", "Ada"}}));
  document->setAttributes({{"Subject", "New"}});
  EXPECT_EQ(document->attributes(), (Attributes{{"Subject", "New"}}));
  auto reopened = pdf::Document::open(document->writeIncremental());
  EXPECT_EQ(reopened->attributes(), (Attributes{{"Subject", "New"}}));
  // attributes() leaves names out, so the entry is read straight from the trailer's Info
  // dictionary.
  pdf_document* doc = reopened->pdfDocument();
  const std::string trapped = mupdf::guarded([&](fz_context* ctx) {
    return pdf_to_name(ctx, pdf_dict_gets(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Info)), "Trapped"));
  });
  EXPECT_EQ(trapped, "False");
}

TEST(AttributesTest, EncryptedOriginalKeepsAttributesEncrypted) {
  RAV_REQUIRE_CORPUS();
  const std::string path = testsupport::corpusFile("gen-qpdf-form-r4-aes128.pdf");
  auto document = pdf::Document::open(testsupport::readBytes(path));
  auto attributes = document->attributes();
  attributes["Subject"] = "secret subject";
  document->setAttributes(attributes);
  const core::Bytes saved = document->writeIncremental();
  const std::string text(saved.begin(), saved.end());
  // A string written in the clear would appear here as it stands. Reading it back below shows that
  // it was stored after all, in encrypted form.
  EXPECT_EQ(text.find("secret subject"), std::string::npos);
  EXPECT_EQ(pdf::Document::open(saved)->attributes()["Subject"], "secret subject");
}

}  // namespace
