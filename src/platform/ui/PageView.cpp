// The page view's life, document, display settings, scale and change notifications. Layout, navigation and
// coordinates, drawing, selection and input live in the PageView*.cpp files beside this one.

#include "platform/ui/PageView.h"

#include <QEvent>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/ui/DrawingWorkers.h"
#include "platform/ui/ReaderCopies.h"
#include "platform/ui/TextGathering.h"

namespace ui {

namespace {
// How long the view waits without input or scrolling before it lets go of hidden pages' memory.
constexpr int kIdleReleaseMs = 2000;
}  // namespace

// --- notifications

PageView::ChangeScope::ChangeScope(PageView* view) : view_(view) { ++view_->changeDepth_; }

// Scopes nest, and the outermost one reports for all. The depth is back at zero before the signals
// go out, so a slot that opens its own scope gets its changes reported when that scope ends.
PageView::ChangeScope::~ChangeScope() {
  if (--view_->changeDepth_ == 0) view_->emitChanges();
}

// Compares the present state with what was last reported, so changes that cancel out within a
// scope, such as a scale going from 1 to 2 and back, send nothing.
void PageView::emitChanges() {
  // Each value is recorded before its signal goes out, so a slot that changes the view again reports only
  // its own change.
  const std::optional<core::Uuid> document =
      document_ ? std::optional<core::Uuid>(document_->stableID()) : std::nullopt;
  if (reported_.document != document) {
    reported_.document = document;
    emit documentChanged();
  }
  const std::optional<core::Uuid> shown =
      current_ >= 0 ? std::optional<core::Uuid>(slots_[size_t(current_)].id) : std::nullopt;
  // The index is compared as well as the identity: the same page moving from index 2 to 3 is also
  // announced.
  if (reported_.page != shown || reported_.pageIndex != current_) {
    reported_.page = shown;
    reported_.pageIndex = current_;
    emit currentPageChanged(current_);
  }
  if (reported_.scale != scale_) {
    reported_.scale = scale_;
    emit scaleChanged(scale_);
  }
  if (reported_.pixelRatio != pixelRatio_) {
    reported_.pixelRatio = pixelRatio_;
    emit backingScaleChanged(pixelRatio_);
  }
  const QRectF visible = visibleRect();
  if (reported_.visibleRect != visible) {
    reported_.visibleRect = visible;
    emit visibleRectChanged(visible);
  }
  if (reported_.selectionRevision != selectionRevision_) {
    reported_.selectionRevision = selectionRevision_;
    emit selectionChanged();
  }
}

// --- life

PageView::PageView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setFrameShape(QFrame::NoFrame);
  // Qt no longer clears the viewport before a paint event, so painting has to cover all of the
  // exposed area.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  horizontalScrollBar()->setSingleStep(20);
  verticalScrollBar()->setSingleStep(20);
  pixelRatio_ = viewport()->devicePixelRatioF();
  // The starting values count as already reported, so the first scope announces only what differs
  // from them.
  reported_.scale = scale_;
  reported_.pixelRatio = pixelRatio_;
  reported_.visibleRect = visibleRect();
  idleTimer_.setSingleShot(true);
  idleTimer_.setInterval(kIdleReleaseMs);
  connect(&idleTimer_, &QTimer::timeout, this, [this] { releaseHiddenPages(); });
  copyProgressTimer_.setInterval(100);
  connect(&copyProgressTimer_, &QTimer::timeout, this, [this] { viewport()->update(); });
  setMemoryPressureSource(sharedMemoryPressureSource());
}

// Runs before the members are destroyed, so drawing stops while the state it uses still exists.
PageView::~PageView() { stopDrawing(); }

bool PageView::event(QEvent* event) {
  if (event->type() == QEvent::ScreenChangeInternal) updatePixelRatio();
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
  // Both events can arrive for one change; updatePixelRatio returns early when the ratio is
  // already known.
  if (event->type() == QEvent::DevicePixelRatioChange) updatePixelRatio();
#endif
  return QAbstractScrollArea::event(event);
}

