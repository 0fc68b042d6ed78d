#pragma once
// A page view that hosts the editing tools the way the editor view does, recording what the tools tell it,
// and helpers to send it mouse events at page points.

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <memory>
#include <vector>

#include "editor/AnnotationColors.h"
#include "editor/ToolHost.h"
#include "editor/ToolMouseHandler.h"
#include "platform/pdf/Page.h"
#include "platform/ui/PageView.h"
#include "platform/ui/UndoManager.h"

namespace editortest {

class ToolTestView : public ui::PageView, public editor::ToolHost {
 public:
  ToolTestView() : tools(*this) {}
  ~ToolTestView() override { stopDrawing(); }

  editor::ToolMouseHandler tools;
  editor::EditorTool currentTool = editor::EditorTool::select;
  gfx::Rgba markup = editor::markupYellow;
  gfx::Rgba ink = editor::inkRed;
  double width = 2;
  ui::UndoManager* undo = nullptr;

  std::vector<int> editedPages;      // page index of each edit reported
  std::vector<int> changedPages;     // page index of each annotation change
  std::vector<int> mouseUpPages;     // current page index after each mouse up
  int signatureRequests = 0;
  int ownPresses = 0, ownMoves = 0, ownReleases = 0, ownDoubleClicks = 0;

  void setTool(editor::EditorTool tool) {
    currentTool = tool;
    tools.toolChanged();
  }

  // ToolHost
  ui::PageView& pageView() override { return *this; }
  editor::EditorTool tool() const override { return currentTool; }
  gfx::Rgba markupColor() const override { return markup; }
  gfx::Rgba inkColor() const override { return ink; }
  double inkWidth() const override { return width; }
  ui::UndoManager* undoManager() const override { return undo; }
  void annotationsChanged(pdf::Page& page) override {
    changedPages.push_back(page.index());
    invalidatePage(page);
  }
  void edited(pdf::Page& page) override { editedPages.push_back(page.index()); }
  void askForSignature() override { ++signatureRequests; }
  void mouseUpOnPage(int index) override { mouseUpPages.push_back(index); }
  void pageViewMousePress(QMouseEvent* event) override {
    ++ownPresses;
    ui::PageView::mousePressEvent(event);
  }
  void pageViewMouseMove(QMouseEvent* event) override {
    ++ownMoves;
    ui::PageView::mouseMoveEvent(event);
  }
  void pageViewMouseRelease(QMouseEvent* event) override {
    ++ownReleases;
    ui::PageView::mouseReleaseEvent(event);
  }
  void pageViewMouseDoubleClick(QMouseEvent* event) override {
    ++ownDoubleClicks;
    ui::PageView::mouseDoubleClickEvent(event);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override { tools.mousePress(event); }
  void mouseMoveEvent(QMouseEvent* event) override { tools.mouseMove(event); }
  void mouseReleaseEvent(QMouseEvent* event) override { tools.mouseRelease(event); }
  void mouseDoubleClickEvent(QMouseEvent* event) override { tools.mouseDoubleClick(event); }
};

// Mouse events at page points of a view, sent to its viewport as a user makes them: moves during a drag carry
// the held button, and each event is one turn of the event loop.
class Mouse {
 public:
  explicit Mouse(ui::PageView& view) : view_(view) {}

  QPointF at(const pdf::Page& page, gfx::Point point) const { return view_.pageToView(point, page); }

  void press(QPointF point, Qt::MouseButton button = Qt::LeftButton) {
    send(QEvent::MouseButtonPress, point, button, button);
  }
  void doubleClick(QPointF point) { send(QEvent::MouseButtonDblClick, point, Qt::LeftButton, Qt::LeftButton); }
  void move(QPointF point, Qt::MouseButtons held = Qt::LeftButton) {
    send(QEvent::MouseMove, point, Qt::NoButton, held);
  }
  void release(QPointF point, Qt::MouseButton button = Qt::LeftButton) {
    send(QEvent::MouseButtonRelease, point, button, Qt::NoButton);
  }
  void click(QPointF point) {
    press(point);
    release(point);
  }
  // Press, moves in `steps` straight steps, release.
  void drag(QPointF from, QPointF to, int steps = 4) {
    press(from);
    for (int i = 1; i <= steps; ++i) move(from + (to - from) * (double(i) / steps));
    release(to);
  }
  // Time between events, in milliseconds of the events' time stamps.
  void wait(int ms) { time_ += ms; }

 private:
  void send(QEvent::Type type, QPointF point, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QWidget* viewport = view_.viewport();
    QMouseEvent event(type, point, viewport->mapToGlobal(point), button, buttons, Qt::NoModifier);
    event.setTimestamp(time_ += 10);
    QApplication::sendEvent(viewport, &event);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);  // the turn ends
  }

  ui::PageView& view_;
  quint64 time_ = 100000;
};

}  // namespace editortest
