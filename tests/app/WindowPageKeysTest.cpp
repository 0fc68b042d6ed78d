// The page keys of a document window while its editor, not its thumbnail strip, has focus: Home, End, the
// arrows and the page keys reach its editor as they always did, though the editor's window monitor sees them
// first.

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QTest>

#include <optional>

#include "AppFixtures.h"
#include "app/DocumentWindow.h"
#include "editor/EditorPDFView.h"
#include "support/KeyPressCount.h"

namespace {

using apptest::Application;
using apptest::openWindow;

using testsupport::KeyPressCount;


TEST(DocumentWindow, PageKeysReachTheEditorWhileTheStripHasNoFocus) {
  testsupport::TempDir dir;
  Application application;
  app::DocumentWindow* window =
      openWindow(application, apptest::writeFile(dir, "Přehled stran.pdf", apptest::pagesPdf(4)));
  ASSERT_NE(window, nullptr);
  apptest::activate(window);
  editor::EditorPDFView* canvas = window->canvas();
  ASSERT_TRUE(canvas->hasWindowInputFilter());
  canvas->setFocus(Qt::OtherFocusReason);
  ASSERT_EQ(window->focusWidget(), canvas);
  editor::EditorPDFView::thumbnailStripFocused = false;
  // The window's thumbnail column is a registered strip; focus is elsewhere.
  ASSERT_TRUE(editor::EditorPDFView::thumbnailStrips().contains(window->thumbnailColumn()));
  const KeyPressCount reached(canvas);

  struct Case {
    Qt::Key key;
    std::optional<int> page;  // none: where the editor's own scrolling takes it
  };
  // Page Down and Page Up are turned by the monitor, the editor's own way; the others are the editor's keys.
  const Case cases[] = {{Qt::Key_End, 3},        {Qt::Key_Home, 0},           {Qt::Key_PageDown, 1},
                        {Qt::Key_Up, std::nullopt}, {Qt::Key_Down, std::nullopt}, {Qt::Key_End, 3},
                        {Qt::Key_PageUp, 2}};
  int ownKeys = 0;
  for (const Case& c : cases) {
    const std::string key = QKeySequence(c.key).toString().toStdString();
    QTest::keyClick(window->windowHandle(), c.key);
    if (c.key != Qt::Key_PageDown && c.key != Qt::Key_PageUp) ++ownKeys;
    EXPECT_EQ(reached.presses, ownKeys) << key;
    if (c.page) {
      EXPECT_EQ(canvas->currentPageIndex(), *c.page) << key;
    }
  }
  EXPECT_FALSE(editor::EditorPDFView::thumbnailStripFocused);
}

}  // namespace
