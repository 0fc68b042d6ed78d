#pragma once
// What the editing tools need of the editor view that owns them (ToolMouseHandler, AnnotationEditing): the
// page view to find pages and the selection in, the chosen tool and colours, the document's undo manager,
// the view's callbacks, and the page view's own mouse handling for events a tool leaves to it.

#include <QString>

#include "editor/EditorTool.h"
#include "platform/gfx/Rgba.h"

class QMouseEvent;

namespace pdf {
class Page;
}
namespace ui {
class PageView;
class UndoManager;
}  // namespace ui

namespace editor {

class ToolHost {
 public:
  virtual ~ToolHost() = default;

  virtual ui::PageView& pageView() = 0;
  virtual EditorTool tool() const = 0;
  virtual gfx::Rgba markupColor() const = 0;
  virtual gfx::Rgba inkColor() const = 0;
  virtual double inkWidth() const = 0;
  // The document's undo manager; nullptr when there is none (changes are then made without undo).
  virtual ui::UndoManager* undoManager() const = 0;

  // A page's annotations changed: the view lays its pages out again and redraws the current page.
  virtual void annotationsChanged(pdf::Page& page) = 0;
  // The document was edited on that page (the view's onEdit).
  virtual void edited(pdf::Page& page) = 0;
  // The signature tool found no stored signature (the view's onAskForSignature).
  virtual void askForSignature() = 0;
  // After every mouse up while the view shows a current page (the view's onPageChange).
  virtual void mouseUpOnPage(int currentPageIndex) = 0;

  // The page view's own handlers (text selection), as ui::PageView implements them.
  virtual void pageViewMousePress(QMouseEvent* event) = 0;
  virtual void pageViewMouseMove(QMouseEvent* event) = 0;
  virtual void pageViewMouseRelease(QMouseEvent* event) = 0;
  virtual void pageViewMouseDoubleClick(QMouseEvent* event) = 0;
};

}  // namespace editor
