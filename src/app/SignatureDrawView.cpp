/*
 * Collects mouse strokes on a pad and converts them to paths for storage. A left press begins a
 * stroke, moves extend it and the release moves it from current_ to strokes_. The canvas emits
 * changed only when a stroke ends or all are cleared, so the view asks for its own repaint while
 * drawing. Painting reads both the finished strokes and the one under way.
 */
#include "app/SignatureDrawView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "editor/Polylines.h"

namespace app {

void SignatureCanvas::beginStroke(QPointF point) { current_ = Stroke{point}; }

void SignatureCanvas::extendStroke(QPointF point) {
  // Points arriving with no stroke begun are dropped, for example the rest of a drag after
  // clear().
  if (current_) current_->push_back(point);
}

void SignatureCanvas::endStroke() {
  if (current_) strokes_.push_back(std::move(*current_));
  // Moving the vector out leaves the optional engaged; the reset is what marks that no stroke is
  // under way.
  current_.reset();
  emit changed();
}

void SignatureCanvas::clear() {
  strokes_.clear();
  current_.reset();
  emit changed();
}

std::vector<gfx::Path> SignatureCanvas::storedPaths(double padHeight) const {
  std::vector<gfx::Path> paths;
  for (const Stroke& stroke : strokes_) {
    std::vector<gfx::Point> points;
    points.reserve(stroke.size());
    // Flips y about the pad: with padHeight 180, a point drawn at y 10 is stored at 170. The
    // height must be that of the pad the points were drawn on.
    for (const QPointF& point : stroke) points.push_back({point.x(), padHeight - point.y()});
    paths.push_back(editor::polylinePath(points));
  }
  return paths;
}

SignatureDrawView::SignatureDrawView(SignatureCanvas* canvas, QWidget* parent) : QWidget(parent), canvas_(canvas) {
  setFocusPolicy(Qt::ClickFocus);
  setCursor(Qt::CrossCursor);
  if (canvas_) connect(canvas_, &SignatureCanvas::changed, this, qOverload<>(&QWidget::update));
}

void SignatureDrawView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (canvas_) canvas_->beginStroke(event->position());
  update();
}

void SignatureDrawView::mouseMoveEvent(QMouseEvent* event) {
  if (canvas_ && (event->buttons() & Qt::LeftButton)) canvas_->extendStroke(event->position());
  update();
}

void SignatureDrawView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // After a clear in mid-drag there is no current stroke, and the release must not report a
  // change.
  if (canvas_ && canvas_->current()) canvas_->endStroke();
  update();
}

void SignatureDrawView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Half a pixel inwards, so that the 1-pixel border lies on pixel centres and inside the widget.
  const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath pad;
  pad.addRoundedRect(frame, kCornerRadius, kCornerRadius);
  painter.fillPath(pad, Qt::white);
  // Strokes can run past the pad, since the mouse stays grabbed during a drag; the clip cuts them
  // at the rounded edge.
  painter.setClipPath(pad);
  QPen pen(Qt::black, kStrokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(pen);
  const auto stroke = [&](const SignatureCanvas::Stroke& points) {
    // A click without a drag is a stroke too: it shows as a dot.
    if (points.size() == 1)
      painter.drawPoint(points.front());
    else
      painter.drawPolyline(points.data(), static_cast<int>(points.size()));
  };
  if (canvas_) {
    for (const SignatureCanvas::Stroke& points : canvas_->strokes()) stroke(points);
    if (canvas_->current()) stroke(*canvas_->current());
  }
  QColor border = palette().color(QPalette::WindowText);
  border.setAlphaF(0.4f);
  painter.setPen(QPen(border, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
  // The clip would cut off the outer half of the border line. Drawn last, the border also covers
  // strokes that touch the edge.
  painter.setClipping(false);
  painter.drawPath(pad);
}

}  // namespace app
