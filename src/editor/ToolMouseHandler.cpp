/*
 * Routes the page view's mouse events by the host's current tool, either to the page view's own
 * handlers or to the tool's steps here. Draw and text work in three steps that share the drag
 * fields: the press records the page and start, moves update the stroke or box, and the release
 * takes the result and adds it. Notes, signatures and erasing finish within the press. View points
 * become page points before anything is built, and document changes go through editing_.
 */
#include "editor/ToolMouseHandler.h"

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <utility>

#include "editor/AnnotationBuilders.h"
#include "editor/AnnotationColors.h"
#include "editor/StoredSignature.h"
#include "editor/ToolHost.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/ui/PageView.h"
#include "platform/ui/SystemBeep.h"

namespace editor {
namespace {

// A text box dragged smaller than this gets the standard size at the mouse down.
constexpr double minTextBoxWidth = 40;
constexpr double minTextBoxHeight = 18;
constexpr double textBoxWidth = 160;
constexpr double textBoxHeight = 28;
constexpr double textBoxDrop = 22;  // the standard box's origin below the click

}  // namespace

ToolMouseHandler::ToolMouseHandler(ToolHost& host) : host_(host), editing_(host) {}

Qt::CursorShape ToolMouseHandler::cursorShape(EditorTool tool) {
  switch (tool) {
    case EditorTool::select: return Qt::ArrowCursor;
    case EditorTool::highlight:
    case EditorTool::underline:
    case EditorTool::strike: return Qt::IBeamCursor;
    case EditorTool::draw:
    case EditorTool::text:
    case EditorTool::eraser: return Qt::CrossCursor;
    case EditorTool::note:
    case EditorTool::signature: return Qt::PointingHandCursor;
  }
  // Reached only by a value that matches no case. Without a default label, compilers can warn when
  // a new tool is missing from the switch.
  return Qt::ArrowCursor;
}

bool ToolMouseHandler::takesPresses(EditorTool tool) {
  switch (tool) {
    case EditorTool::select:
    case EditorTool::highlight:
    case EditorTool::underline:
    case EditorTool::strike: return false;
    // A tool added to the enum takes presses unless it is listed above, and press() then needs a
    // case for it.
    default: return true;
  }
}

// Dropping the drag state means a tool change with the button down abandons the drag. After a
// switch from draw to text, the release finds no start point in finishBox and adds nothing.
void ToolMouseHandler::toolChanged() {
  refreshCursor();
  dragPage_.reset();
  inkPath_.reset();
  dragStart_.reset();
  rubberBand_.reset();
}

void ToolMouseHandler::refreshCursor() {
  QWidget* viewport = host_.pageView().viewport();
  viewport->setCursor(cursorShape(host_.tool()));
  // The select tool follows the pointer (its cursor changes over the text box chrome).
  viewport->setMouseTracking(host_.tool() == EditorTool::select);
}

bool ToolMouseHandler::mayCopy() const {
  const auto& document = host_.pageView().document();
  if (document && document->permissions().allowsCopying) return true;
  ui::SystemBeep::beep();
  return false;
}

// Each press is compared with the one before it, not with the first of the row. The distance must
// stay below Qt's drag distance, while a gap of exactly the double click interval still counts.
// The timestamps are unsigned, so one earlier than the last wraps to a huge gap and starts a new
// row.
void ToolMouseHandler::countClick(const QMouseEvent& event, bool doubleClick) {
  const bool continues = lastClickPoint_ &&
                         (event.position() - *lastClickPoint_).manhattanLength() < QApplication::startDragDistance() &&
                         event.timestamp() - lastClickTime_ <= static_cast<unsigned>(QApplication::doubleClickInterval());
  clickCount_ = continues ? clickCount_ + 1 : 1;
  // Qt may call a press a double click where the test above starts a new row, so the count is
  // raised to 2. Four quick clicks arrive as press, double click, press, double click and count 1,
  // 2, 3, 4; the floor changes nothing there.
  if (doubleClick) clickCount_ = std::max(clickCount_, 2);
  lastClickPoint_ = event.position();
  lastClickTime_ = event.timestamp();
}

void ToolMouseHandler::mousePress(QMouseEvent* event) { dispatchPress(event, false); }

void ToolMouseHandler::mouseDoubleClick(QMouseEvent* event) { dispatchPress(event, true); }

void ToolMouseHandler::dispatchPress(QMouseEvent* event, bool doubleClick) {
  const auto pageViewsOwn = [&] {
    if (doubleClick)
      host_.pageViewMouseDoubleClick(event);
    else
      host_.pageViewMousePress(event);
  };
  if (event->button() != Qt::LeftButton) {
    pageViewsOwn();
    return;
  }
  // Counted before dispatch, so whatever handles the press already sees its own number in
  // clickCount(). Other buttons return earlier and neither extend nor break a row.
  countClick(*event, doubleClick);
  if (takesPresses(host_.tool()))
    press(event);
  else
    pageViewsOwn();
}

void ToolMouseHandler::press(QMouseEvent* event) {
  const QPointF point = event->position();
  switch (host_.tool()) {
    case EditorTool::draw: beginStroke(point); break;
    case EditorTool::text: beginBox(point); break;
    case EditorTool::note: addNote(point); break;
    case EditorTool::signature: placeSignature(point); break;
    case EditorTool::eraser: erase(point); break;
    default: break;
  }
  // Accepted even when the tool found no page, so that the press does not pass on to a parent
  // widget.
  event->accept();
}

void ToolMouseHandler::mouseMove(QMouseEvent* event) {
  // In a move event button() is always NoButton; only buttons() tells which ones are held.
  const bool dragging = event->buttons() & Qt::LeftButton;
  switch (host_.tool()) {
    case EditorTool::draw:
      if (dragging) extendStroke(event->position());
      break;
    case EditorTool::text:
      if (dragging) updateBox(event->position());
      break;
    case EditorTool::note:
    case EditorTool::signature:
    case EditorTool::eraser: break;
    // Returns before accept(), leaving the event's accepted state to the page view's handler.
    default: host_.pageViewMouseMove(event); return;
  }
  event->accept();
}

void ToolMouseHandler::mouseRelease(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    host_.pageViewMouseRelease(event);
    return;
  }
  const EditorTool tool = host_.tool();
  switch (tool) {
    case EditorTool::select: host_.pageViewMouseRelease(event); break;
    case EditorTool::highlight:
    case EditorTool::underline:
    case EditorTool::strike:
      // The page view must handle the release first, because the markup is made from the selection
      // as that leaves it.
      host_.pageViewMouseRelease(event);
      editing_.addMarkupForSelection(tool);
      break;
    case EditorTool::draw: finishStroke(); break;
    case EditorTool::text: finishBox(); break;
    case EditorTool::note:
    case EditorTool::signature:
    case EditorTool::eraser: break;
  }
  event->accept();
  // Only after the switch: finishStroke and finishBox still need the page to add their annotation
  // to.
  dragPage_.reset();
  const ui::PageView& view = host_.pageView();
  if (view.document() && view.currentPage()) host_.mouseUpOnPage(view.currentPageIndex());
}

