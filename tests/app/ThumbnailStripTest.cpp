// The thumbnail column's pane as the editor's thumbnail strip: registered once per window, its list named, and
// the page keys that reach it stepping through the window's pages.

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QListView>

#include "AppFixtures.h"
#include "app/ThumbnailSidebarPane.h"
#include "app/ThumbnailSplit.h"
#include "document/PDFFileDocument.h"
#include "editor/EditorPDFView.h"
#include "support/QtTestChecks.h"

namespace {

using editor::EditorPDFView;

// Counts instead of just searching, so a widget registered twice is noticed. An entry whose widget
// has been deleted is null and matches no living widget.
int registrations(QWidget* widget) {
  int count = 0;
  for (const QPointer<QWidget>& strip : EditorPDFView::thumbnailStrips()) count += strip == widget ? 1 : 0;
  return count;
}

// Counts the key presses that reach a widget.
class KeyPresses : public QObject {
 public:
  int count = 0;
  // Returning false lets the event go on to the watched widget, so counting changes nothing about
  // its handling.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) ++count;
    return false;
  }
};

// Opens a file of the given number of pages and makes its window the active one. Gives null if the
// window did not open, which callers check before use.
app::DocumentWindow* activeWindow(apptest::Application& application, const testsupport::TempDir& dir, int pages) {
  app::DocumentWindow* window =
      apptest::openWindow(application, apptest::writeFile(dir, "Strona główna.pdf", apptest::pagesPdf(pages)));
  if (!window) return nullptr;
  apptest::activate(window);
  (void)QTest::qWaitForWindowExposed(window);
  return window;
}

// Checks the registration through the events that could repeat or lose it: showing the window
// again, toggling the column, replacing the list and opening a second window.
TEST(ThumbnailStrip, TheWindowsPaneIsItsStripRegisteredOnce) {
  testsupport::TempDir dir;
  apptest::Application application;
  app::DocumentWindow* window = activeWindow(application, dir, 2);
  ASSERT_NE(window, nullptr);
  app::ThumbnailSidebarPane* pane = window->thumbnailColumn();
  EXPECT_EQ(registrations(pane), 1);
  EXPECT_EQ(EditorPDFView::currentThumbnailStrip, pane);
  EXPECT_EQ(pane->strip()->objectName(), EditorPDFView::thumbnailStripIdentifier);
  EXPECT_TRUE(window->canvas()->hasWindowInputFilter());
  // The viewport is a child of the list, and focus there has to count as focus in the strip too.
  EXPECT_EQ(EditorPDFView::classifyFirstResponder(pane->strip()->viewport()),
            EditorPDFView::ResponderClass::thumbnailStrip);

  // Showing again, hiding and showing the column, or a new list: still once, and named.
  window->hide();
  window->show();
  window->setShowThumbnails(false);
  window->setShowThumbnails(true);
  // The new list comes without a name, so the name checked below must have been given by the pane.
  pane->setStrip(new QListView);
  EXPECT_EQ(registrations(pane), 1);
  EXPECT_EQ(pane->strip()->objectName(), EditorPDFView::thumbnailStripIdentifier);

  // A second window's pane becomes the current strip; the first stays registered.
  app::DocumentWindow* other = activeWindow(application, dir, 1);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(EditorPDFView::currentThumbnailStrip, other->thumbnailColumn());
  EXPECT_EQ(registrations(pane), 1);
  EXPECT_EQ(registrations(other->thumbnailColumn()), 1);
}

