#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "platform/gfx/PdfBuilder.h"
#include "platform/mupdf/DocumentBytes.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "support/TestSupport.h"

using testsupport::run;

namespace {

// The annotations other than form widgets that a viewer shows (not hidden, not NoView), in /Annots order.
// Widgets are left out of the comparison: with /NeedAppearances poppler draws values from the fields, not from
// the appearances a copy carries.
std::vector<pdf_obj*> shownAnnotations(pdf_obj* page) {
  std::vector<pdf_obj*> shown;
  const int count = mupdf::guarded([&](fz_context* ctx) { return pdf_array_len(ctx, pdf_dict_get(ctx, page, PDF_NAME(Annots))); });
  for (int i = 0; i < count; ++i) {
    pdf_obj* annot = mupdf::guarded([&](fz_context* ctx) -> pdf_obj* {
      pdf_obj* a = pdf_array_get(ctx, pdf_dict_get(ctx, page, PDF_NAME(Annots)), i);
      if (pdf_name_eq(ctx, pdf_dict_get(ctx, a, PDF_NAME(Subtype)), PDF_NAME(Widget))) return nullptr;
      return (pdf_dict_get_int(ctx, a, PDF_NAME(F)) & (PDF_ANNOT_IS_HIDDEN | PDF_ANNOT_IS_NO_VIEW)) ? nullptr : a;
    });
    if (annot) shown.push_back(annot);
  }
  return shown;
}

// The document without its form (widgets dropped from every page, no /AcroForm), written by MuPDF unencrypted.
std::vector<std::uint8_t> withoutForm(pdf::Document& doc) {
  pdf_document* pdf = doc.pdfDocument();
  for (int i = 0; i < doc.pageCount(); ++i) {
    pdf_obj* page = doc.page(i)->object();
    mupdf::guarded([&](fz_context* ctx) {
      pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
      for (int k = pdf_array_len(ctx, annots) - 1; k >= 0; --k)
        if (pdf_name_eq(ctx, pdf_dict_get(ctx, pdf_array_get(ctx, annots, k), PDF_NAME(Subtype)), PDF_NAME(Widget)))
          pdf_array_delete(ctx, annots, k);
    });
  }
  mupdf::guarded([&](fz_context* ctx) { pdf_dict_del(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, pdf), PDF_NAME(Root)), PDF_NAME(AcroForm)); });
  pdf_write_options options = pdf_default_write_options;
  options.do_encrypt = PDF_ENCRYPT_NONE;
  return mupdf::writeDocumentBytes(pdf, options);
}

std::string pageLines(const std::string& pdfinfoOutput) {
  std::string kept;
  std::istringstream lines(pdfinfoOutput);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("Page ", 0) == 0) kept += line + "\n";
  return kept;
}

std::string words(const std::string& text) {
  std::istringstream in(text);
  std::string all, word;
  while (in >> word) all += word + " ";
  return all;
}

TEST(PdfBuilderCorpusTest, CopiesKeepBoxesRotationAndText) {
  RAV_REQUIRE_CORPUS();
  if (!testsupport::haveTool("pdfinfo") || !testsupport::haveTool("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
  testsupport::TempDir dir;
  int copied = 0;
  size_t originalBytes = 0, copiedBytes = 0;
  for (const auto& row : testsupport::readTable("MANIFEST.tsv")) {
    const std::string name = row.at("file");
    const std::string original = testsupport::corpusFile(name);
    std::shared_ptr<pdf::Document> doc;
    try {
      doc = pdf::Document::open(testsupport::readBytes(original));
    } catch (const std::exception&) {
      continue;
    }
    // Encrypted originals take part when the empty password opens them (poppler tries it too).
    if (doc->isLocked() && !doc->unlock("")) continue;
    // Only where poppler reads the original cleanly is there something to compare with.
    const auto before = run({"pdfinfo", "-box", "-f", "1", "-l", std::to_string(doc->pageCount()), original});
    if (before.exitCode != 0) continue;
    // A damaged file that poppler and MuPDF repair into different page trees has no common reference.
    if (!std::regex_search(before.out, std::regex("Pages:\\s+" + std::to_string(doc->pageCount()) + "\\n"))) continue;

    gfx::PdfBuilder builder;
    for (int i = 0; i < doc->pageCount(); ++i) {
      auto page = doc->page(i);
      builder.beginPage({doc->pdfDocument(), page->object(), shownAnnotations(page->object())});
    }
    const std::string copy = dir.file(name);
    const std::vector<std::uint8_t> copyBytes = builder.finish();
    testsupport::writeBytes(copy, copyBytes);
    originalBytes += testsupport::readBytes(original).size();
    copiedBytes += copyBytes.size();

    const auto after = run({"pdfinfo", "-box", "-f", "1", "-l", std::to_string(doc->pageCount()), copy});
    EXPECT_EQ(pageLines(after.out), pageLines(before.out)) << name;
    const std::string baseline = dir.file("baseline-" + name);
    testsupport::writeBytes(baseline, withoutForm(*doc));
    EXPECT_EQ(words(run({"pdftotext", copy, "-"}).out), words(run({"pdftotext", baseline, "-"}).out)) << name;
    ++copied;
  }
  RecordProperty("filesCopied", copied);
  RecordProperty("originalBytes", static_cast<int>(originalBytes));
  RecordProperty("copiedBytes", static_cast<int>(copiedBytes));
  EXPECT_GT(copied, 20);
}

}  // namespace
