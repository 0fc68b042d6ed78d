#pragma once
// The editor view as the editing tools' host (private to the editor view's files).

#include "editor/EditorPDFView.h"
#include "editor/ToolHost.h"
#include "editor/ToolMouseHandler.h"

namespace editor {

class EditorPDFView::Tools final : public ToolHost {
 public:
  explicit Tools(EditorPDFView& view) : view_(view), handler(*this) {}

  ui::PageView& pageView() override { return view_; }
  EditorTool tool() const override { return view_.tool_; }
  gfx::Rgba markupColor() const override { return view_.markupColor; }
  gfx::Rgba inkColor() const override { return view_.inkColor; }
  double inkWidth() const override { return view_.inkWidth; }
  ui::UndoManager* undoManager() const override { return view_.undoManager_; }

  void annotationsChanged(pdf::Page& page) override;
  void edited(pdf::Page& page) override;
  void askForSignature() override;
  void mouseUpOnPage(int currentPageIndex) override;

  void pageViewMousePress(QMouseEvent* event) override { view_.ui::PageView::mousePressEvent(event); }
  void pageViewMouseMove(QMouseEvent* event) override { view_.ui::PageView::mouseMoveEvent(event); }
  void pageViewMouseRelease(QMouseEvent* event) override { view_.ui::PageView::mouseReleaseEvent(event); }
  void pageViewMouseDoubleClick(QMouseEvent* event) override { view_.ui::PageView::mouseDoubleClickEvent(event); }

 private:
  EditorPDFView& view_;

 public:
  ToolMouseHandler handler;  // after view_: it asks the host for the view when made
};

}  // namespace editor
