// The thumbnail list's keys beside an editor view: which keys step through the pages in the editor and
// which are the list's own, and a scroll request that leaves the keyboard with the editor.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "ThumbnailListFixture.h"
#include "app/ThumbnailListModel.h"

namespace {

using apptest::ThumbnailListWindow;

struct KeyCase {
  Qt::Key key;
  const char* name;
  std::optional<int> plain;     // the editor's page after the key without modifiers; none: no step
  std::optional<int> modified;  // ... with Shift, Ctrl or Alt
};

TEST(ThumbnailListKeys, ArrowPageHomeAndEndKeysStepThroughThePages) {
  // From page index 5 of 10.
  const KeyCase cases[] = {
      {Qt::Key_Up, "up", 4, std::nullopt},
      {Qt::Key_Down, "down", 6, std::nullopt},
      {Qt::Key_PageUp, "page up", 4, 4},
      {Qt::Key_PageDown, "page down", 6, 6},
      {Qt::Key_Home, "home", 0, std::nullopt},
      {Qt::Key_End, "end", 9, std::nullopt},
  };
  const std::pair<Qt::KeyboardModifiers, const char*> modifiers[] = {
      {Qt::NoModifier, "plain"}, {Qt::ShiftModifier, "shift"}, {Qt::ControlModifier, "ctrl"}, {Qt::AltModifier, "alt"}};
  ThumbnailListWindow view(apptest::pagesPdf(10), 600, ThumbnailListWindow::Editor::beside);
  apptest::activate(&view.window);
  for (const KeyCase& c : cases) {
    for (const auto& [modifier, modifierName] : modifiers) {
      SCOPED_TRACE(std::string(c.name) + " " + modifierName);
      view.document->goToPage(5, true);
      // Steps closer than 8 ms count once; the editor follows the document a turn later.
      ASSERT_TRUE(QTest::qWaitFor([&] { return view.canvas->currentPageIndex() == 5; }, 2000));
      QTest::qWait(20);
      view.list->setFocus();
      editor::EditorPDFView::thumbnailStripFocused = false;
      view.takeStep();
      QTest::keyClick(view.list, c.key, modifier);
      const std::optional<int> expected = modifier == Qt::NoModifier ? c.plain : c.modified;
      if (expected) {
        EXPECT_TRUE(view.takeStep());
        EXPECT_TRUE(QTest::qWaitFor([&] { return view.canvas->currentPageIndex() == *expected; }, 2000))
            << view.canvas->currentPageIndex();
        EXPECT_EQ(view.document->currentPageIndex(), *expected);
        EXPECT_TRUE(editor::EditorPDFView::thumbnailStripFocused);
      } else {
        EXPECT_FALSE(view.takeStep()) << "left to the list";
      }
    }
  }
  EXPECT_EQ(view.beeps, 0);

  // Past the end the editor beeps, and the key is still the strip's.
  view.document->goToPage(9, true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return view.canvas->currentPageIndex() == 9; }, 2000));
  QTest::qWait(20);
  view.list->setFocus();
  QTest::keyClick(view.list, Qt::Key_PageDown);
  EXPECT_EQ(view.beeps, 1);
  EXPECT_EQ(view.canvas->currentPageIndex(), 9);
  editor::EditorPDFView::thumbnailStripFocused = false;
}

TEST(ThumbnailListKeys, ShiftDownExtendsTheSelectionInsteadOfStepping) {
  ThumbnailListWindow view(apptest::pagesPdf(10), 600, ThumbnailListWindow::Editor::beside);
  apptest::activate(&view.window);
  QTest::mouseClick(view.list->viewport(), Qt::LeftButton, {}, view.rowCentre(2));
  QTest::qWait(20);
  view.takeStep();
  QTest::keyClick(view.list, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_FALSE(view.takeStep());
  EXPECT_EQ(view.document->selectedPageIndices(), (std::set<int>{2, 3}));
  EXPECT_EQ(view.document->currentPageIndex(), 2);
  editor::EditorPDFView::thumbnailStripFocused = false;
}

TEST(ThumbnailListKeys, AScrollRequestKeepsTheEditorsFocus) {
  ThumbnailListWindow view(apptest::pagesPdf(200), 600, ThumbnailListWindow::Editor::beside);
  apptest::activate(&view.window);
  view.canvas->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), view.canvas);
  // The list takes the focus while it scrolls (as a list may); a turn later the editor has it back.
  QObject::connect(view.document.get(), &document::PDFFileDocument::thumbnailScrollRequestChanged, view.list,
                   [&] { view.list->setFocus(); });
  view.document->goToPage(120, true);
  EXPECT_EQ(QApplication::focusWidget(), view.list);
  QTest::qWait(20);
  EXPECT_EQ(QApplication::focusWidget(), view.canvas);
  const QRect row = view.list->visualRect(view.list->model()->index(120, 0));
  EXPECT_NEAR(row.center().y(), view.list->viewport()->rect().center().y(), 2);

  // Focus that was in the list stays there.
  view.list->setFocus();
  view.document->goToPage(30, true);
  QTest::qWait(20);
  EXPECT_EQ(QApplication::focusWidget(), view.list);
}

}  // namespace