// Each case starts from the page the one before it left: 0 goes to 1, 2, stays at 2 for
// Shift+Down, then 3, 2 and 0. Shift+Page Up still steps, whereas Shift+Down, a letter and
// Ctrl+Home leave the page alone and go on to the parent.
TEST(ThumbnailStrip, PageKeysReachingThePaneStepThroughTheWindowsPagesOthersPassOn) {
  testsupport::TempDir dir;
  apptest::Application application;
  app::DocumentWindow* window = activeWindow(application, dir, 4);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(QApplication::activeWindow(), window);
  app::ThumbnailSidebarPane* pane = window->thumbnailColumn();
  KeyPresses passedOn;
  // A key press the pane does not accept travels up to its parent widgets, so the split is where
  // passed-on keys can be counted.
  window->thumbnailSplit()->installEventFilter(&passedOn);
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int page;
    bool passesOn;
  };
  const std::vector<Case> cases = {
      {Qt::Key_PageDown, Qt::NoModifier, 1, false},  {Qt::Key_Down, Qt::NoModifier, 2, false},
      {Qt::Key_Down, Qt::ShiftModifier, 2, true},    {Qt::Key_End, Qt::NoModifier, 3, false},
      {Qt::Key_PageUp, Qt::ShiftModifier, 2, false}, {Qt::Key_Home, Qt::NoModifier, 0, false},
      {Qt::Key_A, Qt::NoModifier, 0, true},          {Qt::Key_Home, Qt::ControlModifier, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QKeySequence(c.key | c.modifiers).toString().toStdString());
    // The counter runs on through all the cases, so each one looks only at the difference.
    const int before = passedOn.count;
    QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
    QApplication::sendEvent(pane, &press);
    EXPECT_EQ(passedOn.count - before, c.passesOn ? 1 : 0);
    EXPECT_EQ(window->document()->currentPageIndex(), c.page);
    // The document's page has changed as soon as the key is handled; the canvas is given time to
    // follow.
    QTRY_COMPARE(window->canvas()->currentPageIndex(), c.page);
    QTest::qWait(20);  // steps closer than 8 ms count once
  }
}

// The keys go to the native window, not to a widget, so Qt's own delivery to the focused widget is
// part of what is tested.
TEST(ThumbnailStrip, WithTheStripFocusedTheWindowsPageKeysStepThroughThePages) {
  testsupport::TempDir dir;
  apptest::Application application;
  app::DocumentWindow* window = activeWindow(application, dir, 3);
  ASSERT_NE(window, nullptr);
  QAbstractScrollArea* strip = window->thumbnailColumn()->strip();
  strip->setFocus(Qt::OtherFocusReason);
  ASSERT_EQ(EditorPDFView::classifyFirstResponder(QApplication::focusWidget()),
            EditorPDFView::ResponderClass::thumbnailStrip);
  const std::vector<std::pair<Qt::Key, int>> steps = {{Qt::Key_PageDown, 1}, {Qt::Key_End, 2}, {Qt::Key_Up, 1}};
  for (const auto& [key, page] : steps) {
    QTest::keyClick(window->windowHandle(), key);
    EXPECT_EQ(window->document()->currentPageIndex(), page) << QKeySequence(key).toString().toStdString();
    QTRY_COMPARE(window->canvas()->currentPageIndex(), page);
    QTest::qWait(20);
  }
}

// A pane in no document window has no pages to step through, yet it still registers itself and
// takes the page key, so the press goes no further. The direct call at the end has no result to
// check; it only has to return.
TEST(ThumbnailStrip, WithoutAnEditorAPaneIsRegisteredAndItsKeysDoNothing) {
  app::ThumbnailSidebarPane pane;
  pane.resize(220, 400);
  apptest::activate(&pane);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
  EXPECT_EQ(registrations(&pane), 1);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
  QApplication::sendEvent(&pane, &press);
  EXPECT_TRUE(press.isAccepted());
  app::navigateKeyWindowThumbnails(EditorPDFView::thumbnailForward);
}

// Being placed in an editor's viewport is what makes the difference: such a pane belongs to the
// page area, so it does not become the current strip and its list does not get the strip's name.
TEST(ThumbnailStrip, APaneInsideAnEditorViewMarksAndRegistersNothing) {
  EditorPDFView view;
  view.resize(400, 400);
  auto* pane = new app::ThumbnailSidebarPane(view.viewport());
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  pane->show();
  EXPECT_EQ(registrations(pane), 0);
  EXPECT_NE(EditorPDFView::currentThumbnailStrip, pane);
  EXPECT_NE(pane->strip()->objectName(), EditorPDFView::thumbnailStripIdentifier);
}

}  // namespace
