// Inline editing with the select tool: which clicks open an editor, where a field's editor sits, what Return,
// Tab, Escape, the page keys and focus changes do, and the undo of a text box's text.

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

#include "EditorFixture.h"
#include "InlineEditingFixture.h"
#include "SavedFile.h"
#include "ToolTestView.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/OverlayAnnotation.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/Widget.h"
#include "platform/text/FontService.h"
#include "platform/ui/FontPanel.h"
#include "platform/ui/SystemBeep.h"
#include "platform/ui/UndoManager.h"
#include "support/PdfFromObjects.h"
#include "support/TestSupport.h"

namespace editor::testing {
namespace {


// Each editor closes before the next field is clicked. The expected sizes are whole frames in view
// pixels: the wide field's 202 x 32 includes a pixel added on each side, the small one's 40 x 22
// is the minimum. Only the left and bottom edges are compared with the field, so the growth to the
// minimum has to go right and up.
TEST_F(InlineEditingTest, AFieldsEditorGrowsToAMinimumFromItsBottomLeftCorner) {
  struct Case {
    gfx::Rect field;
    QSizeF size;
  };
  for (const Case& c : {Case{kSmallField, {40, 22}}, Case{kWideField, {202, 32}}}) {
    click(c.field);
    ASSERT_TRUE(fieldEditor()) << c.field.width;
    const QRectF shown = view->pageToView(c.field, *page);
    const QRect frame = fieldEditor()->geometry();
    EXPECT_EQ(QSizeF(frame.size()), c.size) << c.field.width;
    EXPECT_NEAR(frame.left(), shown.left() - 1, 1) << c.field.width;
    // View y runs downwards, so the field's bottom is its largest y. The sum of top and height is
    // used because QRect::bottom() gives the last row inside the rectangle, one less than the
    // edge.
    EXPECT_NEAR(frame.top() + frame.height(), shown.bottom() + 1, 1) << c.field.width;
    key(fieldEditor(), Qt::Key_Escape);
  }
}

// A click on each kind of field is judged by the type of editor it leaves. The text field is
// covered by a value overlay, so its row also shows that the click passes through to the field
// below.
TEST_F(InlineEditingTest, OnlyTextFieldsAndTextBoxesOpenAnEditor) {
  struct Case {
    const char* what;
    gfx::Rect on;
    bool field;
  };
  const Case cases[] = {{"check box", kCheckBox, false}, {"choice", kChoice, false},
                        {"signature", kSignature, false}, {"text field under its overlay", kSmallField, true}};
  for (const Case& c : cases) {
    click(c.on);
    EXPECT_EQ(fieldEditor() != nullptr, c.field) << c.what;
    EXPECT_EQ(boxEditor(), nullptr) << c.what;
    // Closes whichever editor is open, so that the next row starts with none and its result is its
    // own.
    if (view->inlineEditor()) key(view->inlineEditor(), Qt::Key_Escape);
  }
  // The page itself fills a check box: the click ticked it, with no editor.
  EXPECT_EQ(fieldValue(kCheckBox), "Yes");
  EXPECT_EQ(fieldValue(kChoice), "One");
}

// One field goes through the four ending keys in turn, with value and overlay set anew each time.
// The three commits must store the typed text and leave the overlay off; Escape must keep the old
// value and bring the overlay back.
TEST_F(InlineEditingTest, AFieldCommitsOnReturnAndTabAndCancelsOnEscape) {
  struct Case {
    Qt::Key key;
    std::string value;
    bool overlayBack;
  };
  const Case cases[] = {{Qt::Key_Return, "Zażółć gęślą", false},
                        {Qt::Key_Tab, "Ελληνικά", false},
                        {Qt::Key_Enter, "Příliš žluťoučký", false},
                        {Qt::Key_Escape, "Ada", true}};
  for (const Case& c : cases) {
    // A commit leaves the overlay off the page and Escape puts it back, so the state here depends
    // on the row before. Taking it off first and then adding it gives one overlay in either case.
    page->annotations().removeOverlay(*overlay);
    page->annotations().addOverlay(overlay);
    dynamic_cast<pdf::Widget&>(*annotationAt(kSmallField)).setStringValue("Ada");
    click(kSmallField);
    ASSERT_TRUE(fieldEditor()) << c.key;
    EXPECT_EQ(fieldEditor()->text(), "Ada");
    EXPECT_FALSE(overlayShown()) << "the editor shows the value";
    fieldEditor()->selectAll();
    // The Escape row expects the old value "Ada", so something else has to be typed there; typing
    // "Ada" would pass even if Escape committed.
    type(fieldEditor(), QString::fromStdString(c.value == "Ada" ? "typed, then dropped" : c.value));
    key(fieldEditor(), c.key);
    EXPECT_EQ(view->inlineEditor(), nullptr) << c.key;
    EXPECT_EQ(fieldValue(kSmallField), c.value) << c.key;
    EXPECT_EQ(overlayShown(), c.overlayBack) << c.key;
    EXPECT_TRUE(view->selectedFreeText.expired()) << c.key;
  }
  // Return, Tab and Enter each report one ended edit and Escape none, which makes 3 over the four
  // rows.
  EXPECT_EQ(editsEnded, 3);
  EXPECT_FALSE(undo.canUndo()) << "field values are the form's to undo";
}

// Both kinds of value overlay come off a field while it is edited: the program's own and those an earlier save
// left in the file. Escape puts back exactly those; a commit leaves them off for the form's rewrite.
TEST_F(InlineEditingTest, OpeningAFieldTakesOffTheOverlaysOverItAndEscapePutsThemBack) {
  // The drawing callback is empty because the test follows this overlay by its pointer in the
  // page's list, not by what it paints.
  const auto ownOverTown = std::make_shared<pdf::OverlayAnnotation>("ravavidir.visible.Town@50x230", kWideField,
                                                                     [](fz_device*, const gfx::Affine&) {});
  struct Case {
    Qt::Key key;
    bool back;
  };
  // The order matters: Escape comes first because it leaves the file's overlay in place for the
  // second pass. Return takes that overlay off and nothing in the loop puts it back, so a pass
  // after it would fail its first assertion.
  for (const Case& c : {Case{Qt::Key_Escape, true}, Case{Qt::Key_Return, false}}) {
    page->annotations().addOverlay(ownOverTown);
    // Looks the list up again at each call, so one lambda serves before, during and after the
    // edit.
    const auto ownShown = [&] {
      const auto& overlays = page->annotations().overlays();
      return std::find(overlays.begin(), overlays.end(), ownOverTown) != overlays.end();
    };
    ASSERT_TRUE(fileAnnotationNamed(kFileOverlayOverTown)) << c.key;
    click(kWideField);  // on the file's overlay: the field below opens
    ASSERT_TRUE(fieldEditor()) << c.key;
    EXPECT_FALSE(ownShown()) << c.key;
    EXPECT_FALSE(fileAnnotationNamed(kFileOverlayOverTown)) << c.key;
    EXPECT_TRUE(overlayShown()) << "the other field's overlay does not meet this one";
    EXPECT_TRUE(fileAnnotationNamed(kFileOverlayOverCheckBox)) << "nor does the check box's";
    EXPECT_TRUE(fileAnnotationNamed("Town note")) << "a note is no value overlay";
    key(fieldEditor(), c.key);
    EXPECT_EQ(view->inlineEditor(), nullptr) << c.key;
    EXPECT_EQ(ownShown(), c.back) << c.key;
    EXPECT_EQ(fileAnnotationNamed(kFileOverlayOverTown), c.back) << c.key;
    EXPECT_TRUE(fileAnnotationNamed(kFileOverlayOverCheckBox)) << c.key;
    if (c.back) {
      // Back as it was, and taken off again by the next edit.
      for (const auto& annotation : page->annotations().all()) {
        if (annotation->name() != kFileOverlayOverTown) continue;
        EXPECT_EQ(annotation->contents(), "Kraków");
      }
      // A second edit shows that the restored overlay is still recognised by its name and can be
      // taken off and put back once more.
      click(kWideField);
      EXPECT_FALSE(fileAnnotationNamed(kFileOverlayOverTown));
      key(fieldEditor(), Qt::Key_Escape);
      EXPECT_TRUE(fileAnnotationNamed(kFileOverlayOverTown));
    }
    // After Escape the overlay is still on the page, and the next pass adds it again at its start.
    page->annotations().removeOverlay(*ownOverTown);
  }
}

// Covers both ways into a box's editor: a click that only selects, followed by Return in the view,
// and a double click on a box that is not selected. The identity of the selected annotation is
// compared, not its text.
TEST_F(InlineEditingTest, ABoxIsSelectedByAClickAndOpenedByADoubleClickOrReturn) {
  const std::shared_ptr<pdf::Annotation> box = annotationAt(kBox);
  click(kBox);
  EXPECT_EQ(view->inlineEditor(), nullptr);
  EXPECT_EQ(view->selectedFreeText.lock(), box);

  view->setFocus();
  key(view, Qt::Key_Return);
  ASSERT_TRUE(boxEditor());
  EXPECT_EQ(boxEditor()->toPlainText(), "Old text");
  key(boxEditor(), Qt::Key_Escape);
  EXPECT_EQ(view->inlineEditor(), nullptr);
  EXPECT_EQ(view->selectedFreeText.lock(), box) << "Escape keeps the box selected";
  EXPECT_EQ(boxText(), "Old text");

  // The click opens the field's own editor, which has to be closed before the box can be tried
  // again from an unselected state.
  click(kSmallField);  // another annotation: the box is no longer selected
  key(fieldEditor(), Qt::Key_Escape);
  EXPECT_TRUE(view->selectedFreeText.expired());
  doubleClick(kBox);
  ASSERT_TRUE(boxEditor());
  EXPECT_EQ(view->selectedFreeText.lock(), box);
}

// Follows one text change through commit, undo, redo and undo, then checks that a commit without a
// change leaves the undo stack empty.
TEST_F(InlineEditingTest, ReturnCommitsABoxWithoutALineBreakAndUndoAlternates) {
  doubleClick(kBox);
  ASSERT_TRUE(boxEditor());
  // The double click has selected just one word, so typing without this would leave the rest of
  // "Old text" in place.
  boxEditor()->selectAll();
  type(boxEditor(), QStringLiteral("Καλημέρα, świecie"));
  key(boxEditor(), Qt::Key_Return);
  EXPECT_EQ(view->inlineEditor(), nullptr);
  EXPECT_EQ(boxText(), "Καλημέρα, świecie");
  EXPECT_TRUE(view->selectedFreeText.expired()) << "a commit clears the selection";
  ASSERT_TRUE(undo.canUndo());
  EXPECT_EQ(undo.undoActionName(), "Edit Text");

  undo.undo();
  EXPECT_EQ(boxText(), "Old text");
  ASSERT_TRUE(undo.canRedo());
  undo.redo();
  EXPECT_EQ(boxText(), "Καλημέρα, świecie");
  // The second undo works only if the redo registered its own way back, so a single undo and redo
  // would not be enough here.
  undo.undo();
  EXPECT_EQ(boxText(), "Old text");

  // Unchanged text registers nothing.
  undo.removeAllActions();
  doubleClick(kBox);
  key(boxEditor(), Qt::Key_Tab);
  EXPECT_EQ(boxText(), "Old text");
  EXPECT_FALSE(undo.canUndo());
}

// Both halves share one beep counter. PageUp on page 0 commits, beeps and stays; PageDown from the
// box commits and turns to page 1 without a beep, so the count is still 1 at the end.
TEST_F(InlineEditingTest, PageKeysInTheEditorCommitAndTurnAndTheEndsBeep) {
  click(kWideField);
  type(fieldEditor(), QStringLiteral("Brno"));
  key(fieldEditor(), Qt::Key_PageUp);
  EXPECT_EQ(beeps, 1) << "no page before the first";
  EXPECT_EQ(view->currentPageIndex(), 0);
  EXPECT_EQ(view->inlineEditor(), nullptr);
  EXPECT_EQ(fieldValue(kWideField), "Brno") << "the edit was committed first";

  doubleClick(kBox);
  EXPECT_EQ(boxEditor()->textCursor().selectedText(), "text") << "a double click selects the word it is on";
  // Drops the selected word and puts the caret last. Otherwise " more" would replace "text"
  // instead of following it.
  boxEditor()->moveCursor(QTextCursor::End);
  type(boxEditor(), QStringLiteral(" more"));
  key(boxEditor(), Qt::Key_PageDown);
  EXPECT_EQ(view->currentPageIndex(), 1);
  EXPECT_EQ(boxText(), "Old text more");
  EXPECT_EQ(beeps, 1);
}

TEST_F(InlineEditingTest, FocusLeavingForAnotherWidgetCommitsButNotForAnotherWindow) {
  click(kWideField);
  ASSERT_TRUE(fieldEditor());
  type(fieldEditor(), QStringLiteral("Łódź"));
  {
    // The events are sent straight to the editor with the reason Qt gives when a window or a popup
    // takes the focus. No widget really gains it, so only the handling of the reason is tested.
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(fieldEditor(), &away);
    QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(fieldEditor(), &popup);
  }
  ASSERT_TRUE(fieldEditor()) << "another window or a menu took the focus";
  // The typed "Łódź" is still only in the editor: an open edit has not touched the field's value.
  EXPECT_EQ(fieldValue(kWideField), "");

  // This time the focus really moves to another widget in the window, which has to commit.
  other->setFocus(Qt::MouseFocusReason);
  // Objects released with deleteLater() wait for an event loop that the test does not run, so
  // their deletion is delivered by hand before the editor is looked for.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(view->inlineEditor(), nullptr);
  EXPECT_EQ(fieldValue(kWideField), "Łódź");
}

// Keeps three results apart: nullopt for a box without /DA, the text itself, and a marker for an
// entry of another type. The marker makes a wrong type fail the comparison instead of passing as a
// missing entry.
std::optional<std::string> appearanceOf(const pdf::Annotation& box) {
  const std::optional<pdf::ObjectValue> value = box.value("DA");
  if (!value) return std::nullopt;
  const auto* text = std::get_if<std::string>(&value->value);
  return text ? std::optional<std::string>(*text) : std::optional<std::string>("<not a string>");
}

// Each row sets /DA, applies a font and steps through undo, redo and undo. The colour operators
// after Tf are kept, and "0 g" is written where there are none. The first row has doubled spaces,
// so an undo that rebuilt the string from its parts instead of keeping the old one would fail.
TEST_F(InlineEditingTest, AFontChangeWritesTheAppearanceAndUndoRestoresItExactly) {
  const std::shared_ptr<pdf::Annotation> box = annotationAt(kBox);
  struct Case {
    const char* what;
    std::optional<std::string> old;
    std::string written;
  };
  const Case cases[] = {
      {"a blue box", "/Helv  12 Tf   0 0 1 rg", "/NimbusSans-Bold 14 Tf 0 0 1 rg"},
      {"no colour after Tf", "/Helv 12 Tf", "/NimbusSans-Bold 14 Tf 0 g"},
      {"no /DA and no font", std::nullopt, "/NimbusSans-Bold 14 Tf 0 g"},
  };
  for (const Case& c : cases) {
    // An empty optional takes the entry off the box, and undo must later bring back that absence,
    // not an empty string.
    box->setValue("DA", c.old ? std::optional<pdf::ObjectValue>(pdf::ObjectValue{*c.old}) : std::nullopt);
    undo.removeAllActions();
    view->applyEditorFont(box, "NimbusSans-Bold", 14);
    EXPECT_EQ(appearanceOf(*box), c.written) << c.what;
    ASSERT_TRUE(undo.canUndo()) << c.what;
    EXPECT_EQ(undo.undoActionName(), "Font");
    undo.undo();
    EXPECT_EQ(appearanceOf(*box), c.old) << c.what << ": undone byte for byte";
    ASSERT_TRUE(undo.canRedo()) << c.what;
    undo.redo();
    EXPECT_EQ(appearanceOf(*box), c.written) << c.what << ": redone";
    undo.undo();
    EXPECT_EQ(appearanceOf(*box), c.old) << c.what << ": undone again";
  }
  // The same face within 0.01 point changes nothing.
  view->applyEditorFont(box, "NimbusSans-Bold", 14);
  // The call above only sets 14 points as the starting state, so its undo step is cleared. The
  // next call differs by 0.005, which is under the limit and must register nothing.
  undo.removeAllActions();
  view->applyEditorFont(box, "NimbusSans-Bold", 14.005);
  EXPECT_FALSE(undo.canUndo());
}

// The panel is one shared object that acts on its current target. The target is set while a box is
// edited and cleared when the edit ends, so the same signal is ignored at first and changes /DA
// later.
TEST_F(InlineEditingTest, TheFontPanelReachesTheEditedBoxWithoutEndingTheEdit) {
  const std::shared_ptr<pdf::Annotation> box = annotationAt(kBox);
  ui::FontPanel& panel = ui::FontPanel::shared();
  ui::FontPanel::Choice choice{"NimbusSans-Bold", 14};
  emit panel.fontChosen(choice);  // nothing is edited: nobody listens
  EXPECT_EQ(appearanceOf(*box), "/Helv 12 Tf 0 0 1 rg");

  doubleClick(kBox);
  ASSERT_TRUE(boxEditor());
  EXPECT_EQ(panel.target(), view);
  panel.show();
  QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);  // the panel's window takes the focus
  QApplication::sendEvent(boxEditor(), &away);
  emit panel.fontChosen(choice);
  ASSERT_TRUE(boxEditor()) << "choosing a font keeps the edit open";
  EXPECT_EQ(appearanceOf(*box), "/NimbusSans-Bold 14 Tf 0 0 1 rg");
  EXPECT_EQ(undo.undoActionName(), "Font");
  key(boxEditor(), Qt::Key_Escape);
  EXPECT_EQ(panel.target(), nullptr);
  // The shared panel outlives this test, so it is hidden again for the tests that follow.
  panel.dialog()->hide();
}

TEST_F(InlineEditingTest, TheFontPanelTurnsFamilyAndStyleIntoAPostScriptName) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setStyleName(QStringLiteral("Bold"));
  font.setPointSizeF(13.5);
  const auto choice = ui::FontPanel::choiceFor(font);
  if (!choice) GTEST_SKIP() << "DejaVu Sans Bold is not installed";
  EXPECT_EQ(choice->postScriptName, "DejaVuSans-Bold");
  EXPECT_EQ(choice->pointSize, 13.5);
  EXPECT_TRUE(text::FontService::fontNamed(choice->postScriptName, 12)) << "the name resolves";

