// The editor view's life cycle: set-up, entering and leaving a window, document replacement, the layout pass,
// fitting to the window, live text and teardown.

#include "editor/EditorPDFView.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

#include <cmath>

#include "document/AnnotationDrawFilter.h"
#include "editor/AlignmentGuideOverlay.h"
#include "editor/EditorViewTools.h"
#include "platform/core/MainThread.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/ui/FontPanel.h"
#include "rastercache/MatchedRasterCache.h"

namespace editor {

// Sees each key and mouse press of the top-level window once, before any widget does (EditorWindowMonitor.cpp).
// Presses always pass on; a key press is kept from the widgets when it turned the page or stepped the thumbnails.
class EditorPDFView::WindowInputFilter : public QObject {
 public:
  explicit WindowInputFilter(EditorPDFView& view) : QObject(&view), view_(view) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* window = qobject_cast<QWindow*>(watched);
    switch (event->type()) {
      case QEvent::KeyPress:
        return view_.handleMonitoredKeyDown(window, *static_cast<QKeyEvent*>(event));
      case QEvent::MouseButtonPress:
        view_.handleMonitoredMouseDown(window, *static_cast<QMouseEvent*>(event));
        return false;
      default:
        return false;
    }
  }

 private:
  EditorPDFView& view_;
};

EditorPDFView::EditorPDFView(QWidget* parent) : EditorPDFView(rastercache::MatchedRasterCache::shared(), parent) {}

namespace {
constexpr std::size_t kHiddenPageBackingBudget = std::size_t(16) << 20;
}  // namespace

EditorPDFView::EditorPDFView(rastercache::MatchedRasterCache& cache, QWidget* parent)
    : ui::PageView(parent),
      cache_(cache),
      tools_(std::make_unique<Tools>(*this)),
      inputFilter_(new WindowInputFilter(*this)) {
  tools_->handler.toolChanged();
  // One page shows at a time and the matched rasters keep what was seen: a few drawn pages beside the shown
  // one are all that turning back needs, where a scrolling view keeps many.
  setBackingBudget(kHiddenPageBackingBudget);
  // Set once: a widget that replays its own appearance, and, while live text draws, a widget a name
  // operation paints, is left to the program's own drawing.
  setAnnotationSkipPredicate([this](const pdf::Page& page, const pdf::Annotation& annotation) {
    return document::AnnotationDrawFilter::skipsOnScreen(page, annotation) ||
           coveredByNameOps(const_cast<pdf::Page&>(page), annotation);
  });
  // The inline editor stays over its annotation while the view scrolls and zooms.
  connect(this, &ui::PageView::visibleRectChanged, this, [this] {
    positionInlineEditor();
    positionFreeTextChrome();
    if (alignmentGuideOverlay) alignmentGuideOverlay->update();
  });
  // The font panel's choices while this view edits a text box.
  connect(&ui::FontPanel::shared(), &ui::FontPanel::fontChosen, this, [this](const ui::FontPanel::Choice& choice) {
    const std::shared_ptr<pdf::Annotation> box = editingWidget.lock();
    if (ui::FontPanel::shared().target() == this && box) applyEditorFont(box, choice.postScriptName, choice.pointSize);
  });
}

EditorPDFView::~EditorPDFView() {
  stopDrawing();  // the workers read the draw state and the miss table
  cancelTimers();
  abandonFreeTextDrag();  // pops a pushed cursor
  if (document()) cache_.forgetDocument(document());
  removeWindowInputFilter();
}

void EditorPDFView::cancelTimers() {
  if (interactionWork_) cache_.clock().cancelTimer(*interactionWork_);
  interactionWork_.reset();
  for (const core::Clock::TimerId id : pruneTimers_) cache_.clock().cancelTimer(id);
  pruneTimers_.clear();
}

void EditorPDFView::setDocument(std::shared_ptr<pdf::Document> document) {
  const std::shared_ptr<pdf::Document> previous = this->document();
  ui::PageView::setDocument(std::move(document));
  didReplaceDocument(previous);
}

