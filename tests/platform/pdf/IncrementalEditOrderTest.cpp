// Edits to one page in either order reach the incremental update, also when the page was read from an
// object stream and its annotations list is an object of its own.

#include <gtest/gtest.h>

#include "AnnotationFixtures.h"
#include "Fixtures.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Page.h"
#include "support/TestSupport.h"

namespace {

// Two pages, the first with its /Annots array as an object of its own (so adding an annotation leaves the
// page dictionary untouched), every dictionary packed into object streams.
core::Bytes pagesInObjectStreams() {
  return pdftest::buildPackedPdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots 5 0 R >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
      "[6 0 R]",
      "<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Contents (old) /P 3 0 R >>",
  });
}

enum class Order { annotateThenRotate, rotateThenAnnotate };

void edit(pdf::Page& page, Order order) {
  auto note = pdf::Annotation::create("Square", gfx::Rect::fromEdges(50, 50, 150, 150));
  const int turned = (page.rotation() + 90) % 360;
  if (order == Order::annotateThenRotate) {
    page.annotations().add(note);
    page.setRotation(turned);
  } else {
    page.setRotation(turned);
    page.annotations().add(note);
  }
}

// The saved update, reopened here and read by qpdf, shows both the new annotation and the new rotation.
void expectBothEditsSaved(const core::Bytes& original, const std::string& password, Order order) {
  auto document = pdf::Document::open(original);
  if (document->isLocked()) {
    ASSERT_TRUE(document->unlock(password));
  }
  auto page = document->page(0);
  const int turned = (page->rotation() + 90) % 360;
  const std::size_t annotations = page->annotations().all().size() + 1;
  edit(*page, order);

  const core::Bytes saved = document->writeIncremental();
  EXPECT_TRUE(pdftest::startsWith(saved, original));
  auto reopened = pdf::Document::open(saved);
  if (reopened->isLocked()) {
    ASSERT_TRUE(reopened->unlock(password));
  }
  EXPECT_EQ(reopened->page(0)->rotation(), turned);
  EXPECT_EQ(reopened->page(0)->annotations().all().size(), annotations);

  testsupport::TempDir dir;
  testsupport::writeBytes(dir.file("saved.pdf"), saved);
  const QJsonObject objects = annotest::qpdfObjects(dir.file("saved.pdf"), password);
  const auto pages = annotest::qpdfPages(objects);
  ASSERT_FALSE(pages.empty());
  const QJsonObject first = annotest::dictionaryOf(objects, pages.front());
  EXPECT_EQ(first.value("/Rotate").toInt(), turned);
  const QJsonArray annots = annotest::resolved(objects, first.value("/Annots")).toArray();
  ASSERT_EQ(annots.size(), static_cast<int>(annotations));
  // The new annotation points at the page; it does not hold a copy of it.
  EXPECT_EQ(annotest::dictionaryOf(objects, annots.last()).value("/P").toString().toStdString(),
            pages.front().toString().toStdString());
}

TEST(IncrementalEditOrderTest, AnnotationAndRotationOfAPageInObjectStreamsAreBothSaved) {
  if (!testsupport::haveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  const core::Bytes original = pagesInObjectStreams();
  for (const Order order : {Order::annotateThenRotate, Order::rotateThenAnnotate}) {
    SCOPED_TRACE(order == Order::annotateThenRotate ? "annotate, then rotate" : "rotate, then annotate");
    expectBothEditsSaved(original, "", order);
  }
}

TEST(IncrementalEditOrderCorpusTest, AnnotationAndRotationOfAPageAreBothSaved) {
  RAV_REQUIRE_CORPUS();
  if (!testsupport::haveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  for (const char* name : {"pub-pdflib-fancy-fields-11-sections.pdf", "pub-pdflib-irs1040-xfa-comb.pdf",
                           "pub-pdfjs-xfa-form-r4-aes128.pdf"}) {
    const core::Bytes original = testsupport::readBytes(testsupport::corpusFile(name));
    for (const Order order : {Order::annotateThenRotate, Order::rotateThenAnnotate}) {
      SCOPED_TRACE(std::string(name) + (order == Order::annotateThenRotate ? ": annotate, then rotate"
                                                                           : ": rotate, then annotate"));
      expectBothEditsSaved(original, "", order);
    }
  }
}

}  // namespace