  // Qt would draw a substitute for an unknown family. No choice may come back here, since a
  // substitute's name would end up in the document.
  QFont unknown(QStringLiteral("No Such Family"));
  unknown.setStyleName(QStringLiteral("Bold"));
  EXPECT_FALSE(ui::FontPanel::choiceFor(unknown));
}

// The open editors drawn over the page at zoom 1 and 2, saved for a look (test-tmp/inline-*.png): each
// editor lies over its annotation.
TEST_F(InlineEditingTest, EditorsLieOverTheirAnnotationsAtEachZoom) {
  struct Case {
    const char* name;
    double zoom;
    gfx::Rect on;
    bool box;
  };
  const Case cases[] = {{"box-zoom1", 1, kBox, true},
                        {"box-zoom2", 2, kBox, true},
                        {"field-zoom1", 1, kWideField, false},
                        {"field-zoom2", 2, kWideField, false}};
  for (const Case& c : cases) {
    // Zoom, page and pending events are settled first, because the click position and the expected
    // rectangle both come from the view's current layout.
    view->setScaleFactor(c.zoom);
    view->goToPage(0);
    QCoreApplication::processEvents();
    if (c.box)
      doubleClick(c.on);
    else
      click(c.on);
    ASSERT_TRUE(view->inlineEditor()) << c.name;
    QCoreApplication::processEvents();
    const QRectF shown = view->pageToView(c.on, *page);
    const QRect frame = view->inlineEditor()->geometry();
    EXPECT_TRUE(frame.adjusted(-1, -1, 1, 1).contains(shown.toAlignedRect().adjusted(1, 1, -1, -1))) << c.name;
    // A field's editor is 2 pixels wider than the field at either zoom. The margin does not scale:
    // 4 pixels at zoom 2 would miss the tolerance of 1.5.
    EXPECT_NEAR(frame.width(), shown.width() + (c.box ? 0 : 2), 1.5) << c.name;
    window.grab().save(QString(RAVAVIDIR_TEST_TMP) + "/inline-" + c.name + ".png");
    key(view->inlineEditor(), Qt::Key_Escape);
  }
}