std::optional<std::pair<std::shared_ptr<pdf::Page>, gfx::Point>> ToolMouseHandler::pagePoint(QPointF viewPoint) const {
  ui::PageView& view = host_.pageView();
  auto page = view.pageAt(viewPoint, true);
  if (!page) return std::nullopt;
  // Converted before the return moves page away, since the conversion dereferences it.
  const gfx::Point point = view.viewToPage(viewPoint, *page);
  return std::pair{std::move(page), point};
}

void ToolMouseHandler::beginStroke(QPointF viewPoint) {
  // Cleared before the page lookup, so a press that finds no page leaves no old stroke for later
  // moves to extend.
  inkPath_.reset();
  const auto under = pagePoint(viewPoint);
  if (!under) return;
  dragPage_ = under->first;
  inkPath_.emplace();
  inkPath_->moveTo(under->second);
}

void ToolMouseHandler::extendStroke(QPointF viewPoint) {
  if (!inkPath_ || !dragPage_) return;
  inkPath_->lineTo(host_.pageView().viewToPage(viewPoint, *dragPage_));
}

void ToolMouseHandler::finishStroke() {
  // Taking the path out empties the member on every way out, so a second release cannot add the
  // same stroke again.
  const std::optional<gfx::Path> path = std::exchange(inkPath_, std::nullopt);
  if (!path || !dragPage_) return;
  if (const auto draft = inkDraft(*path, host_.inkColor(), host_.inkWidth()))
    editing_.addAnnotation(makeAnnotation(*draft), dragPage_, QStringLiteral("Draw"));
}

