/*
 * Passes the canvas controller's calls on to the real editor view, which it holds by reference and
 * so must not outlive. Most calls go straight through; the exceptions skip setting a tool that is
 * already set, work out the page index, and reach the raster cache behind the view. It keeps no
 * state of its own, so reads such as the document or the rendering flag give what the view holds
 * now.
 */
#include "app/EditorCanvasView.h"

#include <QObject>

#include "editor/EditorPDFView.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "rastercache/MatchedRasterCache.h"

namespace app {

void EditorPDFCanvasView::prepare() {
  view_.setDisplayMode(ui::DisplayMode::singlePage);
  view_.setBackgroundColor(QColor::fromRgbF(0.92f, 0.92f, 0.92f));
}

std::shared_ptr<pdf::Document> EditorPDFCanvasView::document() const { return view_.document(); }

void EditorPDFCanvasView::setDocument(std::shared_ptr<pdf::Document> document) {
  view_.setDocument(std::move(document));
}

// None means no document or no current page; otherwise the index is whatever the document's
// indexOf gives for that page.
std::optional<int> EditorPDFCanvasView::currentDocumentPageIndex() const {
  const std::shared_ptr<pdf::Page> page = view_.currentPage();
  if (!view_.document() || !page) return std::nullopt;
  return view_.document()->indexOf(*page);
}

void EditorPDFCanvasView::goToPage(int index) { view_.goToPage(index); }

void EditorPDFCanvasView::setTool(editor::EditorTool tool) {
  // Setting the tool ends a drag; an update while the user draws must not.
  if (view_.tool() != tool)
    view_.setTool(tool);
  else
    view_.refreshToolCursor();
}

void EditorPDFCanvasView::setColors(const gfx::Rgba& markup, const gfx::Rgba& ink, double inkWidth) {
  // Plain assignments that ask for no redraw, so repeating them on every update pass is cheap.
  view_.markupColor = markup;
  view_.inkColor = ink;
  view_.inkWidth = inkWidth;
}

void EditorPDFCanvasView::setLiveTextEnabled(bool on) { view_.setLiveTextEnabled(on); }

bool EditorPDFCanvasView::matchedRendering() const { return view_.acrobatMatchedRendering; }

// The controller reads the old value before this write, and publishes and redisplays itself when
// the two differ.
void EditorPDFCanvasView::setMatchedRendering(bool on) { view_.acrobatMatchedRendering = on; }

// Replaces the whole set: a callback left empty clears the one before it. Taken by value, so the
// controller's own copy stays usable after the moves.
void EditorPDFCanvasView::setCallbacks(EditorCanvasCallbacks callbacks) {
  view_.drawOpsForPage = std::move(callbacks.drawOpsForPage);
  view_.onAskForSignature = std::move(callbacks.onAskForSignature);
  view_.onWidgetEditEnded = std::move(callbacks.onWidgetEditEnded);
  view_.onFieldFill = std::move(callbacks.onFieldFill);
  view_.onEdit = std::move(callbacks.onEdit);
  view_.onPageVisualChange = std::move(callbacks.onPageVisualChange);
  view_.onThumbnailNavigate = std::move(callbacks.onThumbnailNavigate);
  view_.thumbnailPageIndex = std::move(callbacks.thumbnailPageIndex);
  view_.onPageChange = std::move(callbacks.onPageChange);
}

void EditorPDFCanvasView::setHighlightedSelections(std::vector<pdf::TextSelection> selections) {
  view_.setHighlightedSelections(std::move(selections));
}

void EditorPDFCanvasView::setFitToWindow(bool on) { view_.fitToWindow = on; }

void EditorPDFCanvasView::setAutoScales(bool on) { view_.setAutoScales(on); }

void EditorPDFCanvasView::setScaleFactor(double scale) { view_.setScaleFactor(scale); }

void EditorPDFCanvasView::scheduleFitToWindow() { view_.scheduleFitToWindow(); }

void EditorPDFCanvasView::applyFitToWindow() { view_.applyFitToWindow(); }

void EditorPDFCanvasView::layoutDocumentView() { view_.layoutDocumentView(); }

void EditorPDFCanvasView::publishDrawState() { view_.publishDrawState(); }

void EditorPDFCanvasView::redisplayCurrentPage() { view_.redisplayCurrentPage(); }

void EditorPDFCanvasView::cancelPageRequests() { view_.rasterCache().cancelPageRequests(); }

void EditorPDFCanvasView::clearPendingMisses() { view_.clearPendingMisses(); }

// Each call adds another pair of connections, so the controller calls this once. They last as long
// as the view and can outlive the controller, whose closures therefore check that it still exists.
void EditorPDFCanvasView::observeChanges(std::function<void()> pageChanged, std::function<void()> scaleChanged) {
  // Direct: a queued page change would arrive after the update that caused it and be reported back.
  QObject::connect(&view_, &ui::PageView::currentPageChanged, &view_, [pageChanged] { pageChanged(); },
                   Qt::DirectConnection);
  // Direct here too, so a scale set during an update pass arrives while the controller still
  // ignores changes.
  QObject::connect(&view_, &ui::PageView::scaleChanged, &view_, [scaleChanged] { scaleChanged(); },
                   Qt::DirectConnection);
}

}  // namespace app