void EditorPDFView::didReplaceDocument(const std::shared_ptr<pdf::Document>& previous) {
  const std::shared_ptr<pdf::Document>& current = document();
  if (current == previous) return;
  if (widgetEditor_) tearDownInlineEditor(nullptr);  // its annotation is the old document's
  abandonFreeTextDrag();
  clearFreeTextSelection();
  cachedTextLineSnaps.reset();
  takenOverlays_.clear();
  if (previous) cache_.forgetDocument(previous);
  publishDrawState();
  if (!liveTextEnabled_) setPagesDisplayAnnotations(false);
}

void EditorPDFView::setPagesDisplayAnnotations(bool on) {
  for (int i = 0; i < pageCount(); ++i)
    if (const std::shared_ptr<pdf::Page> shown = page(i)) setDisplaysAnnotations(*shown, on);
}

void EditorPDFView::setLiveTextEnabled(bool on) {
  if (on == liveTextEnabled_) return;
  liveTextEnabled_ = on;
  setPagesDisplayAnnotations(on);
  viewport()->update();
  publishDrawState();
}

void EditorPDFView::didLayout() {
  ++layoutDepth_;
  ui::PageView::didLayout();
  applyFitToWindow();
  positionInlineEditor();
  positionFreeTextChrome();
  scheduleFreeTextChromeRaise();
  if (alignmentGuideOverlay) alignmentGuideOverlay->setGeometry(viewport()->rect());
  // Nested passes (a fit changes the scale, which lays out again) publish once, when the outermost ends.
  if (layoutDepth_ == 1) {
    if (suppressingMatchedRaster_)
      publishDrawFlags();
    else
      publishDrawState();
  }
  --layoutDepth_;
}

void EditorPDFView::applyFitToWindow() {
  if (!fitToWindow || !document()) return;
  const QSize size = viewport()->size();
  if (size.width() <= 40 || size.height() <= 40) return;
  setAutoScales(true);
  const double fit = scaleFactorForSizeToFit();
  if (fit > 0.05 && std::abs(fit - scaleFactor()) > 0.02) setScaleFactor(fit);
}

void EditorPDFView::scheduleFitToWindow() {
  if (!fitToWindow) return;
  core::postToMain(this, [this] {
    applyFitToWindow();
    core::postToMain(this, [this] { applyFitToWindow(); });
  });
}

bool EditorPDFView::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::Show:
      enteredWindow();
      break;
    case QEvent::ParentAboutToChange:
      leftWindow();
      break;
    case QEvent::ParentChange:
      if (isVisible()) enteredWindow();
      break;
    default:
      break;
  }
  return ui::PageView::event(event);
}

void EditorPDFView::enteredWindow() {
  QWidget* top = window();
  QWindow* handle = top ? top->windowHandle() : nullptr;
  if (!handle || handle == filteredWindow_) return;
  scheduleFitToWindow();
  if (!rasterObserversInstalled_) {
    rasterObserversInstalled_ = true;
    connect(this, &ui::PageView::scaleChanged, this, [this] { pageViewInteracted(true); });
    connect(this, &ui::PageView::visibleRectChanged, this, [this] { pageViewInteracted(false); });
    connect(&cache_, &rastercache::MatchedRasterCache::matchedRasterReady, this, [this] { matchedRasterReady(); });
  }
  noteInteraction();
  viewport()->setMouseTracking(true);
  installWindowInputFilter();
}

void EditorPDFView::leftWindow() { removeWindowInputFilter(); }

void EditorPDFView::installWindowInputFilter() {
  removeWindowInputFilter();
  QWidget* top = window();
  QWindow* handle = top ? top->windowHandle() : nullptr;
  if (!handle) return;
  handle->installEventFilter(inputFilter_);
  filteredWindow_ = handle;
}

void EditorPDFView::removeWindowInputFilter() {
  if (filteredWindow_) filteredWindow_->removeEventFilter(inputFilter_);
  filteredWindow_ = nullptr;
}

}  // namespace editor
