// Every undamaged corpus form becomes the template of a package whose visible pages are copies of its own
// pages; qpdf, poppler and MuPDF must see an ordinary PDF, and our reader must give both parts back.
#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <vector>

#include "document/FallbackPackage.h"
#include "forms/FormPayloadJson.h"
#include "platform/pdf/Document.h"
#include "support/TestSupport.h"

namespace document::PDFWriting::FendryPackage {
namespace {

using forms::PDFWriting::FendryPackage::encodeFormPayload;

// A whole new file holding copies of every page: what the saving road shows other readers.
core::Bytes visibleCopy(const core::Bytes& templateBytes) {
  const auto source = pdf::Document::open(templateBytes);
  const auto target = pdf::Document::createEmpty();
  std::vector<int> pages(source->pageCount());
  for (int i = 0; i < source->pageCount(); ++i) pages[i] = i;
  target->insertPageCopies(*source, pages, 0);
  return target->write();
}

int pdfinfoPages(const std::string& path) {
  const auto result = testsupport::run({"pdfinfo", path});
  const auto at = result.out.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(result.out.c_str() + at + 6);
}

Bytes payloadJson(const std::string& name) {
  FormPayload payload;
  payload.values = {{QString::fromStdString(name), QStringLiteral("Zażółć gęślą jaźń / Ωμέγα / Dvořák")}};
  payload.fontName = "Helvetica";
  payload.usesDocumentFonts = false;
  payload.draws = std::vector<FormPayload::Draw>{};
  return *encodeFormPayload(payload);
}

TEST(CorpusPackage, EveryReaderOpensThePackageAndOursReadsBothPartsBack) {
  RAV_REQUIRE_CORPUS();
  for (const char* tool : {"qpdf", "pdftotext", "pdfinfo", "mutool"})
    if (!testsupport::haveTool(tool)) GTEST_SKIP() << tool << " missing";
  std::set<std::string> needsPassword;
  for (const auto& row : testsupport::readTable("PASSWORDS.tsv"))
    if (!row.at("user_password").empty()) needsPassword.insert(row.at("file"));

  testsupport::TempDir dir;
  int checked = 0, packed = 0;
  for (const auto& row : testsupport::readTable("MANIFEST.tsv")) {
    const std::string name = row.at("file");
    if (row.at("exercises").starts_with("DAMAGED") || needsPassword.contains(name)) continue;
    if (std::atoi(row.at("fields_count").c_str()) == 0) continue;
    SCOPED_TRACE(name);
    const core::Bytes templateBytes = testsupport::readBytes(testsupport::corpusFile(name));
    const core::Bytes visible = visibleCopy(templateBytes);
    const Bytes json = payloadJson(name);
    const auto package = write(json, templateBytes, visible);
    ASSERT_TRUE(package);

    const std::string path = dir.file(name);
    testsupport::writeBytes(path, *package);
    EXPECT_EQ(testsupport::run({"qpdf", "--check", path}).exitCode, 0);
    const int pages = pdf::Document::open(visible)->pageCount();
    EXPECT_EQ(pdfinfoPages(path), pages);
    EXPECT_EQ(testsupport::run({"pdftotext", "-q", path, "/dev/null"}).exitCode, 0);
    const auto mutool = testsupport::run({"mutool", "info", path});
    EXPECT_EQ(mutool.exitCode, 0);
    EXPECT_EQ(mutool.err.find("repair"), std::string::npos) << mutool.err;
    EXPECT_EQ(pdf::Document::open(*package)->pageCount(), pages);

    const ReadResult result = read(*package);
    EXPECT_EQ(result.visible, *package);
    ASSERT_TRUE(result.templateBytes);
    EXPECT_TRUE(*result.templateBytes == templateBytes);
    ASSERT_TRUE(result.payload);
    EXPECT_EQ(*encodeFormPayload(*result.payload), json);
    if (pack(templateBytes).flate) ++packed;
    ++checked;
  }
  std::cout << checked << " corpus forms packaged, " << packed << " of them with a packed template\n";
  EXPECT_GE(checked, 20);
  EXPECT_GT(packed, 0);  // some templates are packed, so both kinds of part are read back
}

// The template keeps its encryption inside the package (its bytes are never changed); the visible pages are
// a new unencrypted file, and the payload is plain JSON.
TEST(CorpusPackage, AnEncryptedTemplateStaysEncryptedInside) {
  RAV_REQUIRE_CORPUS();
  if (!testsupport::haveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  const std::string name = "gen-qpdf-form-r4-aes128.pdf";
  const core::Bytes templateBytes = testsupport::readBytes(testsupport::corpusFile(name));
  const auto package = write(payloadJson(name), templateBytes, visibleCopy(templateBytes));
  ASSERT_TRUE(package);
  testsupport::TempDir dir;
  testsupport::writeBytes(dir.file("p.pdf"), *package);
  EXPECT_EQ(testsupport::run({"qpdf", "--check", dir.file("p.pdf")}).exitCode, 0);
  EXPECT_NE(testsupport::run({"qpdf", "--show-encryption", dir.file("p.pdf")}).out.find("not encrypted"),
            std::string::npos);
  const ReadResult result = read(*package);
  EXPECT_TRUE(result.templateBytes == templateBytes);
  EXPECT_TRUE(pdf::Document::open(*result.templateBytes)->isEncrypted());
  EXPECT_TRUE(result.payload);
}

}  // namespace
}  // namespace document::PDFWriting::FendryPackage
