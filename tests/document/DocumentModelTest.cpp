// The document object itself: defaults, published fields, counters moved on the next turn, end of life.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "DocumentFixtures.h"
#include "RecordingPageImageCaches.h"
#include "document/PDFFileDocument.h"
#include "document/RAVAvidirError.h"
#include "platform/pdf/Document.h"

namespace {

using document::PDFFileDocument;
using namespace documenttest;

// Each test builds a PDFFileDocument, either empty or from the bytes of a fixture form, and reads
// back its getters, its signals and what reached the recording caches. Counters and the coalesced
// signal move only when runOneTurn runs the posted steps, so tests read a value before and after
// that call to tell an immediate effect from a postponed one. The caches member is built before
// the test body and outlives the documents made there, which is why its records can still be read
// once a document has been destroyed.
class DocumentModelTest : public ::testing::Test {
 protected:
  void SetUp() override { ensureApplication(); }
  // Nothing hands this recorder to a document, so it takes effect by existing; as a fixture member
  // it is in place before the first document is constructed.
  RecordingPageImageCaches caches;
};

TEST_F(DocumentModelTest, NewDocumentStartsFromTheDefaults) {
  PDFFileDocument document;
  EXPECT_EQ(document.generation(), 0u);
  EXPECT_EQ(document.currentPageIndex(), 0);
  // The selection starts as {0}, in step with current page 0, rather than empty.
  EXPECT_EQ(document.selectedPageIndices(), std::set<int>{0});
  EXPECT_EQ(document.navigationGeneration(), 0u);
  EXPECT_EQ(document.thumbnailScrollRequest(), 0u);
  EXPECT_EQ(document.thumbnailScrollIndex(), 0);
  EXPECT_EQ(document.formRevision(), 0u);
  // The extra parentheses are needed because the preprocessor would split the braced list at its
  // commas into further macro arguments.
  EXPECT_EQ(document.formStyle(), (forms::FormTextStyle{"Helvetica", 0, 0, 0, 0, true}));
  EXPECT_TRUE(document.unsupportedFeatures().empty());
  EXPECT_TRUE(document.fieldValues().empty());
  EXPECT_TRUE(document.stalePages().empty());
  EXPECT_FALSE(document.pendingPayload().has_value());
  EXPECT_FALSE(document.isEdited());
  EXPECT_FALSE(document.isLocked());
  EXPECT_EQ(document.pdf()->pageCount(), 1);
  // The template is the one-page document as written, and it opens as such.
  EXPECT_EQ(pdf::Document::open(document.templateData())->pageCount(), 1);
  // Linked to its thumbnail store, which holds the platform document weakly.
  ASSERT_NE(caches.lastStore, nullptr);
  // A weak link that had expired would lock to null and fail here, so equality shows both that the
  // link is alive and that it leads to this very object.
  EXPECT_EQ(caches.lastStore->linkedPdf.lock(), document.pdf());
  ASSERT_TRUE(caches.lastStore->pageOverlays);
  // Nothing has moved after a turn either: creation schedules no counter.
  runOneTurn();
  EXPECT_EQ(document.generation(), 0u);
  EXPECT_EQ(document.formRevision(), 0u);
}

TEST_F(DocumentModelTest, OpeningAPlainPdfKeepsItsBytesAsTheTemplate) {
  const core::Bytes bytes = sixPageForm();
  const auto document = PDFFileDocument::initWithData(bytes);
  // The whole content is compared, so a template that had been parsed and written out again would
  // fail.
  EXPECT_EQ(document->templateData(), bytes);
  EXPECT_EQ(document->pdf()->pageCount(), 6);
  EXPECT_FALSE(document->isEdited());
}

TEST_F(DocumentModelTest, BytesThatAreNoPdfFailWithTheUserError) {
  // The header is that of a real PDF and only the body is nonsense, so a check of the first bytes
  // alone would let this input through.
  const core::Bytes bytes = core::bytesOf("%PDF-1.7\nthis is not a PDF at all\n");
  try {
    PDFFileDocument::initWithData(bytes);
    // Reached only when no exception was thrown; without it a successful opening would skip the
    // catch block and its checks unnoticed.
    FAIL() << "opened";
  } catch (const document::UserError& error) {
    EXPECT_EQ(error.error(), document::RAVAvidirError::notAPDF);
    EXPECT_EQ(document::errorDescription(error.error()), QStringLiteral("This file is not a valid PDF."));
  }
  EXPECT_TRUE(caches.forgotten.empty());  // nothing of a half-made document was ever registered
}

// Each published field: its setter and the signal of its own.
struct PublishedField {
  const char* name;
  // Writes back the value the getter returns, so a signal seen afterwards comes from the
  // assignment and not from a difference in value.
  std::function<void(PDFFileDocument&)> assignCurrentValue;
  // A pointer to the member signal lets one loop connect to a different signal for each row.
  void (PDFFileDocument::*signal)();
};

TEST_F(DocumentModelTest, PublishedFieldsNotifyBeforeEveryAssignmentAlsoOfAnEqualValue) {
  const std::vector<PublishedField> fields = {
      {"generation", [](PDFFileDocument& d) { d.setGeneration(d.generation()); }, &PDFFileDocument::generationChanged},
      {"currentPageIndex", [](PDFFileDocument& d) { d.setCurrentPageIndex(d.currentPageIndex()); },
       &PDFFileDocument::currentPageIndexChanged},
      {"selectedPageIndices", [](PDFFileDocument& d) { d.setSelectedPageIndices(d.selectedPageIndices()); },
       &PDFFileDocument::selectedPageIndicesChanged},
      {"navigationGeneration", [](PDFFileDocument& d) { d.setNavigationGeneration(d.navigationGeneration()); },
       &PDFFileDocument::navigationGenerationChanged},
      {"thumbnailScrollRequest", [](PDFFileDocument& d) { d.setThumbnailScrollRequest(d.thumbnailScrollRequest()); },
       &PDFFileDocument::thumbnailScrollRequestChanged},
      {"formRevision", [](PDFFileDocument& d) { d.setFormRevision(d.formRevision()); },
       &PDFFileDocument::formRevisionChanged},
      {"formStyle", [](PDFFileDocument& d) { d.setFormStyle(d.formStyle()); }, &PDFFileDocument::formStyleChanged},
      {"unsupportedFeatures", [](PDFFileDocument& d) { d.setUnsupportedFeatures(d.unsupportedFeatures()); },
       &PDFFileDocument::unsupportedFeaturesChanged},
  };
  for (const auto& field : fields) {
    SCOPED_TRACE(field.name);
    // A fresh document per row keeps signals and posted steps of one field out of the counts of
    // the next.
    PDFFileDocument document;
    int willChange = 0;
    int fieldSignal = 0;
    bool notifiedFirst = false;
    QObject::connect(&document, &PDFFileDocument::objectWillChange, [&] { ++willChange; });
    QObject::connect(&document, field.signal, [&] {
      ++fieldSignal;
      // If objectWillChange comes first, the counts match when the field's signal arrives: 1 and
      // 1, then 2 and 2. In the opposite order they would be 0 and 1, then 1 and 2, and the flag
      // would end false.
      notifiedFirst = willChange == fieldSignal;
    });
    int changed = 0;
    QObject::connect(&document, &PDFFileDocument::changed, [&] { ++changed; });
    field.assignCurrentValue(document);
    field.assignCurrentValue(document);
    EXPECT_EQ(willChange, 2);
    EXPECT_EQ(fieldSignal, 2);
    EXPECT_TRUE(notifiedFirst);
    // The coalesced signal comes once, on the next turn.
    EXPECT_EQ(changed, 0);
    runOneTurn();
    EXPECT_EQ(changed, 1);
  }
}

TEST_F(DocumentModelTest, ReleasingADocumentMakesTheRasterCacheForgetItExactlyOnce) {
  auto document = PDFFileDocument::initWithData(sixPageForm());
  // Copied now, because the document that could supply the identity no longer exists when it is
  // compared.
  const core::Uuid identity = document->pdf()->stableID();
  document->documentDidChange();  // work still posted when it goes
  document.reset();
  // Gives the work posted before reset() its chance to run, so a second forget caused by it would
  // show in the count below.
  runOneTurn();
  ASSERT_EQ(caches.forgotten.size(), 1u);
  EXPECT_EQ(caches.forgotten.front(), identity);
}

TEST_F(DocumentModelTest, ThumbnailOverlaysOfAGoneDocumentAreEmpty) {
  auto document = PDFFileDocument::initWithData(withStoredPayload(sixPageForm(), {{"Notes", "Hello"}}));
  // The callable is copied out so that calling it after reset() goes through neither the store nor
  // the document.
  const document::PageOverlays overlays = caches.lastStore->pageOverlays;
  EXPECT_FALSE(overlays(5).empty());
  document.reset();
  EXPECT_TRUE(overlays(5).empty());
}

TEST_F(DocumentModelTest, CountersMovedOnTheNextTurnMoveOncePerCall) {
  auto document = PDFFileDocument::initWithData(sixPageForm());
  runOneTurn();  // the opening's own form revision moves
  const std::uint64_t revision = document->formRevision();
  document->documentDidChange();
  document->documentDidChange();
  // This call moves the form revision and not the generation: two change notices give generation
  // 2, one rewrite gives revision + 1, and neither shows before the turn.
  document->rewriteWidgets({0}, false, false);
  EXPECT_EQ(document->generation(), 0u);
  EXPECT_EQ(document->formRevision(), revision);
  runOneTurn();
  EXPECT_EQ(document->generation(), 2u);
  EXPECT_EQ(document->formRevision(), revision + 1);
}

TEST_F(DocumentModelTest, EditsMarkTheDocumentEditedButOpeningDoesNot) {
  // The stored payload fills Name during opening, yet filling it that way does not count as an
  // edit.
  auto document = PDFFileDocument::initWithData(withStoredPayload(sixPageForm(), {{"Name", "Ada"}}));
  EXPECT_FALSE(document->isEdited());
  int edited = 0;
  QObject::connect(document.get(), &PDFFileDocument::editedChanged, [&] { ++edited; });
  document->mergeFieldValues({{"Name", "Grace"}});
  EXPECT_TRUE(document->isEdited());
  document->clearEdited();
  document->documentDidChange({{2}});
  EXPECT_TRUE(document->isEdited());
  // Three notices: the merge sets the mark, clearEdited removes it, and the change on page 2 sets
  // it again.
  EXPECT_EQ(edited, 3);
}

}  // namespace
