// Opening a form changes none of its widgets: every field keeps the file's own appearance, /MK and state,
// no value is painted over an untouched field, and only the field the user fills gets a new appearance.

#include <gtest/gtest.h>

#include <QString>

#include <string>

#include "DocumentFixtures.h"
#include "document/PDFFileDocument.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/Widget.h"
#include "support/TestSupport.h"

namespace {

using document::PDFFileDocument;
using namespace documenttest;

// What a widget shows as the file has it: its normal appearance's object, its state and its /MK.
std::string widgetLook(const pdf::Annotation& widget) {
  // The look is one line of text so that two readings compare with == and a failure prints what
  // differs.
  pdf_obj* dict = widget.object();
  std::string look;
  mupdf::guarded([&](fz_context* ctx) {
    // /N is fetched without resolving its reference, so pdf_to_num gives the number of the
    // appearance object, or 0 when it is missing or written inline. An appearance replaced by a
    // new object therefore changes the look.
    pdf_obj* normal = pdf_dict_getl(ctx, dict, PDF_NAME(AP), PDF_NAME(N), nullptr);
    look = "N " + std::to_string(pdf_to_num(ctx, normal));
    // MuPDF counts a stream as a dictionary too, so for a single appearance this is the number of
    // keys in its stream dictionary, and for a button the number of states.
    if (pdf_is_dict(ctx, normal)) look += " states " + std::to_string(pdf_dict_len(ctx, normal));
    pdf_obj* state = pdf_dict_get(ctx, dict, PDF_NAME(AS));
    look += std::string(" AS ") + (pdf_is_name(ctx, state) ? pdf_to_name(ctx, state) : "-");
    pdf_obj* mk = pdf_dict_get(ctx, dict, PDF_NAME(MK));
    look += " MK " + std::to_string(pdf_dict_len(ctx, mk));
    for (int i = 0; i < pdf_dict_len(ctx, mk); ++i) {
      pdf_obj* value = pdf_dict_get_val(ctx, mk, i);
      look += std::string(" ") + pdf_to_name(ctx, pdf_dict_get_key(ctx, mk, i));
      // Only arrays, such as the colours /BG and /BC, add their numbers; for other types the
      // length is 0 and the key alone is recorded.
      for (int j = 0; j < pdf_array_len(ctx, value); ++j) look += " " + std::to_string(pdf_array_get_real(ctx, value, j));
    }
  });
  return look;
}

// Looks come in page order and then annotation order, so the same index means the same widget in
// two readings of one file.
std::vector<std::string> looks(pdf::Document& document) {
  std::vector<std::string> all;
  for (int p = 0; p < document.pageCount(); ++p)
    if (const auto page = document.page(p))
      for (const auto& annotation : page->annotations().all())
        if (pdf::isWidget(*annotation)) all.push_back(widgetLook(*annotation));
  return all;
}

TEST(OpeningKeepsAppearances, EveryCorpusFormOpensWithItsOwnWidgets) {
  RAV_REQUIRE_CORPUS();
  ensureApplication();
  int forms = 0;
  for (const auto& row : testsupport::readTable("MANIFEST.tsv")) {
    if (!testsupport::isUnencryptedForm(row)) continue;
    const std::string file = row.at("file");
    SCOPED_TRACE(file);
    const auto bytes = testsupport::readBytes(testsupport::corpusFile(file));
    // The same bytes are opened a second time without PDFFileDocument, which gives the baseline
    // that the opened document must match.
    const auto asFiled = pdf::Document::open(bytes);
    std::unique_ptr<PDFFileDocument> document;
    try {
      document = PDFFileDocument::initWithData(bytes);
    } catch (const std::exception& error) {
      // A form that fails to open is reported but does not end the loop, so the remaining forms
      // are still tested.
      ADD_FAILURE() << error.what();
      continue;
    }
    ASSERT_TRUE(asFiled);
    ++forms;
    EXPECT_EQ(looks(*document->pdf()), looks(*asFiled));
    EXPECT_TRUE(document->filledValues().empty());
    for (int p = 0; p < document->pdf()->pageCount(); ++p) {
      EXPECT_TRUE(document->nameDrawOps(p).empty()) << "page " << p;
      if (const auto page = document->pdf()->page(p)) {
        EXPECT_TRUE(page->annotations().overlays().empty());
      }
    }
  }
  // Without this, a table that yields no forms would pass with nothing compared; at least 11 must
  // have been opened.
  EXPECT_GT(forms, 10);
}

TEST(OpeningKeepsAppearances, OnlyTheFilledFieldChanges) {
  RAV_REQUIRE_CORPUS();
  ensureApplication();
  const auto bytes = testsupport::readBytes(testsupport::corpusFile("pub-pdflib-fancy-fields-11-sections.pdf"));
  const auto document = PDFFileDocument::initWithData(bytes);
  const auto before = looks(*document->pdf());
  document->mergeFieldValues({{QString::fromUtf8("MiddleInitial 🎳"), QStringLiteral("Q")}});
  const auto after = looks(*document->pdf());
  ASSERT_EQ(before.size(), after.size());
  int changed = 0;
  // Each comparison adds 0 or 1, so the sum is the number of widgets whose look differs.
  for (std::size_t i = 0; i < before.size(); ++i) changed += before[i] != after[i];
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(document->filledValues().size(), 1u);
  // The same value again changes nothing more.
  document->mergeFieldValues({{QString::fromUtf8("Prefix ⚽️"), QStringLiteral("Ms.")}});
  // Compared with the state after the first fill, so the earlier change has to survive as well.
  EXPECT_EQ(looks(*document->pdf()), after);
}

}  // namespace
