// The canvas controller over a recording stand-in for the editor view: which calls each update makes.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include "AppFixtures.h"
#include "RecordingCanvasView.h"
#include "app/EditorCanvasController.h"
#include "document/PDFFileDocument.h"
#include "platform/core/Settings.h"
#include "platform/pdf/Page.h"
#include "raster/MatchedRasterSwitch.h"
#include "document/PageImageCaches.h"
#include "support/QtTestChecks.h"

namespace {

using Calls = std::vector<std::string>;
using apptest::RecordingCanvasView;

// Checks which calls a canvas controller makes on its view as the document, the state and the
// settings change. A test builds a Canvas, whose recording view writes its calls into a record
// shared with the test; update() empties that record, runs one pass and hands back what it wrote,
// and calls() picks out the calls of interest in their order. Tests usually run one pass before
// they change something, so that work left from setting up does not mix with the calls they
// compare. The view's callbacks and page notices are fired by hand to play the user, and delayed
// work is awaited by turning the event loop.
core::ByteView view(const std::string& bytes) {
  return core::ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// A document shown through a controller driving a recording view.
struct Canvas {
  // First among the members, so it is in place before the document and the controller are made and
  // goes after both.
  apptest::FreshSettings settings;
  std::unique_ptr<document::PDFFileDocument> document;
  app::EditorCanvasState state;
  // Held by the test as well as by the view, which the controller owns, so the calls can be read
  // from outside.
  std::shared_ptr<RecordingCanvasView::Shared> record = std::make_shared<RecordingCanvasView::Shared>();
  // Last, so it is destroyed first, while the state its closure reads and the document still
  // exist.
  std::unique_ptr<app::EditorCanvasController> controller;

  // The document goes into the state before the controller is made, because making the controller
  // already runs an update. The closure holds this object's address and reads the state afresh
  // each time, so a test just assigns to canvas.state, and a Canvas must stay where it was built.
  explicit Canvas(const std::string& pdf = apptest::pagesPdf(3)) {
    document = document::PDFFileDocument::initWithData(view(pdf));
    state.document = document.get();
    controller = std::make_unique<app::EditorCanvasController>(std::make_unique<RecordingCanvasView>(record),
                                                               [this] { return state; });
  }
  // The calls of one update pass.
  Calls update() {
    // Emptied first, so a later count() or calls() sees this pass and whatever happened after it,
    // not earlier passes.
    record->calls.clear();
    controller->update();
    return record->calls;
  }
  // Calls with these beginnings, in order.
  Calls calls(const std::vector<std::string>& prefixes) const {
    Calls kept;
    // Walking the record on the outside keeps the order in which the calls were made; the order of
    // the prefixes has no effect.
    for (const std::string& call : record->calls)
      for (const std::string& prefix : prefixes)
        if (call.rfind(prefix, 0) == 0) {
          kept.push_back(call);
          // A call that fits two prefixes is still kept once.
          break;
        }
    return kept;
  }
};

// Sets an environment variable for the life of the object, putting back what was there.
class ScopedEnvironment {
 public:
  // A null value unsets the variable, which differs from setting it to an empty text. The name is
  // kept as a pointer, so it must outlive the object.
  ScopedEnvironment(const char* name, const char* value) : name_(name), had_(qEnvironmentVariableIsSet(name)) {
    if (had_) before_ = qgetenv(name);
    if (value)
      qputenv(name, value);
    else
      qunsetenv(name);
  }
  ~ScopedEnvironment() {
    if (had_)
      qputenv(name_, before_);
    else
      qunsetenv(name_);
  }

 private:
  const char* name_;
  // Kept apart from the value, since qgetenv gives an empty array both for an unset variable and
  // for an empty one.
  bool had_;
  QByteArray before_;
};

TEST(EditorCanvasController, MakingTheCanvasPreparesTheViewUpdatesItOnceAndSchedulesAFit) {
  Canvas canvas;
  // A reference to the live record, so the later update() changes what it shows.
  const Calls& calls = canvas.record->calls;
  // Stops the test here if the record is short, as the next line steps four calls in from its
  // beginning.
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(Calls(calls.begin(), calls.begin() + 4), (Calls{"autoScales on", "prepare", "liveText", "observe"}));
  EXPECT_EQ(canvas.record->count("setDocument"), 1);
  EXPECT_EQ(canvas.record->document, canvas.document->pdf());
  // The first fit is scheduled for later; a following pass with the same epoch applies it at once.
  EXPECT_EQ(calls.back(), "scheduleFit");
  EXPECT_EQ(canvas.record->count("observe"), 1);
  canvas.update();
  EXPECT_EQ(canvas.record->count("observe"), 0) << "the page changes are observed once";
}

TEST(EditorCanvasController, AnUpdateWithNothingChangedMakesOnlyTheStandingCalls) {
  Canvas canvas;
  // Its result is dropped: the pass compared below follows another one with exactly the same
  // state.
  canvas.update();
  // No swap, navigation, cancel or redisplay; the fit with an unchanged epoch is applied at once.
  EXPECT_EQ(canvas.update(), (Calls{"tool", "colors", "liveText", "readMatched", "matched on", "callbacks",
                                    "highlights 0", "fitToWindow on", "autoScales on", "applyFit"}));
  EXPECT_FALSE(canvas.controller->isApplying());
}

TEST(EditorCanvasController, MatchedRenderingFollowsTheEnvironmentThenTheSetting) {
  struct Case {
    const char* name;
    const char* environment;  // null: unset
    std::optional<bool> setting;
    // Written into the view before the pass. Calls are expected only where this differs from the
    // wanted value, and a cancel only when the matching is turned off.
    bool viewWas;
    bool expected;
    Calls calls;  // cancel, publish and redisplay, in order
  };
  // With the environment at " OFF " and the setting true, the result is off, so blanks and
  // capitals do not matter. That view was off already, so nothing is cancelled, published or
  // redisplayed.
  const std::vector<Case> cases = {
      {"setting turns it off", nullptr, false, true, false, {"cancel", "publish", "redisplay"}},
      {"setting turns it on", nullptr, true, false, true, {"publish", "redisplay"}},
      {"nothing set: on", nullptr, std::nullopt, true, true, {}},
      {"environment off wins over the setting", "off", true, true, false, {"cancel", "publish", "redisplay"}},
      {"environment off, already off", " OFF ", true, false, false, {}},
      {"environment on wins over the setting", "1", false, false, true, {"publish", "redisplay"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas;
    canvas.update();
    // Where the case has null, this removes a value inherited from the shell, which would
    // otherwise win over the setting. The old value returns at the end of each turn of the loop.
    ScopedEnvironment environment(raster::matchedRasterEnvironmentKey, c.environment);
    if (c.setting)
      core::Settings::shared().setValue(QString::fromLatin1(raster::acrobatMatchedRenderingKey), *c.setting);
    // Set after the first pass, because a pass writes the matching to the view itself and would
    // undo it.
    canvas.record->matched = c.viewWas;
    canvas.update();
    EXPECT_EQ(canvas.record->matched, c.expected);
    EXPECT_EQ(canvas.calls({"cancel", "publish", "redisplay"}), c.calls);
  }
}

TEST(EditorCanvasController, NavigationWaitsForAnUnlockAndForAPageThatIsThere) {
  if (!testsupport::haveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  Canvas canvas(apptest::encrypted(apptest::pagesPdf(3), "hasło", "owner"));
  document::PDFFileDocument& document = *canvas.document;
  ASSERT_TRUE(document.isLocked());
  canvas.update();
  const std::uint64_t before = canvas.controller->lastNavigation();
  // The index alone is no request to navigate; the raised generation is what the controller
  // compares with the last one it carried out.
  document.setCurrentPageIndex(2);
  document.setNavigationGeneration(document.navigationGeneration() + 1);
  EXPECT_TRUE(canvas.calls({"goToPage"}).empty()) << "locked";
  canvas.update();
  EXPECT_TRUE(canvas.calls({"goToPage"}).empty()) << "locked";
  // The request is not marked as done while the document is locked, so it can still be met later.
  EXPECT_EQ(canvas.controller->lastNavigation(), before);

  ASSERT_TRUE(document.unlock("hasło"));
  // The generation was not raised again: this pass meets the request made before the unlock.
  canvas.update();
  EXPECT_EQ(canvas.calls({"goToPage"}), Calls{"goToPage 2"});
  EXPECT_EQ(canvas.controller->lastNavigation(), document.navigationGeneration());
  canvas.update();
  EXPECT_TRUE(canvas.calls({"goToPage"}).empty()) << "once per request";
}

TEST(EditorCanvasController, AnIndexOutsideTheDocumentIsTriedAgainOnEveryUpdate) {
  Canvas canvas;
  document::PDFFileDocument& document = *canvas.document;
  canvas.update();
  // The document has pages 0 to 2, so 7 lies past the end and -1 before the beginning.
  for (const int index : {7, -1}) {
    document.setCurrentPageIndex(index);
    document.setNavigationGeneration(document.navigationGeneration() + 1);
    // The second pass shows that the first neither gave the request up nor marked it as done.
    for (int pass = 0; pass < 2; ++pass) {
      canvas.update();
      EXPECT_TRUE(canvas.calls({"goToPage"}).empty()) << index;
      EXPECT_NE(canvas.controller->lastNavigation(), document.navigationGeneration());
    }
  }
  // Only the index is corrected. The generation raised for -1 is still open, so the next pass goes
  // to page 1 without a new request.
  document.setCurrentPageIndex(1);
  canvas.update();
  EXPECT_EQ(canvas.calls({"goToPage"}), Calls{"goToPage 1"});
  EXPECT_EQ(canvas.controller->lastNavigation(), document.navigationGeneration());
}

TEST(EditorCanvasController, GenerationAndFormRevisionTogetherLayOutOnceThenTheRevisionRedisplaysAgain) {
  Canvas canvas;
  document::PDFFileDocument& document = *canvas.document;
  canvas.update();
  document.setGeneration(document.generation() + 1);
  document.setFormRevision(document.formRevision() + 1);
  canvas.update();
  // This pass answers the new generation with a layout and one redisplay, and leaves the form
  // revision for the next pass, which redisplays once more. The third pass finds nothing left.
  EXPECT_EQ(canvas.calls({"layout", "redisplay"}), (Calls{"layout", "redisplay"}));
  canvas.update();
  EXPECT_EQ(canvas.calls({"layout", "redisplay"}), Calls{"redisplay"});
  canvas.update();
  EXPECT_TRUE(canvas.calls({"layout", "redisplay"}).empty());
  // A form revision that changes on its own costs a redisplay but no new layout.
  document.setFormRevision(document.formRevision() + 1);
  canvas.update();
  EXPECT_EQ(canvas.calls({"layout", "redisplay"}), Calls{"redisplay"});
}

TEST(EditorCanvasController, ChangesWithinOneTurnGiveOneUpdate) {
  Canvas canvas;
  document::PDFFileDocument& document = *canvas.document;
  canvas.update();
  canvas.record->calls.clear();
  document.setGeneration(document.generation() + 1);
  document.setFormRevision(document.formRevision() + 1);
  core::Settings::shared().setValue(QStringLiteral("ravavidir.showMarkupControls"), true);
  canvas.state.inkWidth = 5;
  // The controller reads the state only when a pass asks for it, so the new ink width is followed
  // by a request for a pass. It joins the one the other changes lead to.
  canvas.controller->scheduleUpdate();
  EXPECT_TRUE(canvas.record->calls.empty()) << "not before the next turn";
  // Each pass makes the "tool" call once, so its count is the number of passes.
  QTRY_COMPARE(canvas.record->count("tool"), 1);
  // Gives a second, unwanted pass time to show itself before the count is taken again.
  QTest::qWait(50);
  EXPECT_EQ(canvas.record->count("tool"), 1);
  EXPECT_EQ(canvas.calls({"layout", "redisplay"}), (Calls{"layout", "redisplay"}));
  EXPECT_FALSE(canvas.controller->isUpdateScheduled());
}

TEST(EditorCanvasController, ZoomIsWrittenOnEveryUpdateAndCancelsWorkOnlyWhenItChanged) {
  // NaN is unequal even to itself, so the same NaN zoom given twice counts as a change: the work
  // is cancelled, but no "scale" call follows.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Step {
    app::PageZoom zoom;
    std::uint64_t epoch;
  };
  struct Case {
    const char* name;
    // Passes run first to give the controller a past; only the calls of the last step are
    // compared.
    std::vector<Step> before;
    Step step;
    Calls calls;
  };
  const Calls custom = {"fitToWindow off", "autoScales off"};
  const Calls fit = {"fitToWindow on", "autoScales on"};
  const Calls cancel = {"cancel", "clearMisses"};
  const auto join = [](Calls a, const Calls& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Going from 1.5 to 2 gives cancel, clearMisses, fitToWindow off, autoScales off and then the
  // scale. For a fit, a raised epoch or a zoom that was not a fit before gives scheduleFit, and an
  // unchanged epoch gives applyFit. A new epoch alone cancels nothing.
  const std::vector<Case> cases = {
      {"the same custom scale again", {{app::PageZoom::custom(1.5), 0}}, {app::PageZoom::custom(1.5), 0},
       join(custom, {"scale 1.500000"})},
      {"another custom scale", {{app::PageZoom::custom(1.5), 0}}, {app::PageZoom::custom(2), 0},
       join(join(cancel, custom), {"scale 2.000000"})},
      {"a scale that is not a number never reaches the view", {{app::PageZoom::custom(nan), 0}},
       {app::PageZoom::custom(nan), 0}, join(cancel, custom)},
      {"actual size again", {{app::PageZoom::actual(), 0}}, {app::PageZoom::actual(), 0},
       join(custom, {"scale 1.000000"})},
      {"Fit pressed while fit", {{app::PageZoom::fit(), 0}}, {app::PageZoom::fit(), 1}, join(fit, {"scheduleFit"})},
      {"fit with an unchanged epoch", {{app::PageZoom::fit(), 0}}, {app::PageZoom::fit(), 0}, join(fit, {"applyFit"})},
      {"fit after a custom scale", {{app::PageZoom::custom(1.5), 0}}, {app::PageZoom::fit(), 0},
       join(join(cancel, fit), {"scheduleFit"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas;
    for (const Step& step : c.before) {
      canvas.state.zoom = step.zoom;
      canvas.state.zoomEpoch = step.epoch;
      canvas.update();
    }
    canvas.state.zoom = c.step.zoom;
    canvas.state.zoomEpoch = c.step.epoch;
    canvas.update();
    EXPECT_EQ(canvas.calls({"cancel", "clearMisses", "fitToWindow", "autoScales", "scale", "scheduleFit", "applyFit"}),
              c.calls);
  }
}

TEST(EditorCanvasController, OnlyTheUsersPageChangesAreReportedTheLastOfABurst) {
  Canvas canvas;
  document::PDFFileDocument& document = *canvas.document;
  canvas.update();
  // The update's own navigation moves the view: nothing is cancelled or reported.
  document.setCurrentPageIndex(1);
  document.setNavigationGeneration(document.navigationGeneration() + 1);
  canvas.update();
  ASSERT_EQ(canvas.calls({"goToPage"}), Calls{"goToPage 1"});
  EXPECT_TRUE(canvas.calls({"cancel", "clearMisses"}).empty());
  EXPECT_FALSE(canvas.controller->isPageReportPending());

  // The user scrolls three times within 0.2 s: work is dropped each time, the document hears of the last.
  QSignalSpy pageChanges(&document, &document::PDFFileDocument::currentPageIndexChanged);
  canvas.record->calls.clear();
  // The document stands at page 1, so a report of the last index, 2, is a real change and gives
  // one signal. The 0 in between must never reach it.
  for (const int index : {2, 0, 2}) {
    // The notice carries no index, so the view's own index has to be set before it.
    canvas.record->currentIndex = index;
    canvas.record->pageChanged();
  }
  EXPECT_EQ(canvas.record->count("cancel"), 3);
  EXPECT_EQ(canvas.record->count("clearMisses"), 3);
  EXPECT_TRUE(canvas.controller->isPageReportPending());
  EXPECT_EQ(pageChanges.count(), 0) << "not before 0.2 s";
  QTRY_COMPARE(document.currentPageIndex(), 2);
  // Longer than the 0.2 s delay, so a second report would have arrived by the time the signals are
  // counted.
  QTest::qWait(300);
  EXPECT_EQ(pageChanges.count(), 1);

  // The view's own reports (mouse ups, page keys) go the same way.
  canvas.record->callbacks.onPageChange(0);
  QTRY_COMPARE(document.currentPageIndex(), 0);
}

TEST(EditorCanvasController, TheDocumentGoingElsewhereDropsAPendingPageReport) {
  Canvas canvas;
  document::PDFFileDocument& document = *canvas.document;
  canvas.update();
  // The user scrolls to page 2, and within 0.2 s picks page 1 from the thumbnails.
  canvas.record->currentIndex = 2;
  canvas.record->pageChanged();
  ASSERT_TRUE(canvas.controller->isPageReportPending());
  document.goToPage(1, true);
  // The pass that carries out the document's navigation also drops the waiting report, which would
  // otherwise take the document back to page 2.
  canvas.update();
  EXPECT_FALSE(canvas.controller->isPageReportPending());
  QTest::qWait(400);
  EXPECT_EQ(document.currentPageIndex(), 1) << "the scroll's report came back after the user's choice";
}

TEST(EditorCanvasController, APageReportPendingWhenTheCanvasGoesReportsNothing) {
  Canvas canvas;
  canvas.update();
  canvas.record->currentIndex = 2;
  canvas.record->pageChanged();
  ASSERT_TRUE(canvas.controller->isPageReportPending());
  // The controller goes while the report still waits; the document lives on and must keep page 0.
  canvas.controller.reset();
  QTest::qWait(400);
  EXPECT_EQ(canvas.document->currentPageIndex(), 0);
}

// Thumbnail stores that write down the pages they are told to draw again.
class RecordingThumbnails final : public document::PageImageCaches {
 public:
  // Shared with each store made here, so they write into one set, and a store that outlives this
  // object still has a set to write to.
  std::shared_ptr<std::set<int>> invalidated = std::make_shared<std::set<int>>();
  RecordingThumbnails() { document::registerPageImageCaches(this); }
  ~RecordingThumbnails() override { document::registerPageImageCaches(nullptr); }
  std::unique_ptr<document::ThumbnailStore> makeThumbnailStore() override {
    struct Store final : document::ThumbnailStore {
      std::shared_ptr<std::set<int>> invalidated;
      void link(std::weak_ptr<pdf::Document>, document::PageOverlays) override {}
      void invalidate(const std::set<int>& pages, bool) override { invalidated->insert(pages.begin(), pages.end()); }
      std::set<int> imagePages() const override { return {}; }
      // The three pages of the test document all count as visible, so redrawing the whole document
      // gives {0, 1, 2}.
      std::set<int> visibleIndices() const override { return {0, 1, 2}; }
    };
    auto store = std::make_unique<Store>();
    store->invalidated = invalidated;
    return store;
  }
  void purgeDocument(const std::shared_ptr<pdf::Document>&) override {}
  void forgetDocument(const std::shared_ptr<pdf::Document>&) override {}
  // The pages invalidated since the last call.
  std::set<int> take() { return std::exchange(*invalidated, {}); }
};

TEST(EditorCanvasController, ThePagesOfOtherDocumentsChangeTheWholeDocumentOrNothing) {
  // Declared before the canvas, so it is registered when the document is made and withdrawn after
  // the document has gone.
  RecordingThumbnails thumbnails;
  Canvas canvas;
  canvas.update();
  // Kept in a variable, as view() passes on just its address and length.
  const std::string otherBytes = apptest::pagesPdf(3);
  const auto other = pdf::Document::open(view(otherBytes));
  thumbnails.take();
  const app::EditorCanvasCallbacks& callbacks = canvas.record->callbacks;
  // Page 1 exists in both documents, so comparing indexes alone would wrongly redraw this
  // document's page 1.
  callbacks.onPageVisualChange(other->page(1));
  EXPECT_EQ(thumbnails.take(), std::set<int>{});
  callbacks.onPageVisualChange(canvas.document->pdf()->page(1));
  EXPECT_EQ(thumbnails.take(), std::set<int>{1});
  callbacks.onEdit(canvas.document->pdf()->page(2));
  EXPECT_EQ(thumbnails.take(), std::set<int>{2});
  EXPECT_TRUE(canvas.document->isEdited());
  // An edit on a page that is not this document's, or on null, cannot be pinned to one page, so
  // all of them are redrawn. A mere visual change of such a page is ignored.
  callbacks.onEdit(other->page(1));
  EXPECT_EQ(thumbnails.take(), (std::set<int>{0, 1, 2})) << "the whole document";
  callbacks.onEdit(nullptr);
  EXPECT_EQ(thumbnails.take(), (std::set<int>{0, 1, 2}));
  EXPECT_TRUE(callbacks.drawOpsForPage(*other->page(0)).empty());
}

TEST(EditorCanvasController, ClosuresOfADocumentThatIsGoneDoNothing) {
  Canvas canvas;
  canvas.update();
  bool asked = false;
  canvas.state.onAskForSignature = [&] { asked = true; };
  // The callbacks in the view date from the pass before, so another pass is needed to hand over
  // the new closure.
  canvas.update();
  // A copy, so the closures called below are the ones made while the document was alive.
  const app::EditorCanvasCallbacks callbacks = canvas.record->callbacks;
  callbacks.onAskForSignature();
  EXPECT_TRUE(asked);
  canvas.document->setCurrentPageIndex(2);
  // The index is read when the closure is called: it was set to 2 after the closure was made.
  EXPECT_EQ(callbacks.thumbnailPageIndex(), 2);
  // Holds the page itself, so it can still be passed to the closures once the document has gone.
  const std::shared_ptr<pdf::Page> page = canvas.document->pdf()->page(1);
  canvas.document.reset();
  EXPECT_TRUE(callbacks.drawOpsForPage(*page).empty());
  EXPECT_EQ(callbacks.thumbnailPageIndex(), 0);
  callbacks.onEdit(page);
  callbacks.onPageVisualChange(page);
  callbacks.onWidgetEditEnded();
  callbacks.onThumbnailNavigate(1);
  callbacks.onPageChange(1);
  EXPECT_TRUE(canvas.controller->isPageReportPending()) << "a pending report is still replaced";
  // Lets the waiting report fall due with no document to receive it.
  QTest::qWait(300);
  // An update without a document leaves the view's document and counters alone.
  canvas.update();
  EXPECT_TRUE(canvas.calls({"setDocument", "goToPage", "layout", "redisplay"}).empty());
}

}  // namespace
