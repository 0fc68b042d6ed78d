// Navigation between pages, the thumbnail selection and the change notice after page or annotation edits.

#include <gtest/gtest.h>

#include <memory>

#include "DocumentFixtures.h"
#include "RecordingPageImageCaches.h"
#include "document/PDFFileDocument.h"
#include "platform/pdf/Document.h"

namespace {

using document::PDFFileDocument;
using namespace documenttest;

// Every test starts from an open six-page form with valid indices 0 to 5, whose opening steps have
// already run and whose recorded thumbnail invalidations are cleared. Calls such as goToPage act
// at once, while noteVisiblePage and requestGoToPage leave the page move to the next turn, so the
// tests place runOneTurn between the call and the check. Two counters separate the effects:
// navigationGeneration counts navigations and thumbnailScrollRequest counts scrolls asked of the
// thumbnail column. What a change asks of the caches is read from the recorder and from the
// document's own store.
class DocumentNavigationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureApplication();
    document = PDFFileDocument::initWithData(sixPageForm());
    // Taken right after opening, because lastStore follows the latest document and some tests open
    // a second one.
    store = caches.lastStore;
    // Runs what the opening posted, so that the counters read later reflect the test's own calls.
    runOneTurn();
    store->invalidations.clear();
  }
  RecordingPageImageCaches caches;
  // Declared after caches and therefore destroyed before it, so the recorder is still there when
  // the document's end is reported.
  std::unique_ptr<PDFFileDocument> document;
  RecordingThumbnails* store = nullptr;
};

TEST_F(DocumentNavigationTest, ChangesWithoutValidPagesPurgeOnlyThisDocumentAndEveryShownThumbnail) {
  const auto other = PDFFileDocument::initWithData(sixPageForm());
  // Pages 0 and 1 have images and pages 1 and 4 are visible; the expected invalidation is their
  // union, {0, 1, 4}, with page 1 named once.
  store->images = {0, 1};
  store->visible = {1, 4};
  // No set, an empty set and a set with only out-of-range indices must behave alike; 6 is the
  // first index past the last page.
  const std::vector<std::optional<std::set<int>>> cases = {std::nullopt, std::set<int>{}, std::set<int>{-1, 6, 99}};
  for (const auto& pages : cases) {
    caches.purged.clear();
    store->invalidations.clear();
    document->documentDidChange(pages);
    ASSERT_EQ(caches.purged.size(), 1u);
    EXPECT_EQ(caches.purged.front(), document->pdf()->stableID());
    EXPECT_EQ(store->invalidations, (std::vector<Invalidation>{{{0, 1, 4}, true}}));
  }
}

TEST_F(DocumentNavigationTest, AChangeOnOneValidPageInvalidatesOnlyThatPage) {
  // Page 42 does not exist and is dropped, but page 3 remains, so the change stays limited to it
  // and purges nothing.
  document->documentDidChange(std::set<int>{3, 42});
  EXPECT_TRUE(caches.purged.empty());
  EXPECT_EQ(store->invalidations, (std::vector<Invalidation>{{{3}, true}}));
}

TEST_F(DocumentNavigationTest, GenerationMovesOnTheNextTurnOncePerCall) {
  document->documentDidChange();
  EXPECT_EQ(document->generation(), 0u);
  runOneTurn();
  EXPECT_EQ(document->generation(), 1u);
  document->documentDidChange(std::set<int>{1});
  document->documentDidChange();
  runOneTurn();
  // The two calls are not merged although they share a turn: 1 + 2 = 3.
  EXPECT_EQ(document->generation(), 3u);
}

TEST_F(DocumentNavigationTest, GoToPageMovesTheNavigationCounterAlsoForTheCurrentPage) {
  // Page 0 is already current, yet the navigation counter moves; the false argument leaves the
  // thumbnail scroll alone.
  document->goToPage(0, false);
  EXPECT_EQ(document->navigationGeneration(), 1u);
  EXPECT_EQ(document->thumbnailScrollRequest(), 0u);
  document->goToPage(3, true);
  EXPECT_EQ(document->currentPageIndex(), 3);
  EXPECT_EQ(document->selectedPageIndices(), std::set<int>{3});
  EXPECT_EQ(document->navigationGeneration(), 2u);
  EXPECT_EQ(document->thumbnailScrollIndex(), 3);
  EXPECT_EQ(document->thumbnailScrollRequest(), 1u);
}

TEST_F(DocumentNavigationTest, GoToPageOutsideTheDocumentChangesNothing) {
  for (const int index : {-1, 6, 1000}) {
    document->goToPage(index, true);
    document->noteVisiblePage(index);
  }
  // noteVisiblePage postpones its page move, so without this turn a wrongly accepted index would
  // go unseen.
  runOneTurn();
  EXPECT_EQ(document->currentPageIndex(), 0);
  EXPECT_EQ(document->navigationGeneration(), 0u);
  EXPECT_EQ(document->thumbnailScrollRequest(), 0u);
}

TEST_F(DocumentNavigationTest, TheVisiblePageBecomesCurrentOnTheNextTurnWithoutNavigating) {
  document->noteVisiblePage(4);
  EXPECT_EQ(document->currentPageIndex(), 0);
  runOneTurn();
  EXPECT_EQ(document->currentPageIndex(), 4);
  EXPECT_EQ(document->selectedPageIndices(), std::set<int>{4});
  EXPECT_EQ(document->thumbnailScrollIndex(), 4);
  EXPECT_EQ(document->thumbnailScrollRequest(), 1u);
  EXPECT_EQ(document->navigationGeneration(), 0u);
}

