#pragma once
// An editor view in a window at zoom 1 over a small generated document of text boxes, driven with real
// window mouse events (so the widget pressed keeps the mouse grab, as under a user's hand).
//
// Pages, each 400 x 500 points with a text box at kBox:
//   0  upright, two text lines far above the box
//   1  the same turned by 90 degrees
//   2  upright, a text line running under the box, and a second box at kOther

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWindow>

#include <memory>
#include <vector>

#include "EditorFixture.h"
#include "editor/EditorPDFView.h"
#include "editor/FreeTextSelectionChrome.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/ui/UndoManager.h"

namespace editor::testing {

inline constexpr gfx::Rect kBox{150, 250, 100, 40};
inline constexpr gfx::Rect kOther{40, 150, 80, 30};
inline constexpr int kUprightPage = 0;
inline constexpr int kTurnedPage = 1;
inline constexpr int kLinedPage = 2;

std::shared_ptr<pdf::Document> dragDocument();

// Left-button events through the window at viewport points; the widget under the press holds the grab.
class WindowMouse {
 public:
  WindowMouse(EditorPDFView& view, QWidget& window) : view_(view), window_(window) {}

  void press(QPointF at, Qt::KeyboardModifiers modifiers = {});
  void move(QPointF to, Qt::KeyboardModifiers modifiers = {});
  void release(QPointF at, Qt::KeyboardModifiers modifiers = {});
  void click(QPointF at);
  void doubleClick(QPointF at);
  // Press, `steps` moves in a straight line, release.
  void drag(QPointF from, QPointF to, int steps = 5, Qt::KeyboardModifiers modifiers = {});

 private:
  QPoint inWindow(QPointF viewportPoint) const;
  QWindow* handle() const { return window_.windowHandle(); }

  EditorPDFView& view_;
  QWidget& window_;
};

class FreeTextDragTest : public EditorTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::shared_ptr<pdf::Page> page(int index) const { return document->page(index); }
  std::shared_ptr<pdf::Annotation> boxOn(int index) const { return page(index)->annotations().all().front(); }
  // A page point of a page shown at the moment, in the viewport.
  QPointF at(int pageIndex, gfx::Point point) const { return view->pageToView(point, *page(pageIndex)); }
  QPointF at(int pageIndex, double x, double y) const { return at(pageIndex, gfx::Point{x, y}); }
  // Shows the page and selects its box with a click in it.
  void selectBox(int pageIndex);
  FreeTextSelectionChrome* chrome() const { return view->freeTextChrome; }

  QWidget window;
  EditorPDFView* view = nullptr;
  ui::UndoManager undo;
  std::shared_ptr<pdf::Document> document;
  std::unique_ptr<WindowMouse> mouse;
  int edits = 0;
  int visualChanges = 0;
};

}  // namespace editor::testing
