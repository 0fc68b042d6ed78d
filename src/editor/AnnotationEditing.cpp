#include "editor/AnnotationEditing.h"

#include <QCoreApplication>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor/AnnotationBuilders.h"
#include "editor/ToolHost.h"
#include "platform/core/Log.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/ui/PageView.h"
#include "platform/ui/SystemBeep.h"
#include "platform/ui/UndoManager.h"

namespace editor {
namespace {

std::optional<std::string> markupSubtype(EditorTool tool) {
  switch (tool) {
    case EditorTool::highlight: return "Highlight";
    case EditorTool::underline: return "Underline";
    case EditorTool::strike: return "StrikeOut";
    default: return std::nullopt;
  }
}

bool allowsCommenting(const pdf::Document* document) { return document && document->permissions().allowsCommenting; }

// Runs a change of a page's annotations. MuPDF may refuse one (a damaged page, memory); that is logged and
// the change counts as not made, since an exception must not leave a mouse or menu handler.
bool changeSucceeds(const std::function<void()>& change) {
  try {
    change();
    return true;
  } catch (const std::exception& error) {
    qCWarning(lcDocument) << "annotation change failed:" << error.what();
    return false;
  }
}

}  // namespace

bool AnnotationEditing::addAnnotation(const std::shared_ptr<pdf::Annotation>& annotation,
                                      const std::shared_ptr<pdf::Page>& page, const QString& actionName) {
  if (!allowsCommenting(host_.pageView().document().get()) || !page || !annotation) {
    ui::SystemBeep::beep();
    return false;
  }
  if (!changeSucceeds([&] { page->annotations().add(annotation); })) return false;
  registerUndo(page, annotation, Change::remove, actionName);
  changed(*page);
  return true;
}

std::shared_ptr<pdf::Annotation> AnnotationEditing::eraseAt(const std::shared_ptr<pdf::Page>& page, gfx::Point point) {
  if (!page) return nullptr;
  const std::vector<std::shared_ptr<pdf::Annotation>> annotations = page->annotations().all();
  for (auto it = annotations.rbegin(); it != annotations.rend(); ++it) {
    const std::shared_ptr<pdf::Annotation>& annotation = *it;
    if (pdf::isWidget(*annotation) || !annotation->bounds().contains(point)) continue;
    if (!changeSucceeds([&] { page->annotations().remove(annotation); })) return nullptr;
    registerUndo(page, annotation, Change::add, QCoreApplication::translate("editor", "Delete Annotation"));
    changed(*page);
    return annotation;
  }
  return nullptr;
}

void AnnotationEditing::addMarkupForSelection(EditorTool tool) {
  ui::PageView& view = host_.pageView();
  const std::optional<std::string> subtype = markupSubtype(tool);
  if (!subtype || view.currentSelection().isEmpty() || !allowsCommenting(view.document().get())) return;
  const std::vector<PageMarkup> pairs = markupDrafts(view.currentSelection(), *subtype, host_.markupColor());
  if (pairs.empty()) return;
  // Every page's mark goes in one step, even when called outside a turn of the event loop.
  ui::UndoManager* undo = host_.undoManager();
  if (undo) undo->beginUndoGrouping();
  for (const PageMarkup& pair : pairs) {
    auto annotation = makeAnnotation(pair.draft);
    if (!changeSucceeds([&] { pair.page->annotations().add(annotation); })) continue;
    registerUndo(pair.page, annotation, Change::remove, title(tool));
    changed(*pair.page);
  }
  if (undo) undo->endUndoGrouping();
  view.clearSelection();
}

void AnnotationEditing::registerUndo(const std::shared_ptr<pdf::Page>& page,
                                     const std::shared_ptr<pdf::Annotation>& annotation, Change undoing,
                                     const QString& actionName) {
  ui::UndoManager* undo = host_.undoManager();
  if (!undo) return;
  // The page view is the target: its handlers go with it. The handler registers nothing: no redo.
  undo->registerUndo(&host_.pageView(), [this, page, annotation, undoing] { apply(page, annotation, undoing); });
  undo->setActionName(actionName);
}

void AnnotationEditing::apply(const std::shared_ptr<pdf::Page>& page,
                              const std::shared_ptr<pdf::Annotation>& annotation, Change change) {
  // A page deleted since, or an annotation put on a page meanwhile, cannot take it back.
  if (change == Change::add && (!page->document() || annotation->page())) return;
  const bool done = changeSucceeds([&] {
    if (change == Change::remove)
      page->annotations().remove(annotation);
    else
      page->annotations().add(annotation);
  });
  if (done) changed(*page);
}

void AnnotationEditing::changed(pdf::Page& page) {
  host_.annotationsChanged(page);
  host_.edited(page);
}

}  // namespace editor
