#pragma once
// The editing tools' mouse handling. The editor view forwards its mouse events here; each tool turns press,
// drag and release into annotations through AnnotationEditing, and leaves to the page view's own handlers
// (text selection) what it does not take:
//
//   select                       the page view's own throughout
//   highlight, underline, strike the page view's own; on release its selection is marked
//   draw                         press starts a stroke, drags extend it, release adds it ("Draw")
//   text                         press and drag span a box, release adds it ("Add Text")
//   note, signature, eraser      press adds a note ("Add Note"), places the signature ("Sign") or erases
//
// A drag stays on the page under its mouse down: its points are taken in that page's space wherever the
// pointer goes, and what it makes goes on that page. A second click, which Qt sends as a double click, is a
// press with a click count of 2 for the tools that take presses. Only the left button is a tool's; other
// buttons go to the page view. After every release the host hears the current page.
//
// The owning view implements ToolHost, forwards its four mouse event handlers here, calls toolChanged()
// whenever its tool changes, and copies only when mayCopy() says so.

#include <QPointF>
#include <Qt>

#include <memory>
#include <optional>

#include "editor/AnnotationEditing.h"
#include "editor/EditorTool.h"
#include "platform/gfx/Path.h"
#include "platform/gfx/Rect.h"

class QMouseEvent;

namespace pdf {
class Page;
}

namespace editor {

class ToolHost;

class ToolMouseHandler {
 public:
  // The host must outlive the handler; undo steps it registers name the host's page view as their target.
  explicit ToolMouseHandler(ToolHost& host);

  void mousePress(QMouseEvent* event);
  void mouseMove(QMouseEvent* event);
  void mouseRelease(QMouseEvent* event);
  void mouseDoubleClick(QMouseEvent* event);

  // Sets the cursor and mouse tracking of the page view's viewport for the host's tool; call whenever the
  // tool changes.
  void toolChanged();
  // Only the cursor and mouse tracking, leaving a drag in progress alone.
  void refreshCursor();
  // Whether copying is allowed now: a document is shown and allows copying; otherwise it beeps.
  bool mayCopy() const;

  // The clicks of the last press in a row of quick clicks on one spot (1, 2 for a double click, ...).
  int clickCount() const { return clickCount_; }

  AnnotationEditing& editing() { return editing_; }

  // The cursor each tool shows over the pages.
  static Qt::CursorShape cursorShape(EditorTool tool);

 private:
  // Whether the tool takes presses itself rather than leaving them to the page view.
  static bool takesPresses(EditorTool tool);
  void countClick(const QMouseEvent& event, bool doubleClick);
  // A press or Qt's double click (a second press): to the tool when it takes presses, else to the page view.
  void dispatchPress(QMouseEvent* event, bool doubleClick);
  void press(QMouseEvent* event);
  void beginStroke(QPointF viewPoint);
  void extendStroke(QPointF viewPoint);
  void finishStroke();
  void beginBox(QPointF viewPoint);
  void updateBox(QPointF viewPoint);
  void finishBox();
  void addNote(QPointF viewPoint);
  void placeSignature(QPointF viewPoint);
  void erase(QPointF viewPoint);
  // The page under a view point (the nearest one) and the point in its space.
  std::optional<std::pair<std::shared_ptr<pdf::Page>, gfx::Point>> pagePoint(QPointF viewPoint) const;

  ToolHost& host_;
  AnnotationEditing editing_;

  // The drag under way: the page of its mouse down, the stroke or the box's start and rectangle.
  std::shared_ptr<pdf::Page> dragPage_;
  std::optional<gfx::Path> inkPath_;
  std::optional<gfx::Point> dragStart_;
  std::optional<gfx::Rect> rubberBand_;

  int clickCount_ = 0;
  std::optional<QPointF> lastClickPoint_;
  unsigned long long lastClickTime_ = 0;
};

}  // namespace editor
