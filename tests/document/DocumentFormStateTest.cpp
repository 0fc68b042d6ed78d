// Field values of the document: merged from the file, a payload and the widgets, written into the widgets
// page by page as the pages come into view, and painted as name draw operations.

#include <gtest/gtest.h>

#include <memory>

#include "DocumentFixtures.h"
#include "RecordingPageImageCaches.h"
#include "document/PDFFileDocument.h"
#include "forms/FontDocumentScope.h"
#include "forms/FormIndex.h"
#include "forms/NameDrawOps.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/Widget.h"

namespace {

using document::PDFFileDocument;
using namespace documenttest;

std::shared_ptr<pdf::Widget> widgetNamed(pdf::Document& document, int pageIndex, const std::string& name) {
  for (const auto& annotation : document.page(pageIndex)->annotations().all()) {
    auto widget = std::dynamic_pointer_cast<pdf::Widget>(annotation);
    if (widget && widget->fieldName() == name) return widget;
  }
  return nullptr;
}

bool hasOverlays(pdf::Document& document, int pageIndex) {
  return !document.page(pageIndex)->annotations().overlays().empty();
}

// What the form layer makes for the document's values on one page, in list order.
std::vector<forms::NameDrawOp> expectedOps(PDFFileDocument& document, int pageIndex) {
  forms::DocumentFont::FontDocumentScope scope(document.pdf()->stableID());
  const auto index = forms::buildFormIndex(*document.pdf());
  std::vector<forms::NameDrawOp> ops;
  for (auto& op : forms::makeNameDrawOps(document.fieldValues(), index.formSlots, document.formStyle()))
    if (op.pageIndex == pageIndex) ops.push_back(op);
  return ops;
}

class DocumentFormStateTest : public ::testing::Test {
 protected:
  void SetUp() override { ensureApplication(); }
  RecordingPageImageCaches caches;
};

TEST_F(DocumentFormStateTest, StoredValuesWinOverWidgetValuesAndEmptyOnesAddNothing) {
  const auto document = PDFFileDocument::initWithData(
      withAttributes(sixPageForm(), {{"RAVAvidirFormJSON", R"({"City":"Berlin","Notes":"","Name":"Ada"})"},
                                     {"RAVAvidirFormStyle", "Courier\t11\t0\t0\t1"}}));
  const auto& values = document->fieldValues();
  EXPECT_EQ(values.at("City"), "Berlin");  // the widget holds "Paris"
  EXPECT_EQ(values.at("Name"), "Ada");
  EXPECT_FALSE(values.contains("Notes"));
  EXPECT_EQ(values.at("Agree"), "0");  // a button's state, never a text
  EXPECT_FALSE(values.contains("Signature"));
  // No payload was applied, so the stored style is.
  EXPECT_EQ(document->formStyle().fontName, "Courier");
  EXPECT_EQ(document->formStyle().fontSize, 11);
}

TEST_F(DocumentFormStateTest, APayloadsStyleIsNotReplacedByTheStoredStyle) {
  const core::Bytes withPayload = withStoredPayload(sixPageForm(), {{"Name", "Ada"}});
  auto attributes = pdf::Document::open(withPayload)->attributes();
  attributes["RAVAvidirFormStyle"] = "Courier\t11\t0\t0\t1";
  const auto document = PDFFileDocument::initWithData(withAttributes(withPayload, attributes));
  EXPECT_EQ(document->formStyle().fontName, "Helvetica");
  EXPECT_EQ(document->fieldValues().at("Name"), "Ada");
}

TEST_F(DocumentFormStateTest, PayloadValuesReachTheWidgetsOfEachPageWhenItIsVisited) {
  const auto document = PDFFileDocument::initWithData(
      withStoredPayload(sixPageForm(), {{"Name", "Ada"}, {"City", "Kraków"}, {"Notes", "Żółć gęślą jaźń"}}));
  pdf::Document& pdf = *document->pdf();
  // The values themselves are in every widget at once; the pages near the current one are rewritten
  // (their overlays placed), the far ones wait.
  EXPECT_EQ(widgetNamed(pdf, 5, "Notes")->stringValue(), "Żółć gęślą jaźń");
  EXPECT_TRUE(hasOverlays(pdf, 0));
  EXPECT_FALSE(hasOverlays(pdf, 2));
  EXPECT_FALSE(hasOverlays(pdf, 5));
  EXPECT_EQ(document->stalePages(), (std::set<int>{2, 5}));

  caches.lastStore->invalidations.clear();
  document->goToPage(5, true);
  EXPECT_TRUE(hasOverlays(pdf, 5));
  // A raster of the page drawn before the rewrite would show the old widgets.
  EXPECT_EQ(caches.lastStore->invalidations, (std::vector<Invalidation>{{{5}, true}}));
  EXPECT_FALSE(hasOverlays(pdf, 2));
  EXPECT_EQ(document->stalePages(), std::set<int>{2});
  // The page view reports page 2: rewritten at once, made current on the next turn.
  document->noteVisiblePage(2);
  EXPECT_TRUE(hasOverlays(pdf, 2));
  EXPECT_TRUE(document->stalePages().empty());
  EXPECT_EQ(document->currentPageIndex(), 5);
  runOneTurn();
  EXPECT_EQ(document->currentPageIndex(), 2);

  for (int page = 0; page < 6; ++page) {
    SCOPED_TRACE(page);
    EXPECT_EQ(document->nameDrawOps(page), expectedOps(*document, page));
  }
  EXPECT_EQ(document->nameDrawOps(5).size(), 1u);
}

TEST_F(DocumentFormStateTest, ThumbnailsRewriteTheirPageWithoutInvalidatingIt) {
  const auto document =
      PDFFileDocument::initWithData(withStoredPayload(sixPageForm(), {{"City", "Αθήνα"}, {"Notes", "x"}}));
  ASSERT_TRUE(document->stalePages().contains(5));
  caches.lastStore->invalidations.clear();
  const auto ops = caches.lastStore->pageOverlays(5);
  EXPECT_EQ(ops, expectedOps(*document, 5));
  EXPECT_FALSE(document->stalePages().contains(5));
  EXPECT_TRUE(caches.lastStore->invalidations.empty());
}

TEST_F(DocumentFormStateTest, MergedValuesRewriteNearbyPagesAndLeaveFarOnesStale) {
  const auto document = PDFFileDocument::initWithData(sixPageForm());
  pdf::Document& pdf = *document->pdf();
  caches.lastStore->visible = {2};  // the thumbnail column shows page 2
  document->mergeFieldValues({{"Name", "Jiří"}, {"City", "Brno"}, {"Notes", "daleko"}});
  EXPECT_TRUE(hasOverlays(pdf, 0));
  EXPECT_TRUE(hasOverlays(pdf, 2));
  EXPECT_FALSE(hasOverlays(pdf, 5));
  EXPECT_EQ(document->stalePages(), std::set<int>{5});
  EXPECT_EQ(widgetNamed(pdf, 5, "Notes")->stringValue(), "daleko");
  // Thumbnails and rasters of the changed fields' pages are invalidated.
  EXPECT_EQ(caches.lastStore->invalidations.back(), (Invalidation{{0, 2, 5}, true}));
}

TEST_F(DocumentFormStateTest, AStalePageStaysStaleWhileThereAreNoValues) {
  const auto document = PDFFileDocument::initWithData(withStoredPayload(sixPageForm(), {{"Notes", "x"}}));
  ASSERT_TRUE(document->stalePages().contains(5));
  document->applyPayload(forms::PDFWriting::FendryPackage::FormPayload{});  // empties the values
  ASSERT_TRUE(document->fieldValues().empty());
  document->refreshPageIfStale(5, true);
  EXPECT_TRUE(document->stalePages().contains(5));
}

TEST_F(DocumentFormStateTest, ButtonsAndSignaturesKeepTheirState) {
  const auto document = PDFFileDocument::initWithData(sixPageForm());
  pdf::Document& pdf = *document->pdf();
  document->mergeFieldValues({{"Agree", "1"}});
  EXPECT_TRUE(widgetNamed(pdf, 1, "Agree")->buttonState());
  EXPECT_TRUE(document->nameDrawOps(1).empty());  // never painted over
  // Read back from the widgets: the button as its state, the signature not at all.
  widgetNamed(pdf, 1, "Agree")->setButtonState(false);
  document->goToPage(1, false);
  document->collectWidgetValues();
  EXPECT_EQ(document->fieldValues().at("Agree"), "0");
  document->goToPage(4, false);
  document->collectWidgetValues();
  EXPECT_FALSE(document->fieldValues().contains("Signature"));
}

TEST_F(DocumentFormStateTest, ARadioGroupIsCollectedAsTheStateOfItsChosenButton) {
  const auto document = PDFFileDocument::initWithData(sixPageForm());
  pdf::Document& pdf = *document->pdf();
  ASSERT_FALSE(document->fieldValues().contains("Size")) << "no button is on";
  const auto buttons = pdf.page(1)->annotations().all();
  auto first = std::dynamic_pointer_cast<pdf::Widget>(buttons.at(1));
  auto second = std::dynamic_pointer_cast<pdf::Widget>(buttons.at(2));
  ASSERT_TRUE(second->setButtonState(true));
  document->goToPage(1, false);
  document->collectWidgetValues();
  const QString secondState = QStringLiteral("/") + QString::fromStdString(second->onStateName());
  EXPECT_EQ(document->fieldValues().at("Size"), secondState);
  EXPECT_TRUE(second->buttonState()) << "the choice stays where the user put it";
  EXPECT_FALSE(first->buttonState());
  ASSERT_TRUE(first->setButtonState(true));
  document->collectWidgetValues();
  EXPECT_EQ(document->fieldValues().at("Size"), QStringLiteral("/") + QString::fromStdString(first->onStateName()));
  EXPECT_TRUE(first->buttonState());
  EXPECT_FALSE(second->buttonState());
}

TEST_F(DocumentFormStateTest, CollectedStudentNamesFillTheirLetterBoxes) {
  const auto document = PDFFileDocument::initWithData(sixPageForm());
  widgetNamed(*document->pdf(), 0, "Student 1")->setStringValue("Zoë");
  document->collectWidgetValues();
  const auto& values = document->fieldValues();
  EXPECT_EQ(values.at("Student 1"), "Zoë");
  EXPECT_EQ(values.at("S1L1"), "Z");
  EXPECT_EQ(values.at("S1L2"), "o");
  EXPECT_EQ(values.at("S1L3"), "ë");
  // Collecting again finds nothing new and changes nothing.
  const auto before = values;
  document->collectWidgetValues();
  EXPECT_EQ(document->fieldValues(), before);
}

TEST_F(DocumentFormStateTest, ClearingEveryValueClearsThePaintedNames) {
  const auto document = PDFFileDocument::initWithData(sixPageForm());
  document->mergeFieldValues({{"Name", "Ada"}, {"Notes", "x"}});
  ASSERT_FALSE(document->cachedDrawOps().empty());
  // One emptied value keeps its name with an empty value and drops only its own operation.
  document->mergeFieldValues({{"Name", ""}});
  EXPECT_EQ(document->fieldValues().at("Name"), "");
  // "City" holds "Paris" in the file, untouched: its widget shows it, nothing is painted over it.
  EXPECT_EQ(document->cachedDrawOps().size(), 1u);
  document->mergeFieldValues({{"Notes", ""}, {"City", ""}});
  EXPECT_TRUE(document->cachedDrawOps().empty());
  for (int page = 0; page < 6; ++page) EXPECT_TRUE(document->nameDrawOps(page).empty()) << page;
}

TEST_F(DocumentFormStateTest, NameOperationsFollowPagesThatMoved) {
  const auto document = PDFFileDocument::initWithData(withStoredPayload(sixPageForm(), {{"Notes", "przeniesiona"}}));
  ASSERT_EQ(document->nameDrawOps(5).size(), 1u);
  document->pdf()->movePage(5, 0);
  document->documentDidChange();
  EXPECT_TRUE(document->nameDrawOps(5).empty());
  const auto moved = document->nameDrawOps(0);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved.front().text, "przeniesiona");
  EXPECT_EQ(moved, expectedOps(*document, 0));
  // The stale page moved with it.
  EXPECT_FALSE(document->stalePages().contains(5));
}

TEST_F(DocumentFormStateTest, AWidgetReplaysWhenItsRectangleMatchesWithinTwoPoints) {
  const auto document = PDFFileDocument::initWithData(sixPageForm());
  pdf::Page& page = *document->pdf()->page(2);
  const gfx::Rect city{72, 700, 200, 20};
  struct Case {
    gfx::Rect rect;
    bool replays;
  };
  const std::vector<Case> cases = {
      {city, true},
      {{72, 700, 201.9, 20}, true},
      {{72, 700, 202, 20}, false},  // exactly 2 points wider
      {{72, 700, 200, 18}, false},  // exactly 2 points lower
      {{73.9, 701.9, 200, 20}, true},
      {{74, 700, 200, 20}, false},
  };
  for (const auto& [rect, replays] : cases)
    EXPECT_EQ(PDFFileDocument::hasReplayableWidget(page, rect), replays) << rect.x << " " << rect.width;
  // A widget that does not replay (no appearance of its own), matched exactly.
  EXPECT_FALSE(PDFFileDocument::hasReplayableWidget(*document->pdf()->page(5), {72, 700, 200, 20}));
}

}  // namespace
