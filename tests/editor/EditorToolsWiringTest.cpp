// The editor view hosts the editing tools: its mouse events reach them, their changes reach the view's
// callbacks and undo history, and copying and the wheel behave as the tools and the strip keys expect.

#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "EditorDocuments.h"
#include "EditorFixture.h"
#include "ToolTestView.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Page.h"
#include "platform/ui/SystemBeep.h"
#include "platform/ui/UndoManager.h"

namespace editor::testing {
namespace {

class EditorToolsWiringTest : public EditorTest {
 protected:
  void SetUp() override { ui::SystemBeep::setHandler([this] { ++beeps; }); }
  // The beep handler is program-wide and captures the fixture, so it must not outlive it.
  void TearDown() override { ui::SystemBeep::setHandler({}); }

  std::unique_ptr<EditorPDFView> shownView(const std::shared_ptr<pdf::Document>& document) {
    auto view = makeView(document, {700, 900});
    // Fitting is off so that the scale of 1, set last once the view is shown, stays in force for
    // the mouse positions.
    view->fitToWindow = false;
    view->setDisplayMode(ui::DisplayMode::continuous);
    view->show();
    (void)QTest::qWaitForWindowExposed(view.get());
    view->setScaleFactor(1);
    return view;
  }

  int beeps = 0;
};

TEST_F(EditorToolsWiringTest, ADrawnStrokeIsAddedReportedAndUndone) {
  const std::shared_ptr<pdf::Document> document = editortest::threePages();
  auto view = shownView(document);
  ui::UndoManager undo;
  view->setUndoManager(&undo);
  std::vector<int> editedPages;
  // An edit reported without a page is listed as -1, so it fails the comparison below instead of
  // crashing the test.
  view->onEdit = [&](std::shared_ptr<pdf::Page> page) { editedPages.push_back(page ? page->index() : -1); };
  view->setTool(EditorTool::draw);
  EXPECT_EQ(view->viewport()->cursor().shape(), Qt::CrossCursor);

  const std::size_t before = document->page(0)->annotations().all().size();
  editortest::Mouse mouse(*view);
  // The drag is given in page points and converted to view positions by the helper, so it does not
  // depend on where the page lies in the view.
  mouse.drag(mouse.at(*document->page(0), {100, 500}), mouse.at(*document->page(0), {200, 560}));

  const auto annotations = document->page(0)->annotations().all();
  ASSERT_EQ(annotations.size(), before + 1);
  EXPECT_EQ(annotations.back()->type(), "Ink");
  // The whole drag is one edit, reported once however many mouse events it takes.
  EXPECT_EQ(editedPages, std::vector<int>{0});
  ASSERT_TRUE(undo.canUndo());

  undo.undo();
  EXPECT_EQ(document->page(0)->annotations().all().size(), before);
  // Undoing reports the page a second time, so a listener hears of the removal as well as the
  // addition.
  EXPECT_EQ(editedPages, (std::vector<int>{0, 0}));
  // Undoing a stroke leaves nothing to redo.
  EXPECT_FALSE(undo.canRedo());
}

TEST_F(EditorToolsWiringTest, CopyingBeepsWhereTheDocumentForbidsIt) {
  const std::shared_ptr<pdf::Document> restricted = editortest::threePagesRestricted(true, false);
  if (!restricted) GTEST_SKIP() << "qpdf is missing";
  struct Case {
    std::shared_ptr<pdf::Document> document;
    int beeps;
  };
  for (const Case& c : {Case{nullptr, 1}, Case{restricted, 1}, Case{editortest::threePages(), 0}}) {
    // Each case counts from zero. The unrestricted document has nothing selected and still must
    // not beep, so the beep stands for a refusal, not for an empty copy.
    beeps = 0;
    auto view = makeView(c.document);
    view->copy();
    EXPECT_EQ(beeps, c.beeps) << (c.document ? "document" : "no document");
  }
}

TEST_F(EditorToolsWiringTest, APressOrTheWheelInTheEditorTakesTheStripsFocus) {
  auto view = shownView(editortest::threePages());
  const QPoint centre = view->viewport()->rect().center();

  // The flag is static and so shared by all editor views. It is set again before the wheel event,
  // so that each kind of input has to clear it by itself.
  EditorPDFView::thumbnailStripFocused = true;
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
  EXPECT_FALSE(EditorPDFView::thumbnailStripFocused);

  EditorPDFView::thumbnailStripFocused = true;
  // An angle delta of -120 is one notch of an ordinary wheel, turned towards the user.
  QWheelEvent wheel(centre, view->viewport()->mapToGlobal(centre), {}, {0, -120}, Qt::NoButton, {},
                    Qt::NoScrollPhase, false);
  // sendEvent delivers the event before it returns, so the results can be checked at once.
  QApplication::sendEvent(view->viewport(), &wheel);
  EXPECT_FALSE(EditorPDFView::thumbnailStripFocused);
  EXPECT_TRUE(view->suppressingMatchedRaster()) << "the wheel moves the view: no matched rasters for a while";
}

}  // namespace
}  // namespace editor::testing