TEST_F(DocumentNavigationTest, TheCurrentPageReportedVisibleIsOnlyRewritten) {
  // The stored value for Notes belongs on page index 5, which opening leaves stale until that page
  // is rewritten.
  document = PDFFileDocument::initWithData(withStoredPayload(sixPageForm(), {{"Notes", "Ελλάδα"}}));
  ASSERT_TRUE(document->stalePages().contains(5));
  document->setCurrentPageIndex(5);  // as a view's binding assigns it
  document->noteVisiblePage(5);
  // The rewrite happens inside noteVisiblePage itself, before any turn.
  EXPECT_FALSE(document->stalePages().contains(5));
  runOneTurn();
  EXPECT_EQ(document->currentPageIndex(), 5);
  // Setting the index directly does not touch the selection, and the visible-page step finds page
  // 5 already current, so {0} stays.
  EXPECT_EQ(document->selectedPageIndices(), std::set<int>{0});
  EXPECT_EQ(document->navigationGeneration(), 0u);
  EXPECT_EQ(document->thumbnailScrollRequest(), 0u);
}

TEST_F(DocumentNavigationTest, AVisiblePageReportFollowedByGoToPageOfTheSamePageDoesNothingMore) {
  document->noteVisiblePage(3);
  // goToPage makes page 3 current at once, so the posted step finds nothing to do when it runs;
  // otherwise the scroll counter would reach 2.
  document->goToPage(3, true);
  runOneTurn();
  EXPECT_EQ(document->currentPageIndex(), 3);
  EXPECT_EQ(document->navigationGeneration(), 1u);
  EXPECT_EQ(document->thumbnailScrollRequest(), 1u);  // from goToPage only
}

TEST_F(DocumentNavigationTest, RequestedNavigationRunsOnTheNextTurnAndTestsTheIndexThen) {
  document->requestGoToPage(2);
  // Index 6 is one past the last page: the request is taken here and dropped when the turn runs
  // it, so just one navigation is counted.
  document->requestGoToPage(6);
  EXPECT_EQ(document->currentPageIndex(), 0);
  runOneTurn();
  EXPECT_EQ(document->currentPageIndex(), 2);
  EXPECT_EQ(document->thumbnailScrollRequest(), 1u);
  EXPECT_EQ(document->navigationGeneration(), 1u);
}

TEST_F(DocumentNavigationTest, DeferredStepsOfAClosedDocumentDoNothing) {
  const auto other = PDFFileDocument::initWithData(sixPageForm());
  runOneTurn();
  document->requestGoToPage(2);
  document->noteVisiblePage(3);
  document->documentDidChange();
  other->requestGoToPage(4);
  document.reset();
  // Copied after reset(), so the forget caused by the closing itself belongs to the baseline.
  const std::vector<core::Uuid> purged = caches.purged;
  const std::vector<core::Uuid> forgotten = caches.forgotten;
  runOneTurn();
  // The turn ran the deferred steps: the living document's, posted after the closed one's, moved it...
  EXPECT_EQ(other->currentPageIndex(), 4);
  EXPECT_EQ(other->navigationGeneration(), 1u);
  // ...and the closed one's steps asked nothing more of the caches.
  EXPECT_EQ(caches.purged, purged);
  EXPECT_EQ(caches.forgotten, forgotten);
}

TEST_F(DocumentNavigationTest, ThumbnailSelectionGoesToItsLowestPageAndKeepsSeveralPages) {
  document->applyThumbnailSelection({4, 2});
  EXPECT_EQ(document->currentPageIndex(), 2);
  EXPECT_EQ(document->selectedPageIndices(), (std::set<int>{2, 4}));
  EXPECT_EQ(document->navigationGeneration(), 1u);
  EXPECT_EQ(document->thumbnailScrollRequest(), 0u);  // the column itself did it: no scroll
  // The same selection again, or none, changes nothing.
  document->applyThumbnailSelection({2, 4});
  document->applyThumbnailSelection({});
  EXPECT_EQ(document->navigationGeneration(), 1u);
  // A single page.
  document->applyThumbnailSelection({5});
  EXPECT_EQ(document->currentPageIndex(), 5);
  EXPECT_EQ(document->selectedPageIndices(), std::set<int>{5});
}

TEST_F(DocumentNavigationTest, ASelectionMadeWhileOneIsAppliedIsIgnored) {
  int nested = 0;
  QObject::connect(document.get(), &PDFFileDocument::selectedPageIndicesChanged, [&] {
    ++nested;
    // The signal is delivered synchronously, so this call runs inside the outer
    // applyThumbnailSelection. Being ignored, it emits no second signal and nested stays at 1; if
    // it were applied, page 1 would replace page 3.
    document->applyThumbnailSelection({1});
  });
  document->applyThumbnailSelection({3});
  EXPECT_EQ(nested, 1);
  EXPECT_EQ(document->currentPageIndex(), 3);
  EXPECT_EQ(document->selectedPageIndices(), std::set<int>{3});
}

}  // namespace