void ToolMouseHandler::beginBox(QPointF viewPoint) {
  dragStart_.reset();
  rubberBand_.reset();
  const auto under = pagePoint(viewPoint);
  if (!under) return;
  dragPage_ = under->first;
  dragStart_ = under->second;
  // Starts with no size, so a click without a drag counts as too small in finishBox and gets the
  // standard box.
  rubberBand_ = gfx::Rect{under->second.x, under->second.y, 0, 0};
}

void ToolMouseHandler::updateBox(QPointF viewPoint) {
  if (!dragStart_ || !dragPage_) return;
  const gfx::Point p = host_.pageView().viewToPage(viewPoint, *dragPage_);
  // Works for a drag in any direction: from (100, 200) to (60, 150) it gives origin (60, 150),
  // width 40 and height 50.
  rubberBand_ = gfx::Rect{std::min(p.x, dragStart_->x), std::min(p.y, dragStart_->y), std::abs(p.x - dragStart_->x),
                          std::abs(p.y - dragStart_->y)};
}

void ToolMouseHandler::finishBox() {
  const std::optional<gfx::Point> start = std::exchange(dragStart_, std::nullopt);
  const std::optional<gfx::Rect> band = std::exchange(rubberBand_, std::nullopt);
  if (!start || !dragPage_) return;
  gfx::Rect box = band.value_or(gfx::Rect{start->x, start->y, 0, 0});
  // One short side is enough to discard the dragged box, even one 200 wide and 10 high. The
  // replacement is placed from the mouse down, not the band's corner: a start at (100, 200) gives
  // origin (100, 178) and size 160 by 28, so the box spans y 178 to 206 around the click.
  if (box.width < minTextBoxWidth || box.height < minTextBoxHeight)
    box = {start->x, start->y - textBoxDrop, textBoxWidth, textBoxHeight};
  editing_.addAnnotation(makeAnnotation(freeTextDraft(box, "Text", host_.inkColor())), dragPage_,
                         QStringLiteral("Add Text"));
}

void ToolMouseHandler::addNote(QPointF viewPoint) {
  const auto under = pagePoint(viewPoint);
  if (!under) return;
  editing_.addAnnotation(makeAnnotation(noteDraft(under->second, markupYellow)), under->first,
                         QStringLiteral("Add Note"));
}

void ToolMouseHandler::placeSignature(QPointF viewPoint) {
  // Loaded anew at each click, so a signature saved meanwhile is used at once. It comes before the
  // page lookup, so the host is asked for a signature even when the click finds no page.
  const std::vector<gfx::Path> paths = loadSignaturePaths();
  if (paths.empty()) {
    host_.askForSignature();
    return;
  }
  const auto under = pagePoint(viewPoint);
  if (!under) return;
  if (const auto draft = signatureDraft(paths, gfx::Rgba::black(), under->second))
    editing_.addAnnotation(makeAnnotation(*draft), under->first, QStringLiteral("Sign"));
}

void ToolMouseHandler::erase(QPointF viewPoint) {
  if (const auto under = pagePoint(viewPoint)) editing_.eraseAt(under->first, under->second);
}

}  // namespace editor