void PageView::showEvent(QShowEvent* event) {
  QAbstractScrollArea::showEvent(event);
  // The ratio read in the constructor may differ from that of the screen the view appears on.
  updatePixelRatio();
}

void PageView::resizeEvent(QResizeEvent* event) {
  ChangeScope scope(this);
  QAbstractScrollArea::resizeEvent(event);
  // Set directly because updatePixelRatio would lay out a second time, around the centre.
  pixelRatio_ = viewport()->devicePixelRatioF();
  // Resizing keeps what is at the top-left corner in place.
  relayout(QPointF(0, 0));
}

void PageView::updatePixelRatio() {
  const double ratio = viewport()->devicePixelRatioF();
  if (ratio == pixelRatio_) return;
  ChangeScope scope(this);
  pixelRatio_ = ratio;
  relayout(viewportCentre());
}

// --- document

void PageView::setDocument(std::shared_ptr<pdf::Document> document) {
  if (document == document_) return;
  ChangeScope scope(this);
  // Work for the document shown so far stops; what it still returns is dropped.
  cancelDrawingExcept({});
  cancelCopy();
  closeChoiceList();
  focusedWidget_.reset();
  document_ = std::move(document);
  readers_ = document_ ? ReaderCopies::open(*document_) : nullptr;
  workerTexts_.clear();
  failures_.clear();
  displayLists_.clear();
  backings_.clear();
  revisions_.clear();
  annotationDisplay_.clear();
  dragAnchor_.reset();
  highlights_.clear();
  // The revision moves only when there was a selection to lose, so replacing a document with
  // nothing selected sends no selectionChanged.
  if (!selection_.isEmpty() || allSelected_) {
    selection_ = {};
    allSelected_ = false;
    allMaterialised_ = false;
    ++selectionRevision_;
  }
  readPages();
  // current_ indexes slots_, so it is set after the pages are read and before the scope ends, when
  // emitChanges looks up its slot.
  current_ = slots_.empty() ? -1 : 0;
  relayout();
  scrollTo(QPointF(0, 0));
  viewport()->update();
}

void PageView::readPages() {
  slots_.clear();
  slotOfPage_.clear();
  if (!document_) return;
  const int count = document_->pageCount();
  slots_.reserve(size_t(std::max(0, count)));
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<pdf::Page> page = document_->page(i);
    if (!page) continue;
    // A page that cannot be had is skipped, so slot and document indexes can differ: with page 1
    // of three missing, slots 0 and 1 carry document indexes 0 and 2. The raw pointer key stays
    // valid because the slot shares ownership of the page.
    slotOfPage_[page.get()] = int(slots_.size());
    slots_.push_back({page, page->stableID(), pageGeometry(*page, displayBox_), i});
  }
}

void PageView::layoutDocumentView() {
  ChangeScope scope(this);
  // Taken before readPages empties the slots; holding the page lets it be looked up again
  // afterwards, wherever it has moved.
  const std::shared_ptr<pdf::Page> shown = currentPage();
  // A document shown while locked gets its reader copies once it is unlocked.
  if (!readers_ && document_ && !document_->isLocked() && ReaderCopies::showAsOpened(*document_))
    readers_ = ReaderCopies::open(*document_);
  readPages();
  if (slots_.empty()) {
    current_ = -1;
  } else if (shown && slotIndex(*shown) >= 0) {
    current_ = slotIndex(*shown);
  } else {
    // The page shown is gone, so its position is kept as far as possible: index 9 becomes 7 when
    // eight pages remain, and -1 becomes 0.
    current_ = std::clamp(current_, 0, int(slots_.size()) - 1);
  }
  relayout(QPointF(0, 0));
  viewport()->update();
}

// --- display settings

void PageView::setDisplayMode(DisplayMode mode) {
  if (mode == mode_) return;
  ChangeScope scope(this);
  mode_ = mode;
  relayout();
  // Another mode arranges the pages differently, so the view returns to the current page instead
  // of keeping a point in place.
  if (current_ >= 0) goToPage(current_);
}

