#include "app/EditorCanvasController.h"

#include <QMetaObject>
#include <QProcessEnvironment>

#include <cmath>
#include <set>
#include <utility>

#include "document/PDFFileDocument.h"
#include "platform/core/Settings.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "raster/MatchedRasterSwitch.h"

namespace app {

namespace {

constexpr int kPageRecordDelayMs = 200;

gfx::Rgba rgba(const QColor& color) { return gfx::Rgba{color.redF(), color.greenF(), color.blueF(), color.alphaF()}; }

// The page's index in the document's pages, none for a page of another document (or none at all).
std::optional<int> indexInDocument(const document::PDFFileDocument& document, const std::shared_ptr<pdf::Page>& page) {
  if (!page) return std::nullopt;
  const int index = document.pdf()->indexOf(*page);
  if (index < 0 || index >= document.pdf()->pageCount()) return std::nullopt;
  return index;
}

}  // namespace

EditorCanvasController::EditorCanvasController(std::unique_ptr<EditorCanvasView> view, StateSource state,
                                               QObject* parent)
    : QObject(parent), view_(std::move(view)), state_(std::move(state)), pageRecordWork_(kPageRecordDelayMs) {
  connect(&core::Settings::shared(), &core::Settings::changed, this, &EditorCanvasController::scheduleUpdate);
  const EditorCanvasState initial = state_();
  view_->setAutoScales(true);
  view_->prepare();
  view_->setLiveTextEnabled(initial.liveTextEnabled);
  follow(initial.document);
  updateBody(initial);
  view_->scheduleFitToWindow();
}

EditorCanvasController::~EditorCanvasController() = default;

void EditorCanvasController::scheduleUpdate() {
  if (updateScheduled_) return;
  updateScheduled_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (updateScheduled_) update();
      },
      Qt::QueuedConnection);
}

void EditorCanvasController::update() {
  updateScheduled_ = false;
  const EditorCanvasState state = state_();
  follow(state.document);
  updateBody(state);
}

void EditorCanvasController::follow(document::PDFFileDocument* document) {
  if (!observing_) {
    observing_ = true;
    QPointer<EditorCanvasController> self(this);
    view_->observeChanges(
        [self] {
          if (self) self->pageDidChange();
        },
        [self] {
          if (self) self->scaleDidChange();
        });
  }
  if (document_ == document) return;
  if (document_) disconnect(document_, nullptr, this, nullptr);
  document_ = document;
  if (document_) connect(document_, &document::PDFFileDocument::changed, this, &EditorCanvasController::scheduleUpdate);
}

void EditorCanvasController::updateBody(const EditorCanvasState& state) {
  // Every step runs on every pass, unless it says otherwise.
  view_->setTool(state.tool);
  view_->setColors(rgba(state.markupColor), rgba(state.inkColor), state.inkWidth);
  view_->setLiveTextEnabled(state.liveTextEnabled);
  applyMatchedRendering();
  callbacks_ = callbacks(state);
  view_->setCallbacks(callbacks_);

  // Page changes the view makes from here on are this pass's own, not the user's.
  struct Applying {
    bool& flag;
    explicit Applying(bool& f) : flag(f) { flag = true; }
    ~Applying() { flag = false; }
  } applying(isApplying_);
  swapDocument();
  navigate();
  view_->setHighlightedSelections(state.findHighlights);
  applyZoom(state);
  applyDocumentCounters();
}

void EditorCanvasController::applyMatchedRendering() {
  // Read on every pass: the environment wins over the setting, and either may have changed.
  const bool on = raster::matchedRasterEnabled(core::Settings::shared(), QProcessEnvironment::systemEnvironment());
  const bool was = view_->matchedRendering();
  view_->setMatchedRendering(on);
  if (on == was) return;
  if (!on) view_->cancelPageRequests();
  view_->publishDrawState();
  view_->redisplayCurrentPage();
}

