// The window monitor as a user meets it: key and mouse events go to the window (a key sent to a widget would
// pass the monitor by), presses decide whether the strip counts as focused, and keys step the thumbnails, turn
// the page or reach the focused widget. Runs offscreen and again on an X server, where activation is real.

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>

#include <optional>

#include "EditorDocuments.h"
#include "ThumbnailStripStandIn.h"
#include "support/KeyPressCount.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"

namespace editor::testing {
namespace {

using testsupport::KeyPressCount;


class WindowMonitorTest : public StripWindowTest {
 protected:
  QWindow* handle(StripWindow& w) { return w.window.windowHandle(); }
  QPoint inWindow(QWidget* widget, QPoint local) { return widget->mapTo(widget->window(), local); }

  // Keys a step apart on the view's clock, so that no two fall within the repeat guard.
  void press(StripWindow& w, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    clock.advance(0.1);
    QTest::keyClick(handle(w), key, modifiers);
  }
  void click(StripWindow& w, QPoint windowPoint, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(handle(w), button, Qt::NoModifier, windowPoint);
  }
  QPoint inEditor(StripWindow& w) { return inWindow(w.view, {200, 200}); }
  QPoint inStrip(StripWindow& w) { return inWindow(w.strip, {60, 400}); }
};

TEST_F(WindowMonitorTest, KeysByFocusAndStripFlag) {
  auto w = stripWindow(5);
  auto* button = new QPushButton(QStringLiteral("Zapisz"), &w->window);
  button->setGeometry(400, 0, 120, 30);
  button->show();
  auto focus = [&](const char* who) {
    const std::string name = who;
    if (name == "nothing") {
      if (QWidget* focused = w->window.focusWidget()) focused->clearFocus();
      return;
    }
    QWidget* target = name == "editor"  ? static_cast<QWidget*>(w->view)
                      : name == "strip" ? static_cast<QWidget*>(w->strip)
                      : name == "find"  ? static_cast<QWidget*>(w->find)
                                        : static_cast<QWidget*>(button);
    target->setFocus(Qt::OtherFocusReason);
  };
  struct Case {
    const char* focus;
    bool stripFocused;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::optional<int> page;     // from page 3 of 5 (index 2); none: the key was the focused widget's
    std::optional<int> stepped;  // what onThumbnailNavigate got
  };
  const std::optional<int> own;
  const Qt::KeyboardModifiers none = Qt::NoModifier;
  const Case cases[] = {
      // The editor has focus: its own keys, but the page keys turn the page.
      {"editor", false, Qt::Key_Down, none, own, std::nullopt},
      {"editor", false, Qt::Key_Home, none, own, std::nullopt},
      {"editor", false, Qt::Key_PageDown, none, 3, std::nullopt},
      // ... unless the strip counts as focused; the page keys still only turn the page.
      {"editor", true, Qt::Key_Down, none, 3, 3},
      {"editor", true, Qt::Key_Up, Qt::KeypadModifier, 1, 1},
      {"editor", true, Qt::Key_End, none, 4, 4},
      {"editor", true, Qt::Key_Up, Qt::ControlModifier, own, std::nullopt},
      {"editor", true, Qt::Key_PageUp, Qt::ControlModifier, 1, std::nullopt},
      {"editor", true, Qt::Key_Left, none, own, std::nullopt},
      // The strip itself steps whether or not the flag is set, the page keys included.
      {"strip", false, Qt::Key_Down, none, 3, 3},
      {"strip", false, Qt::Key_PageUp, none, 1, 1},
      {"strip", false, Qt::Key_Home, none, 0, 0},
      {"strip", false, Qt::Key_Right, none, own, std::nullopt},
      // A text input keeps every key, the page keys too.
      {"find", true, Qt::Key_Down, none, own, std::nullopt},
      {"find", true, Qt::Key_End, none, own, std::nullopt},
      {"find", true, Qt::Key_PageDown, none, own, std::nullopt},
      // Nothing or something else focused: the flag decides.
      {"nothing", true, Qt::Key_Down, none, 3, 3},
      {"nothing", false, Qt::Key_Down, none, 2, std::nullopt},
      {"other", true, Qt::Key_End, none, 4, 4},
      {"other", true, Qt::Key_End, Qt::ShiftModifier, own, std::nullopt},
      {"other", false, Qt::Key_PageDown, none, own, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::string where = std::string(c.focus) + (c.stripFocused ? " strip " : " ") +
                              QKeySequence(c.key | c.modifiers.toInt()).toString().toStdString();
    w->view->goToPage(2);
    w->strip->setCurrentRow(2);
    navigated.clear();
    focus(c.focus);
    if (std::string(c.focus) == "nothing") {
      ASSERT_EQ(w->window.focusWidget(), nullptr);
    }
    EditorPDFView::thumbnailStripFocused = c.stripFocused;
    QWidget* focused = w->window.focusWidget();
    const KeyPressCount reached(focused ? focused : &w->window);
    press(*w, c.key, c.modifiers);
    if (c.page) {
      EXPECT_EQ(w->view->currentPageIndex(), *c.page) << where;
    }
    if (focused) {
      EXPECT_EQ(reached.presses, c.page ? 0 : 1) << where;
    }
    EXPECT_EQ(navigated, c.stepped ? std::vector<int>{*c.stepped} : std::vector<int>{}) << where;
  }
}

TEST_F(WindowMonitorTest, PressesDecideWhetherTheStripCountsAsFocused) {
  auto w = stripWindow(5);
  const QRect editor(inWindow(w->view, {0, 0}), w->view->size());
  struct Case {
    const char* where;
    QPoint point;
    Qt::MouseButton button;
    bool before;
    bool after;
  };
  const Case cases[] = {
      {"in the editor", inEditor(*w), Qt::LeftButton, true, false},
      {"right button in the editor", inEditor(*w), Qt::RightButton, true, false},
      {"in the strip", inStrip(*w), Qt::LeftButton, false, true},
      {"right button in the strip", inStrip(*w), Qt::RightButton, false, true},
      {"middle button in the strip", inStrip(*w), Qt::MiddleButton, false, false},
      // 2 points round the editor still count as the editor, though the strip is under them.
      {"the strip's last column", editor.topLeft() + QPoint(-2, 200), Qt::LeftButton, true, false},
      {"3 left of the editor", editor.topLeft() + QPoint(-3, 200), Qt::LeftButton, false, true},
      {"the find field above", inWindow(w->find, {60, 10}), Qt::LeftButton, true, false},
  };
  for (const Case& c : cases) {
    EditorPDFView::thumbnailStripFocused = c.before;
    click(*w, c.point, c.button);
    EXPECT_EQ(EditorPDFView::thumbnailStripFocused, c.after) << c.where;
  }
}

TEST_F(WindowMonitorTest, ClickingTheStripThenDownStepsThoughTheStripNeverTookFocus) {
  auto w = stripWindow(4);
  w->strip->setFocusPolicy(Qt::NoFocus);
  click(*w, inEditor(*w));
  ASSERT_EQ(w->window.focusWidget(), w->view);
  const KeyPressCount reached(w->view);
  press(*w, Qt::Key_Down);
  EXPECT_TRUE(navigated.empty());
  EXPECT_EQ(reached.presses, 1);  // the editor's own key

  // The press passes on: the list makes the clicked row current.
  const QRect third = w->strip->visualItemRect(w->strip->item(2));
  click(*w, inWindow(w->strip->viewport(), third.center()));
  EXPECT_EQ(w->strip->currentRow(), 2);
  EXPECT_EQ(w->window.focusWidget(), w->view);
  press(*w, Qt::Key_Down);
  EXPECT_EQ(navigated, (std::vector<int>{3}));
  EXPECT_EQ(w->view->currentPageIndex(), 3);
  press(*w, Qt::Key_Down);  // the last page
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(navigated, (std::vector<int>{3}));
}

TEST_F(WindowMonitorTest, AClickLeftOfTheEditorLevelWithItSetsTheFlagWhenNoStripIsThere) {
  auto w = stripWindow(3);
  w->strip->hide();  // the sidebar collapsed; its place is empty window
  for (const bool before : {false, true}) {
    EditorPDFView::thumbnailStripFocused = before;
    click(*w, inWindow(w->view, {-60, 300}));
    EXPECT_TRUE(EditorPDFView::thumbnailStripFocused);
    click(*w, inWindow(w->find, {60, 10}));  // left of the editor but above it
    EXPECT_FALSE(EditorPDFView::thumbnailStripFocused);
  }
}

TEST_F(WindowMonitorTest, TheWheelInTheEditorClearsTheFlag) {
  auto w = stripWindow(3);
  EditorPDFView::thumbnailStripFocused = true;
  const QPointF at(100, 100);
  QWheelEvent wheel(at, w->view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w->view->viewport(), &wheel);
  EXPECT_FALSE(EditorPDFView::thumbnailStripFocused);
}

TEST_F(WindowMonitorTest, TheFindFieldKeepsItsKeys) {
  auto w = stripWindow(3);
  const KeyPressCount reached(w->find);
  w->find->setText(QStringLiteral("Łódź, Ήπειρος, Brno"));
  w->find->setFocus(Qt::OtherFocusReason);
  EditorPDFView::thumbnailStripFocused = true;
  for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_PageUp}) press(*w, key);
  EXPECT_EQ(reached.presses, 4);
  press(*w, Qt::Key_Home);
  EXPECT_EQ(w->find->cursorPosition(), 0);
  EXPECT_EQ(w->view->currentPageIndex(), 0);
  press(*w, Qt::Key_End);
  EXPECT_EQ(w->find->cursorPosition(), w->find->text().size());
  EXPECT_EQ(w->view->currentPageIndex(), 0);
  EXPECT_TRUE(navigated.empty());
  EXPECT_EQ(beeps, 0);
}

TEST_F(WindowMonitorTest, ReturnOpensTheSelectedBoxAndThePageKeysReachTheEditorFromTheInlineEditor) {
  auto w = stripWindow(textBoxDocument());
  EditorPDFView& view = *w->view;
  const std::shared_ptr<pdf::Annotation> box = view.document()->page(0)->annotations().all().front();
  view.setFocus(Qt::OtherFocusReason);
  EditorPDFView::thumbnailStripFocused = true;  // Return is no thumbnail key either way

  view.selectedFreeText = box;
  press(*w, Qt::Key_Return);
  ASSERT_NE(view.inlineEditor(), nullptr);
  ASSERT_EQ(w->window.focusWidget(), view.inlineEditor());
  auto* editor = static_cast<QTextEdit*>(view.inlineEditor());
  editor->selectAll();
  editor->insertPlainText(QStringLiteral("Černá"));
  // Return now reaches the inline editor, which commits.
  press(*w, Qt::Key_Return);
  EXPECT_EQ(view.inlineEditor(), nullptr);
  EXPECT_EQ(box->contents(), "Černá");
  EXPECT_EQ(view.currentPageIndex(), 0);

  // The arrows in the open editor move its caret; Page Down commits and turns.
  view.selectedFreeText = box;
  press(*w, Qt::Key_Return);
  ASSERT_NE(view.inlineEditor(), nullptr);
  const KeyPressCount reached(view.inlineEditor());
  press(*w, Qt::Key_Down);
  EXPECT_EQ(reached.presses, 1);
  EXPECT_TRUE(navigated.empty());
  press(*w, Qt::Key_PageDown);
  EXPECT_EQ(reached.presses, 1);  // the monitor turned the page
  EXPECT_EQ(view.inlineEditor(), nullptr);
  EXPECT_EQ(view.currentPageIndex(), 1);
  EXPECT_TRUE(navigated.empty());
}

TEST_F(WindowMonitorTest, EventsOfAnotherWindowPassUntouched) {
  auto w = stripWindow(3);
  QWidget second;
  auto* field = new QLineEdit(&second);
  second.resize(w->window.size());
  field->setGeometry(w->strip->geometry());  // where the first window's strip is
  second.show();
  second.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&second));
  field->setFocus(Qt::OtherFocusReason);
  w->view->setFocus(Qt::OtherFocusReason);
  const KeyPressCount reached(field);

  EditorPDFView::thumbnailStripFocused = true;
  for (const Qt::Key key : {Qt::Key_Down, Qt::Key_PageDown, Qt::Key_End}) {
    clock.advance(0.1);
    QTest::keyClick(second.windowHandle(), key);
  }
  EXPECT_EQ(reached.presses, 3);
  EXPECT_EQ(w->view->currentPageIndex(), 0);
  EXPECT_TRUE(navigated.empty());

  // Called with the other window's events, the monitor leaves them and the flag alone.
  const QKeyEvent down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
  EXPECT_FALSE(w->view->handleMonitoredKeyDown(second.windowHandle(), down));
  EXPECT_FALSE(w->view->keyEventTargetsEditor(second.windowHandle()));
  EXPECT_TRUE(w->view->keyEventTargetsEditor(handle(*w)));
  EditorPDFView::thumbnailStripFocused = false;
  const QPointF inStripSpot = inStrip(*w);
  const QMouseEvent pressEvent(QEvent::MouseButtonPress, inStripSpot, inStripSpot, Qt::LeftButton, Qt::LeftButton,
                               Qt::NoModifier);
  w->view->handleMonitoredMouseDown(second.windowHandle(), pressEvent);
  EXPECT_FALSE(EditorPDFView::thumbnailStripFocused);
  w->view->handleMonitoredMouseDown(handle(*w), pressEvent);
  EXPECT_TRUE(EditorPDFView::thumbnailStripFocused);
}