// Makes one text, one font and one field edit, then reads them back from the written file with
// outside tools, so the result does not rest on the program's own reader.
TEST_F(InlineEditingTest, EditsAreInTheSavedFile) {
  if (!testsupport::haveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  doubleClick(kBox);
  boxEditor()->selectAll();
  type(boxEditor(), QStringLiteral("Żółta łódź"));
  key(boxEditor(), Qt::Key_Return);
  // The box's editor is already closed here, so the font goes to the annotation itself.
  view->applyEditorFont(annotationAt(kBox), "NimbusSans-Bold", 14);
  click(kWideField);
  type(fieldEditor(), QStringLiteral("Αθήνα"));
  key(fieldEditor(), Qt::Key_Tab);

  testsupport::TempDir dir;
  const editortest::SavedFile saved(dir, "edited.pdf", document->writeIncremental());
  EXPECT_TRUE(saved.checks());
  QJsonObject box, town;
  for (const QJsonObject& a : saved.annotations(0)) {
    if (a.value("/Subtype").toString() == "/FreeText" && !a.contains("/NM")) box = a;  // not an overlay
    // qpdf's JSON puts "u:" before text strings, hence the prefix in the expected values here and
    // below.
    if (a.value("/T").toString() == "u:Town") town = a;
  }
  EXPECT_EQ(box.value("/Contents").toString(), QStringLiteral("u:Żółta łódź"));
  EXPECT_EQ(box.value("/DA").toString(), "u:/NimbusSans-Bold 14 Tf 0 0 1 rg");
  EXPECT_EQ(town.value("/V").toString(), QStringLiteral("u:Αθήνα"));

  for (const auto renderer : {editortest::SavedFile::Renderer::mupdf, editortest::SavedFile::Renderer::poppler}) {
    const std::optional<QImage> image = saved.render(0, renderer);
    if (!image) continue;
    // Dark text pixels inside the box.
    int dark = 0;
    // The render has one pixel per point and rows counted from the top, while page y counts up
    // from the bottom of a page 400 points high: an edge at y 230 is row 170. The text is blue,
    // and pure blue has a qGray of 39, well under 160.
    for (int y = int(400 - kBox.maxY()); y < int(400 - kBox.minY()); ++y)
      for (int x = int(kBox.minX()); x < int(kBox.maxX()); ++x) dark += qGray(image->pixel(x, y)) < 160;
    EXPECT_GT(dark, 20) << (renderer == editortest::SavedFile::Renderer::mupdf ? "mutool" : "pdftoppm");
  }
}

}  // namespace
}  // namespace editor::testing
