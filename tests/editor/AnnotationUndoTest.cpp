// Adding, erasing and marking through the tools, and undoing them, with and without the permission to
// comment and with and without an undo manager.

#include <functional>

#include "SavedFile.h"
#include "ToolFixture.h"
#include "editor/AnnotationBuilders.h"
#include "platform/pdf/OverlayAnnotation.h"
#include "platform/pdf/Page.h"

namespace editortest {
namespace {

using editor::EditorTool;

struct Addition {
  EditorTool tool;
  const char* actionName;
  std::function<void()> act;  // on the first page
};

class AnnotationUndoTest : public ToolFixture {
 protected:
  void markFirstLine() {
    mouse.drag(at(0, {kLineX - 2, lineBaseline(0) + 4}), at(0, {kLineX + 60, lineBaseline(0) + 4}));
  }
  std::vector<Addition> additions() {
    auto click = [this](gfx::Point p) { return [this, p] { mouse.click(at(0, p)); }; };
    auto markLine = [this] { markFirstLine(); };
    return {
        {EditorTool::highlight, "Highlight", markLine},
        {EditorTool::underline, "Underline", markLine},
        {EditorTool::strike, "Strike", markLine},
        {EditorTool::draw, "Draw", [this] { mouse.drag(at(0, {200, 300}), at(0, {260, 330})); }},
        {EditorTool::text, "Add Text", click({200, 400})},
        {EditorTool::note, "Add Note", click({300, 500})},
        {EditorTool::signature, "Sign", click({150, 200})},
    };
  }
  // A note put on the page directly, with a text to know it by.
  std::shared_ptr<pdf::Annotation> putNote(int pageIndex, gfx::Point topLeft, const char* contents) {
    auto note = editor::makeAnnotation(editor::noteDraft(topLeft, editor::markupYellow));
    note->setContents(contents);
    page(pageIndex)->annotations().add(note);
    return note;
  }
};

TEST_F(AnnotationUndoTest, UndoOfAnAdditionTakesItOffReportsTheEditAndOffersNoRedo) {
  storeSignature();
  for (const Addition& addition : additions()) {
    SCOPED_TRACE(addition.actionName);
    show(threePages());
    undo.removeAllActions();
    view.editedPages.clear();
    view.setTool(addition.tool);
    addition.act();
    ASSERT_EQ(annotationCount(0), 1u);
    EXPECT_EQ(view.editedPages, std::vector<int>{0});
    EXPECT_EQ(undo.undoActionName(), addition.actionName);

    undo.undo();
    EXPECT_EQ(annotationCount(0), 0u);
    EXPECT_EQ(view.editedPages, (std::vector<int>{0, 0}));
    EXPECT_FALSE(undo.canRedo());
    EXPECT_FALSE(undo.canUndo());
    EXPECT_EQ(beeps, 0);
  }
}

TEST_F(AnnotationUndoTest, WithoutAnUndoManagerEveryChangeIsStillReported) {
  view.undo = nullptr;
  show(threePages());
  view.setTool(EditorTool::note);
  mouse.click(at(0, {300, 500}));
  view.setTool(EditorTool::highlight);
  markFirstLine();
  view.setTool(EditorTool::eraser);
  mouse.click(at(0, {310, 490}));
  EXPECT_EQ(view.editedPages, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(annotationCount(0), 1u);
}

TEST_F(AnnotationUndoTest, WithoutCommentingPermissionAddingBeepsOnceAndChangesNothing) {
  storeSignature();
  for (const Addition& addition : additions()) {
    SCOPED_TRACE(addition.actionName);
    auto restricted = threePagesRestricted(/*commenting=*/false, /*copying=*/true);
    if (!restricted) GTEST_SKIP() << "qpdf missing";
    ASSERT_FALSE(restricted->permissions().allowsCommenting);
    show(restricted);
    beeps = 0;
    view.editedPages.clear();
    view.setTool(addition.tool);
    addition.act();
    EXPECT_EQ(annotationCount(0), 0u);
    EXPECT_TRUE(view.editedPages.empty());
    EXPECT_FALSE(undo.canUndo());
    const bool markup = addition.tool == EditorTool::highlight || addition.tool == EditorTool::underline ||
                        addition.tool == EditorTool::strike;
    // Markup does nothing at all and keeps the selection; the other tools beep.
    EXPECT_EQ(beeps, markup ? 0 : 1);
    EXPECT_EQ(view.currentSelection().isEmpty(), !markup);
  }
}

TEST_F(AnnotationUndoTest, TheEraserTakesTheTopmostAnnotationButNoWidgetAndUndoPutsTheSameOneBackOnTop) {
  show(threePages());
  putNote(0, {300, 500}, "lower");
  auto upper = putNote(0, {305, 495}, "upper");
  auto widget = pdf::Annotation::create("Widget", gfx::Rect{290, 460, 60, 60});
  widget->setValue("FT", pdf::ObjectValue{pdf::PdfName{"Tx"}});
  widget->setValue("T", pdf::ObjectValue{std::string("field")});
  page(0)->annotations().add(widget);
  putNote(0, {400, 500}, "elsewhere");

  view.setTool(EditorTool::eraser);
  mouse.click(at(0, {310, 485}));
  auto all = page(0)->annotations().all();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_TRUE(std::find(all.begin(), all.end(), widget) != all.end());
  EXPECT_TRUE(std::find(all.begin(), all.end(), upper) == all.end());
  EXPECT_EQ(view.editedPages, std::vector<int>{0});
  EXPECT_EQ(undo.undoActionName(), "Delete Annotation");

  // Gone from the saved file too.
  if (testsupport::haveTool("qpdf")) {
    const SavedFile saved(dir, "erased.pdf", document->writeIncremental());
    EXPECT_TRUE(saved.checks());
    std::vector<QString> contents;
    for (const QJsonObject& a : saved.annotations(0)) contents.push_back(a.value("/Contents").toString());
    EXPECT_EQ(contents, (std::vector<QString>{"u:lower", "", "u:elsewhere"}));
  }

  undo.undo();
  all = page(0)->annotations().all();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all.back(), upper) << "the same object, on top";
  EXPECT_EQ(upper->page(), page(0));
  EXPECT_EQ(view.editedPages, (std::vector<int>{0, 0}));
  EXPECT_FALSE(undo.canRedo());

  // A click on no annotation erases nothing and reports nothing.
  mouse.click(at(0, {100, 100}));
  EXPECT_EQ(page(0)->annotations().all().size(), 4u);
  EXPECT_EQ(view.editedPages.size(), 2u);
}

TEST_F(AnnotationUndoTest, TheEraserNeedsNoPermissionAndNeverBeeps) {
  auto restricted = threePagesRestricted(/*commenting=*/false, /*copying=*/false);
  if (!restricted) GTEST_SKIP() << "qpdf missing";
  show(restricted);
  putNote(2, {300, 500}, "note");
  view.setTool(EditorTool::eraser);
  mouse.click(at(2, {305, 490}));
  EXPECT_EQ(annotationCount(2), 0u);
  EXPECT_EQ(beeps, 0);
  EXPECT_EQ(view.editedPages, std::vector<int>{2});
}

TEST_F(AnnotationUndoTest, AnOverlaySurvivesErasingTheNoteBelowIt) {
  show(threePages());
  putNote(0, {300, 500}, "note");
  auto overlay = std::make_shared<pdf::OverlayAnnotation>("text layer", gfx::Rect{250, 450, 100, 100},
                                                          [](fz_device*, const gfx::Affine&) {});
  page(0)->annotations().addOverlay(overlay);

  view.setTool(EditorTool::eraser);
  mouse.click(at(0, {305, 490}));
  EXPECT_EQ(annotationCount(0), 0u);
  ASSERT_EQ(page(0)->annotations().overlays().size(), 1u);
  EXPECT_EQ(page(0)->annotations().overlays()[0], overlay);

  // Over the overlay alone there is nothing to erase.
  view.editedPages.clear();
  mouse.click(at(0, {340, 540}));
  EXPECT_EQ(page(0)->annotations().overlays().size(), 1u);
  EXPECT_TRUE(view.editedPages.empty());
}

TEST_F(AnnotationUndoTest, MarkupOverThreePagesIsOneUndoStep) {
  show(threePages());
  view.setTool(EditorTool::highlight);
  mouse.drag(at(0, {kLineX - 2, lineBaseline(0) + 4}), at(2, {kLineX + 100, lineBaseline(2) + 4}), 12);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(annotationCount(i), 1u) << "page " << i;
    EXPECT_EQ(page(i)->annotations().all()[0]->type(), "Highlight");
  }
  EXPECT_TRUE(view.currentSelection().isEmpty());
  EXPECT_EQ(view.editedPages, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(undo.undoActionName(), "Highlight");

  undo.undo();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(annotationCount(i), 0u) << "page " << i;
  EXPECT_FALSE(undo.canUndo());
  EXPECT_FALSE(undo.canRedo());
  EXPECT_EQ(view.editedPages.size(), 6u);
}

TEST_F(AnnotationUndoTest, MarkupWithoutSelectedTextAddsNothing) {
  show(threePages());
  view.setTool(EditorTool::underline);
  mouse.drag(at(0, {300, 200}), at(0, {400, 150}));
  EXPECT_EQ(annotationCount(0), 0u);
  EXPECT_FALSE(undo.canUndo());
  EXPECT_EQ(beeps, 0);
}

TEST_F(AnnotationUndoTest, AnAdditionThePageRefusesIsNeitherRegisteredNorReported) {
  show(threePages());
  auto note = putNote(0, {300, 500}, "already here");
  EXPECT_FALSE(view.tools.editing().addAnnotation(note, page(1), "Add Note"));
  EXPECT_EQ(note->page(), page(0));
  EXPECT_EQ(annotationCount(1), 0u);
  EXPECT_FALSE(undo.canUndo());
  EXPECT_TRUE(view.editedPages.empty());
}

TEST_F(AnnotationUndoTest, UndoingAnEraseOfADeletedPageLeavesItOff) {
  show(threePages());
  putNote(2, {300, 500}, "note");
  view.setTool(EditorTool::eraser);
  mouse.click(at(2, {305, 490}));
  auto erasedFrom = page(2);
  document->removePage(2);
  view.layoutDocumentView();
  undo.undo();  // must not throw
  EXPECT_EQ(erasedFrom->annotations().all().size(), 0u);
}

}  // namespace
}  // namespace editortest
