// Marking a page up in the window: the Tool menu picks the tool, what the tools add marks the document edited,
// and Edit > Undo takes it away again while the document stays edited. Also a picture of the window with one
// annotation of each kind, beside MuPDF's drawing of the saved file.

#include <gtest/gtest.h>

#include <QDir>
#include <QMenu>
#include <QTest>

#include "AppFixtures.h"
#include "document/PDFFileDocument.h"
#include "editor/StoredSignature.h"
#include "editor/ToolTestView.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/ui/UndoManager.h"

namespace {

struct MarkupWindow {
  apptest::Application application;
  testsupport::TempDir dir;
  app::DocumentWindow* window = nullptr;

  // Shows the window, waits for it to be exposed and activates it, in that order, before any mouse
  // position is worked out. If the file did not open, the pointer stays null for the test to
  // assert.
  MarkupWindow() {
    window = apptest::openWindow(application, apptest::writeFile(dir, "Zadanie – Übung.pdf", apptest::pagesPdf(2)));
    if (!window) return;
    window->show();
    (void)QTest::qWaitForWindowExposed(window);
    apptest::activate(window);
    // Mouse positions are computed from page coordinates. While the zoom is still changing, a
    // point could land elsewhere on the page by the time it is pressed.
    QTest::qWait(50);  // the fit settles
  }
  // Looks the page up anew at each call. The window must have opened and the document must have a
  // first page, since neither is checked here.
  pdf::Page& firstPage() const { return *window->document()->pdf()->page(0); }
  std::vector<std::string> annotationTypes() const {
    std::vector<std::string> types;
    for (const auto& annotation : firstPage().annotations().all()) types.push_back(annotation->type());
    return types;
  }
  // A missing menu item ends this helper but not the test, so a caller that depends on the tool
  // checks it afterwards.
  void pickTool(const QString& title) const {
    QAction* action = apptest::menuAction(window, title);
    ASSERT_NE(action, nullptr);
    action->trigger();
    QCoreApplication::processEvents();  // the canvas takes the window's tool on the next turn
  }
};

TEST(WindowMarkup, TheToolMenuPicksTheToolAndEditUndoTakesAHighlightAway) {
  MarkupWindow markup;
  ASSERT_NE(markup.window, nullptr);
  app::DocumentWindow& window = *markup.window;
  markup.pickTool("Highlight");
  EXPECT_EQ(window.tool(), editor::EditorTool::highlight);
  ASSERT_EQ(window.canvas()->tool(), editor::EditorTool::highlight);

  // Across "Page 1", set in Helvetica 48 at (72, 600).
  editortest::Mouse mouse(*window.canvas());
  // The text's baseline is at 600, so 615 runs through the letters. "Page 1" is about 152 points
  // wide at this size and ends near 224, so a drag from 70 to 230 starts before the text and ends
  // past it.
  mouse.drag(mouse.at(markup.firstPage(), {70, 615}), mouse.at(markup.firstPage(), {230, 615}));
  ASSERT_EQ(markup.annotationTypes(), std::vector<std::string>{"Highlight"});
  EXPECT_TRUE(window.document()->isEdited());
  EXPECT_TRUE(window.isWindowModified());
  EXPECT_EQ(window.undoManager().undoMenuItemTitle(), "Undo Highlight");

  // The menu item is found by its current title, which includes the name of the last change, so
  // this lookup works only after the highlight was made.
  QAction* undo = apptest::menuAction(&window, "Undo Highlight");
  ASSERT_NE(undo, nullptr);
  ASSERT_TRUE(undo->isEnabled());
  undo->trigger();
  EXPECT_TRUE(markup.annotationTypes().empty());
  EXPECT_TRUE(window.document()->isEdited()) << "an undone change still leaves the file changed";
  EXPECT_TRUE(window.isWindowModified());
}

TEST(WindowMarkup, OneAnnotationOfEachKindPictured) {
  MarkupWindow markup;
  ASSERT_NE(markup.window, nullptr);
  gfx::Path first, second;
  first.moveTo({0, 0});
  first.lineTo({50, 30});
  second.moveTo({50, 0});
  second.lineTo({100, 20});
  // The signature is stored before its tool is picked, so that the click near the end has
  // something to place. It has two strokes but becomes a single annotation.
  editor::saveSignaturePaths({first, second});

  app::DocumentWindow& window = *markup.window;
  editortest::Mouse mouse(*window.canvas());
  const pdf::Page& page = markup.firstPage();
  const auto markLine = [&](const char* tool, double y) {
    markup.pickTool(tool);
    // Presses close together in time and place can count as a double click, and the three marks
    // start at the same point, so a pause comes before each drag.
    mouse.wait(1000);
    mouse.drag(mouse.at(page, {70, y}), mouse.at(page, {230, y}));
  };
  markLine("Highlight", 615);
  markLine("Underline", 615);
  markLine("Strike", 615);
  markup.pickTool("Draw");
  mouse.drag(mouse.at(page, {100, 450}), mouse.at(page, {300, 520}), 8);
  markup.pickTool("Text");
  mouse.wait(1000);
  mouse.click(mouse.at(page, {100, 350}));
  markup.pickTool("Note");
  mouse.wait(1000);
  mouse.click(mouse.at(page, {400, 700}));
  markup.pickTool("Signature");
  mouse.wait(1000);
  mouse.click(mouse.at(page, {350, 200}));

  std::vector<std::string> types = markup.annotationTypes();
  // Sorted, so that the check depends on what was added and not on the page's order. Seven are
  // expected: three text marks, a FreeText, a Text for the note, and two Inks, one from Draw and
  // one from the signature.
  std::sort(types.begin(), types.end());
  EXPECT_EQ(types, (std::vector<std::string>{"FreeText", "Highlight", "Ink", "Ink", "StrikeOut", "Text", "Underline"}));

  QTest::qWait(300);
  const QString folder = QString(RAVAVIDIR_TEST_TMP) + "/window-pictures";
  QDir().mkpath(folder);
  EXPECT_TRUE(window.grab().save(folder + "/markup-window.png"));
  // An incremental write keeps the original bytes and appends the changes, so the other program
  // reads the annotations as a saved file would hold them.
  const core::Bytes saved = window.document()->pdf()->writeIncremental();
  const std::string savedPath = (folder + "/markup-saved.pdf").toStdString();
  testsupport::writeBytes(savedPath, saved);
  // The comparison picture is optional: without the tool the test still passes. At 72 dots per
  // inch one pixel is one point of the page.
  if (testsupport::haveTool("mutool")) {
    EXPECT_EQ(testsupport::run({"mutool", "draw", "-q", "-r", "72", "-o",
                                (folder + "/markup-saved-mutool.png").toStdString(), savedPath, "1"})
                  .exitCode,
              0);
  }
}

}  // namespace
