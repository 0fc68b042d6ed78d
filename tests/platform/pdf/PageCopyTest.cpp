/*
 * Copies pages between documents and checks that their annotations and form fields come along
 * properly attached. The source is mostly a two-page form with widgets on both pages and a link
 * from the second page to the first. annotationsOf looks at the target in memory and resolves each
 * annotation's /P to a page index, while widgetFields has qpdf read the written bytes, so the form
 * is judged by a separate program. Page numbers from qpdf start at 1, those of the document at 0.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <set>

#include "Fixtures.h"
#include "platform/mupdf/Guard.h"

namespace {

using WidgetFields = std::multiset<std::pair<std::string, int>>;  // (full field name, page from 1)

// One entry per widget, as qpdf reads the form.
WidgetFields widgetFields(const core::Bytes& bytes) {
  // qpdf reads from a file, so the bytes go through a temporary directory. If it yields no usable
  // JSON, the result is simply empty. A field with widgets on several pages appears once per
  // widget, and the multiset keeps such repeats.
  testsupport::TempDir dir;
  testsupport::writeBytes(dir.file("f.pdf"), bytes);
  const auto result = testsupport::run({"qpdf", "--json", "--json-key=acroform", dir.file("f.pdf")});
  const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(result.out)).object();
  WidgetFields fields;
  for (const auto& field : root["acroform"].toObject()["fields"].toArray()) {
    const QJsonObject f = field.toObject();
    fields.emplace(f["fullname"].toString().toStdString(), f["pageposfrom1"].toInt());
  }
  return fields;
}

struct Annot {
  std::string subtype;
  int pageIndex;  // where /P points, -1 when it points nowhere in the document
};

// Reads the page's /Annots in their stored order and turns the object number behind each /P into a
// page index.
std::vector<Annot> annotationsOf(pdf::Document& document, int index) {
  std::vector<Annot> result;
  pdf_obj* page = document.page(index)->object();
  // A page without /Annots has length 0 and gives an empty list.
  const int count = mupdf::guarded([&](fz_context* ctx) { return pdf_array_len(ctx, pdf_dict_get(ctx, page, PDF_NAME(Annots))); });
  for (int i = 0; i < count; ++i) {
    // A plain pointer and a number: MuPDF reports errors by longjmp, which would skip the
    // destructor of a std::string inside the lambda. The name is copied into a string further
    // down, while the document still holds it.
    struct Raw {
      const char* subtype;
      int pageNumber;
    };
    const Raw raw = mupdf::guarded([&](fz_context* ctx) {
      pdf_obj* annot = pdf_array_get(ctx, pdf_dict_get(ctx, page, PDF_NAME(Annots)), i);
      return Raw{pdf_to_name(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Subtype))),
                 pdf_to_num(ctx, pdf_dict_get(ctx, annot, PDF_NAME(P)))};
    });
    // Stays -1 when no page has that object number, for example when /P is missing and the number
    // reads as 0.
    int pageIndex = -1;
    for (int p = 0; p < document.pageCount(); ++p)
      if (document.page(p)->objectNumber() == raw.pageNumber) pageIndex = p;
    result.push_back({raw.subtype, pageIndex});
  }
  return result;
}

std::vector<std::string> subtypes(const std::vector<Annot>& annots) {
  std::vector<std::string> result;
  for (const auto& a : annots) result.push_back(a.subtype);
  return result;
}

TEST(PageCopyTest, CopiesKeepTheirAnnotationsAndJoinTheForm) {
  auto source = pdf::Document::open(pdftest::annotatedFormPdf());
  auto target = pdftest::documentWithPageSizes({{10, 10}, {20, 20}});
  const std::vector<int> indices{0, 1};
  // Inserting at 1 puts the copies between the target's own pages: 10x10, 300x400, 500x600, 20x20.
  // The copies are therefore pages 1 and 2 here, and 2 and 3 for qpdf.
  EXPECT_EQ(target->insertPageCopies(*source, indices, 1), 2);

  ASSERT_EQ(target->pageCount(), 4);
  EXPECT_EQ(pdftest::sizeOf(target->page(1)->bounds(pdf::Box::media)), std::make_pair(300.f, 400.f));
  EXPECT_EQ(pdftest::sizeOf(target->page(2)->bounds(pdf::Box::media)), std::make_pair(500.f, 600.f));
  const auto first = annotationsOf(*target, 1);
  EXPECT_EQ(subtypes(first), (std::vector<std::string>{"Text", "Square", "Widget", "Widget", "Popup"}));
  // Each /P must point at the copy in the target and not at the page it came from.
  for (const auto& a : first) EXPECT_EQ(a.pageIndex, 1) << a.subtype;
  const auto second = annotationsOf(*target, 2);
  EXPECT_EQ(subtypes(second), (std::vector<std::string>{"Widget", "Link"}));
  for (const auto& a : second) EXPECT_EQ(a.pageIndex, 2) << a.subtype;

  // The appended update and the full rewrite must describe the same form.
  for (const core::Bytes& bytes : {target->writeIncremental(), target->write()}) {
    const auto check = pdftest::qpdfCheck(bytes);
    EXPECT_TRUE(check.passed) << check.output;
    EXPECT_EQ(widgetFields(bytes), (WidgetFields{{"Name", 2}, {"Name", 3}, {"Agree", 2}}));
    // The copied page inherited its font from the source's page tree: its text still shows.
    EXPECT_NE(pdftest::popplerText(bytes).find("second"), std::string::npos);
  }
}

TEST(PageCopyTest, LinksToPagesLeftBehindAndOtherPagesWidgetsStayBehind) {
  auto source = pdf::Document::open(pdftest::annotatedFormPdf());
  auto target = pdf::Document::createBlank();
  const std::vector<int> indices{1};
  ASSERT_EQ(target->insertPageCopies(*source, indices, 0), 1);
  const core::Bytes bytes = target->write();
  EXPECT_TRUE(pdftest::qpdfCheck(bytes).passed);
  // "Name" has a widget on both source pages and "Agree" only on the first. With just the second
  // page copied, one widget of "Name" remains.
  EXPECT_EQ(widgetFields(bytes), (WidgetFields{{"Name", 1}}));
  // The link pointed at the source's first page, which did not come along; nor did the page tree.
  auto reopened = pdf::Document::open(bytes);
  pdf_obj* page = reopened->page(0)->object();
  const bool destinationIsNull = mupdf::guarded([&](fz_context* ctx) {
    // The link is the second annotation on this page, after the widget. The first element of its
    // destination is the page it leads to.
    pdf_obj* link = pdf_array_get(ctx, pdf_dict_get(ctx, page, PDF_NAME(Annots)), 1);
    return pdf_is_null(ctx, pdf_array_get(ctx, pdf_dict_get(ctx, link, PDF_NAME(Dest)), 0));
  });
  EXPECT_TRUE(destinationIsNull);
  EXPECT_EQ(reopened->pageCount(), 2);
  // Following the link or the parent entry during the copy would pull in the other page and the
  // source's page tree, and the file would grow; 2000 bytes are allowed for the target's own page
  // and structure.
  EXPECT_LT(bytes.size(), pdftest::annotatedFormPdf().size() + 2000);
}

TEST(PageCopyTest, RepeatedPageGetsItsOwnAnnotations) {
  auto source = pdf::Document::open(pdftest::annotatedFormPdf());
  auto target = pdf::Document::createEmpty();
  // The source has pages 0 and 1, so 7 and -1 are passed over and the return value counts the two
  // copies of page 0.
  const std::vector<int> indices{0, 7, 0, -1};
  ASSERT_EQ(target->insertPageCopies(*source, indices, 0), 2);
  for (int p = 0; p < 2; ++p)
    for (const auto& a : annotationsOf(*target, p)) EXPECT_EQ(a.pageIndex, p) << a.subtype;
  const core::Bytes bytes = target->write();
  EXPECT_TRUE(pdftest::qpdfCheck(bytes).passed);
  EXPECT_EQ(widgetFields(bytes), (WidgetFields{{"Name", 1}, {"Agree", 1}, {"Name", 2}, {"Agree", 2}}));
}

TEST(PageCopyTest, SourceIsNotChanged) {
  auto source = pdf::Document::open(pdftest::annotatedFormPdf());
  auto target = pdf::Document::createBlank();
  const std::vector<int> indices{0, 1};
  target->insertPageCopies(*source, indices, 1);
  // Copying reads from the source but must leave no pending change in it, or a later save of the
  // source would write something.
  EXPECT_EQ(mupdf::guarded([&](fz_context* ctx) { return pdf_has_unsaved_changes(ctx, source->pdfDocument()); }), 0);
  EXPECT_EQ(source->pageCount(), 2);
  // An empty list of pages is allowed and adds nothing: the target stays at its blank page plus
  // two copies.
  EXPECT_EQ(target->insertPageCopies(*source, std::vector<int>{}, 0), 0);
  EXPECT_EQ(target->pageCount(), 3);
}

// Copying every page of a corpus form into a new document keeps every widget of every field, on its page.
TEST(PageCopyCorpusTest, FormsArriveWhole) {
  RAV_REQUIRE_CORPUS();
  if (!testsupport::haveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  std::set<std::string> files;
  // Rows may name the same file more than once; the set leaves one run per file.
  for (const auto& row : testsupport::readTable("FIELDS.tsv")) files.insert(row.at("file"));
  int copied = 0;
  for (const std::string& name : files) {
    SCOPED_TRACE(name);
    const core::Bytes bytes = testsupport::readBytes(testsupport::corpusFile(name));
    std::shared_ptr<pdf::Document> source;
    try {
      source = pdf::Document::open(bytes);
    } catch (const pdf::NotAPdfError&) {
      continue;
    }
    if (source->isLocked() || source->isEncrypted()) continue;  // qpdf needs no password for the comparison
    const auto expected = widgetFields(bytes);
    // Without widgets there is nothing to compare.
    if (expected.empty()) continue;
    auto target = pdf::Document::createEmpty();
    std::vector<int> all(size_t(source->pageCount()));
    // The pages are copied in order into an empty document, so each keeps its number and the two
    // lists of widgets can be compared directly.
    for (size_t i = 0; i < all.size(); ++i) all[i] = int(i);
    ASSERT_EQ(target->insertPageCopies(*source, all, 0), source->pageCount());
    const core::Bytes written = target->write();
    const auto check = pdftest::qpdfCheck(written);
    EXPECT_TRUE(check.passed) << check.output;
    EXPECT_EQ(widgetFields(written), expected);
    ++copied;
  }
  // Files are skipped for several reasons above; this makes the test fail if none was left to
  // compare.
  EXPECT_GT(copied, 0);
}

}  // namespace