TEST_F(WindowMonitorTest, PictureAfterHomeDownDownShowsTheThirdPage) {
  useMatchedRasteriser();
  auto w = stripWindow(editortest::threePages());
  w->strip->setFocusPolicy(Qt::NoFocus);
  click(*w, inEditor(*w));
  click(*w, inStrip(*w));
  for (const Qt::Key key : {Qt::Key_Home, Qt::Key_Down, Qt::Key_Down}) press(*w, key);
  EXPECT_EQ(navigated, (std::vector<int>{1, 2}));  // Home on the first page: nothing
  EXPECT_EQ(w->view->currentPageIndex(), 2);
  EXPECT_EQ(w->strip->currentRow(), 2);
  EXPECT_EQ(w->window.focusWidget(), w->view);
  for (int round = 0; round < 4; ++round) {
    clock.advance(0.3);  // the pause ends, the matched raster is asked for
    settle();
    waitUntil([&] { return !w->view->isDrawing() && !cache->running && cache->high.empty(); });
  }
  const QString folder = QString(RAVAVIDIR_TEST_TMP) + "/window-pictures";
  QDir().mkpath(folder);
  EXPECT_TRUE(w->window.grab().save(folder + "/thumbnail-keys-" + QGuiApplication::platformName() + ".png"));
}

}  // namespace
}  // namespace editor::testing
