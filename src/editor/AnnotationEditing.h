#pragma once
// The annotation changes the tools make, each registered for undo on the host's undo manager (when it has
// one) and reported to the host (annotationsChanged, then edited) whether or not there is one: adding, with
// undo taking it off again; erasing, with undo putting the same annotation back on top of its page; markup
// over the selection, one undo step for all its pages. Undoing offers no redo. Main thread only.

#include <QString>

#include <memory>

#include "editor/EditorTool.h"
#include "platform/gfx/Rect.h"

namespace pdf {
class Annotation;
class Page;
}  // namespace pdf

namespace editor {

class ToolHost;

class AnnotationEditing {
 public:
  explicit AnnotationEditing(ToolHost& host) : host_(host) {}

  // Puts the annotation on top of the page. Without a document or without the permission to comment it
  // beeps and changes nothing; returns whether it was added.
  bool addAnnotation(const std::shared_ptr<pdf::Annotation>& annotation, const std::shared_ptr<pdf::Page>& page,
                     const QString& actionName);
  // Takes off the page the topmost annotation whose bounds contain the page point, leaving form widgets and
  // the program's overlays alone; erasing needs no permission. Returns what was erased, nullptr when nothing.
  std::shared_ptr<pdf::Annotation> eraseAt(const std::shared_ptr<pdf::Page>& page, gfx::Point point);
  // Marks the page view's selection for a highlight, underline or strike tool (one annotation per page),
  // then clears the selection. Without a selection, without markup on any page, or without the permission
  // to comment it does nothing and the selection stays.
  void addMarkupForSelection(EditorTool tool);

 private:
  enum class Change { add, remove };
  // Registers the change that undoes `done` on the annotation.
  void registerUndo(const std::shared_ptr<pdf::Page>& page, const std::shared_ptr<pdf::Annotation>& annotation,
                    Change undoing, const QString& actionName);
  void apply(const std::shared_ptr<pdf::Page>& page, const std::shared_ptr<pdf::Annotation>& annotation, Change change);
  void changed(pdf::Page& page);

  ToolHost& host_;
};

}  // namespace editor