EditorCanvasCallbacks EditorCanvasController::callbacks(const EditorCanvasState& state) {
  using document::PDFFileDocument;
  const QPointer<PDFFileDocument> document = state.document;
  EditorCanvasCallbacks made;
  made.drawOpsForPage = [document](pdf::Page& page) -> std::vector<forms::NameDrawOp> {
    if (!document) return {};
    const int index = document->pdf()->indexOf(page);
    if (index < 0) return {};
    return document->nameDrawOps(index);
  };
  made.onAskForSignature = state.onAskForSignature;
  made.onWidgetEditEnded = [document] {
    if (document) document->collectWidgetValues();
  };
  made.onFieldFill = [document](const QString& name, const QString& value) {
    if (document) document->mergeFieldValues({{name, value}});
  };
  made.onEdit = [document](std::shared_ptr<pdf::Page> page) {
    if (!document) return;
    // A page that is not the document's counts as a change of the whole document.
    if (const std::optional<int> index = indexInDocument(*document, page))
      document->documentDidChange(std::set<int>{*index});
    else
      document->documentDidChange();
  };
  made.onPageVisualChange = [document](std::shared_ptr<pdf::Page> page) {
    if (!document) return;
    if (const std::optional<int> index = indexInDocument(*document, page))
      document->thumbnails().invalidate({*index}, true);
  };
  made.onThumbnailNavigate = [document](int index) {
    if (document) document->goToPage(index, true);
  };
  made.thumbnailPageIndex = [document] { return document ? document->currentPageIndex() : 0; };
  made.onPageChange = [self = QPointer<EditorCanvasController>(this), document](int index) {
    if (self) self->schedulePageRecord(index, document);
  };
  return made;
}

void EditorCanvasController::swapDocument() {
  if (!document_) return;
  // The same pdf object with new counters is laid out by the counters, not set again.
  if (view_->document() && view_->document() == document_->pdf()) return;
  view_->setDocument(document_->pdf());
  view_->scheduleFitToWindow();
}

void EditorCanvasController::navigate() {
  if (!document_ || lastNavigation_ == document_->navigationGeneration()) return;
  // A locked document or a page that is not there leaves the request standing for a later pass.
  if (document_->pdf()->isLocked() || !document_->pdf()->page(document_->currentPageIndex())) return;
  view_->goToPage(document_->currentPageIndex());
  lastNavigation_ = document_->navigationGeneration();
  // A page the view reported before this is out of date: sent now, it would take the document back there.
  pageRecordWork_.cancel();
}

void EditorCanvasController::applyZoom(const EditorCanvasState& state) {
  // PageZoom's equality is the case and the scale; a scale that is not a number equals nothing.
  const bool changed = !lastZoom_ || *lastZoom_ != state.zoom;
  if (changed) {
    view_->cancelPageRequests();
    view_->clearPendingMisses();
  }
  // Written on every pass: a scale the user reached by other means since gives way to the window's.
  if (const auto* custom = std::get_if<PageZoom::Custom>(&state.zoom.value)) {
    view_->setFitToWindow(false);
    view_->setAutoScales(false);
    if (!std::isnan(custom->scale)) view_->setScaleFactor(custom->scale);
  } else if (std::holds_alternative<PageZoom::Actual>(state.zoom.value)) {
    view_->setFitToWindow(false);
    view_->setAutoScales(false);
    view_->setScaleFactor(1.0);
  } else {
    view_->setFitToWindow(true);
    view_->setAutoScales(true);
    // "Fit" pressed again, or just chosen: the layout it starts settles first.
    if (state.zoomEpoch != lastZoomEpoch_ || !lastZoom_ || !lastZoom_->isFit())
      view_->scheduleFitToWindow();
    else
      view_->applyFitToWindow();
  }
  lastZoom_ = state.zoom;
  lastZoomEpoch_ = state.zoomEpoch;
}

void EditorCanvasController::applyDocumentCounters() {
  if (!document_) return;
  if (lastGeneration_ != document_->generation()) {
    // The redisplay also covers a form revision that came with it; the next pass redisplays for that again.
    view_->layoutDocumentView();
    view_->redisplayCurrentPage();
    lastGeneration_ = document_->generation();
  } else if (lastFormRevision_ != document_->formRevision()) {
    view_->redisplayCurrentPage();
    lastFormRevision_ = document_->formRevision();
  }
}

void EditorCanvasController::pageDidChange() {
  if (isApplying_) return;
  const std::optional<int> index = view_->currentDocumentPageIndex();
  if (!index) return;
  // The pages and zoom the user moved past are not worth rendering.
  view_->cancelPageRequests();
  view_->clearPendingMisses();
  if (callbacks_.onPageChange) callbacks_.onPageChange(*index);
}

void EditorCanvasController::scaleDidChange() {
  if (isApplying_) return;
  view_->cancelPageRequests();
  view_->clearPendingMisses();
}

void EditorCanvasController::schedulePageRecord(int index, QPointer<document::PDFFileDocument> document) {
  pageRecordWork_.schedule([document, index] {
    if (document) document->noteVisiblePage(index);
  });
}

}  // namespace app
