#pragma once
// The frame and eight resize handles around the selected or edited text box. A child of the editor's
// viewport, masked to the box and its handles: the 8-point margin around the box lets clicks through to the
// page view. A press on a handle resizes the box, one elsewhere on it moves it (or, inside a box being edited,
// places the caret); the drag itself is the owner's.

#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>

#include "editor/EditorPDFView.h"

namespace editor {

class FreeTextSelectionChrome final : public QWidget {
  Q_OBJECT
 public:
  using Edge = EditorPDFView::FreeTextEdge;
  static constexpr int kEdgeCount = 8;
  // Where the pointer last was; decides the caret's 8/2-point hysteresis while the box is edited.
  enum class PointerZone { outside, border, interior };

  explicit FreeTextSelectionChrome(EditorPDFView& owner);

  // Places the chrome over a box shown at `box` (viewport coordinates) with the handles centred on `anchors`
  // (viewport coordinates, in edge order); `quarterTurned` for a page turned by 90 or 270 degrees.
  void place(const QRectF& box, const std::array<QPointF, kEdgeCount>& anchors, bool quarterTurned);

  QRectF annotationBox() const { return annotationBox_; }
  // The handle frames, in edge order, in the chrome's coordinates.
  const std::array<QRectF, kEdgeCount>& handles() const { return handles_; }
  PointerZone pointerZone() const { return pointerZone_; }
  void setPointerZone(PointerZone zone) { pointerZone_ = zone; }

  // The handle under a point (chrome coordinates), the last drawn first.
  std::optional<Edge> handleAt(QPointF point) const;
  // The cursor for a point in the chrome; updates the pointer zone.
  Qt::CursorShape cursorForPoint(QPointF point);
  // Left-right for the side handles, up-down for the top and bottom ones, a cross at the corners; on a page
  // turned a quarter the side and top handles trade places, and so do their cursors.
  static Qt::CursorShape resizeCursorForEdge(Edge edge, bool quarterTurned);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  // The box's inside that places the caret while it is edited: 8 points in, 2 once the pointer is inside.
  std::optional<QRectF> caretArea() const;
  bool ownerEditsBox() const;

  QPointer<EditorPDFView> owner_;
  QRectF annotationBox_;
  std::array<QRectF, kEdgeCount> handles_{};
  PointerZone pointerZone_ = PointerZone::outside;
  bool quarterTurned_ = false;
};

}  // namespace editor