void PageView::setDisplayBox(pdf::Box box) {
  if (box == displayBox_) return;
  ChangeScope scope(this);
  displayBox_ = box;
  for (PageSlot& slot : slots_) slot.geometry = pageGeometry(*slot.page, displayBox_);
  relayout(viewportCentre());
}

void PageView::setBackgroundColor(const QColor& color) {
  if (color == background_) return;
  background_ = color;
  viewport()->update();
}

void PageView::setPageMargins(const QMarginsF& margins) {
  if (margins == margins_) return;
  ChangeScope scope(this);
  margins_ = margins;
  relayout(viewportCentre());
}

// --- scale

void PageView::setScaleFactor(double scale) {
  ChangeScope scope(this);
  // Auto scaling ends even when the requested scale equals the present one and nothing is laid
  // out.
  autoScales_ = false;
  setScaleKeeping(scale, viewportCentre());
}

void PageView::setMinScaleFactor(double scale) {
  // Written as a negation so that NaN is rejected along with zero and negative values.
  if (!(scale > 0) || scale == minScale_) return;
  minScale_ = scale;
  // Keeps the minimum at or below the maximum, which std::clamp requires: in a range of 0.1 to 5,
  // a new minimum of 8 raises the maximum to 8 as well.
  maxScale_ = std::max(maxScale_, minScale_);
  if (scale_ < minScale_) {
    ChangeScope scope(this);
    setScaleKeeping(minScale_, viewportCentre());
  }
}

void PageView::setMaxScaleFactor(double scale) {
  if (!(scale > 0) || scale == maxScale_) return;
  maxScale_ = scale;
  minScale_ = std::min(minScale_, maxScale_);
  if (scale_ > maxScale_) {
    ChangeScope scope(this);
    setScaleKeeping(maxScale_, viewportCentre());
  }
}

void PageView::setAutoScales(bool on) {
  if (on == autoScales_) return;
  ChangeScope scope(this);
  autoScales_ = on;
  // Switching off keeps the scale last reached, so no layout is needed.
  if (on) relayout(viewportCentre());
}

void PageView::zoom(double factor, QPointF anchor) {
  if (!(factor > 0) || !std::isfinite(factor)) return;
  ChangeScope scope(this);
  autoScales_ = false;
  setScaleKeeping(scale_ * factor, anchor);
}

// Callers hold a ChangeScope, since this opens none and scaleChanged goes out when theirs ends. A
// scale already at its limit returns before the layout: with a maximum of 5, zooming in from 5
// moves nothing.
void PageView::setScaleKeeping(double scale, std::optional<QPointF> anchor) {
  if (!std::isfinite(scale)) return;
  const double clamped = std::clamp(scale, minScale_, maxScale_);
  if (clamped == scale_) return;
  scale_ = clamped;
  relayout(anchor);
}

double PageView::scaleFactorForSizeToFit() const {
  // maximumViewportSize is the viewport as if no scroll bars were shown, so the result does not
  // depend on whether one is visible now and cannot flip back and forth with it.
  LayoutInput input = layoutInput(maximumViewportSize());
  double fit = fitScale(input);
  if (mode_ == DisplayMode::continuous && fit > 0) {
    // Fitting the width of a column taller than the view leaves room for the vertical scroll bar.
    double height = 0;
    for (const gfx::Size& size : input.pageSizes)
      height += size.height * fit + margins_.top() + margins_.bottom();
    // Two pages 800 high at a fit of 1.5, with margins of 10 above and below, need 2440; in a
    // viewport 1000 high the width is reduced by the bar and fitted again. A policy that hides the
    // bar leaves the full width.
    if (height > input.viewport.height() && verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
      input.viewport.setWidth(input.viewport.width() - verticalScrollBar()->sizeHint().width());
      fit = fitScale(input);
    }
  }
  return std::max(0.0, fit);
}

void PageView::applyAutoScale() {
  const double fit = scaleFactorForSizeToFit();
  // A fit of 0 means no usable size, and the present scale stays. The scale is written directly
  // because setScaleKeeping would lay out as well.
  if (fit > 0) scale_ = std::clamp(fit, minScale_, maxScale_);
}

}  // namespace ui
