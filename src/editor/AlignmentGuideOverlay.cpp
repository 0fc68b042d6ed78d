/*
 * Paints each guide in two passes, a wide white line and then a narrower yellow one on top.
 * setGuides replaces the whole set and asks for a repaint; paintEvent then maps the page points to
 * the widget afresh each time, so no view positions are stored. Page and view are held weakly, and
 * nothing is drawn once either is gone.
 */
#include "editor/AlignmentGuideOverlay.h"

#include <QPainter>
#include <QWindow>

#include <algorithm>

#include "editor/AnnotationColors.h"
#include "editor/EditorPDFView.h"
#include "platform/pdf/Page.h"

namespace editor {

AlignmentGuideOverlay::AlignmentGuideOverlay(EditorPDFView& owner) : QWidget(owner.viewport()), owner_(&owner) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setAutoFillBackground(false);
}

void AlignmentGuideOverlay::setGuides(std::vector<FreeTextEditorMetrics::Guide> guides,
                                      const std::shared_ptr<pdf::Page>& page) {
  guides_ = std::move(guides);
  page_ = page;
  update();
}

// At ratio 2 a plain guide gets a line of 0.75 and a halo of 1.75 points, a column guide 1.25 and
// 2.25. Ratios below 1 count as 1.
AlignmentGuideOverlay::Stroke AlignmentGuideOverlay::strokeWidths(bool column, double pixelRatio) {
  const double a = std::max(1.0, pixelRatio);
  const double line = (column ? 2.5 : 1.5) / a;
  return {2 / a + line, line};
}

double AlignmentGuideOverlay::guidePixelRatio() const {
  const QWidget* top = window();
  const QWindow* handle = top ? top->windowHandle() : nullptr;
  return handle ? std::max(1.0, handle->devicePixelRatio()) : 2.0;
}

void AlignmentGuideOverlay::paintEvent(QPaintEvent*) {
  const std::shared_ptr<pdf::Page> page = page_.lock();
  if (!page || !owner_ || guides_.empty()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double ratio = guidePixelRatio();
  const gfx::Rgba yellow = markupYellow;
  for (const FreeTextEditorMetrics::Guide& guide : guides_) {
    // The view point is taken as the parent viewport's, hence the step into the overlay's own
    // coordinates.
    const QPointF start = mapFromParent(owner_->pageToView(guide.start, *page));
    const QPointF end = mapFromParent(owner_->pageToView(guide.end, *page));
    const Stroke widths = strokeWidths(guide.column, ratio);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.9f), widths.halo, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(start, end);
    painter.setPen(QPen(QColor::fromRgbF(yellow.r, yellow.g, yellow.b), widths.line, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(start, end);
  }
}

}  // namespace editor
