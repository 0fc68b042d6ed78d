#include "editor/TurnedEditorHost.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>

namespace editor {

TurnedEditorHost::TurnedEditorHost(QWidget* editor, QWidget* parent)
    : QGraphicsView(parent) {
  auto* scene = new QGraphicsScene(this);
  setScene(scene);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The page shows through everywhere the editor draws nothing.
  setStyleSheet(QStringLiteral("background: transparent"));
  setBackgroundBrush(Qt::NoBrush);
  viewport()->setAutoFillBackground(false);
  setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
  // Inside the scene the editor is a window of its own, and windows paint their background.
  editor->setAttribute(Qt::WA_NoSystemBackground);
  editor->setAttribute(Qt::WA_TranslucentBackground);
  proxy_ = scene->addWidget(editor);
  proxy_->setFocusPolicy(Qt::StrongFocus);
}

void TurnedEditorHost::place(const QRectF& area, const QSizeF& editorSize, double clockwiseDegrees) {
  setGeometry(area.toAlignedRect());
  const QRectF inside(0, 0, width(), height());
  scene()->setSceneRect(inside);
  setSceneRect(inside);
  QWidget* editor = proxy_->widget();
  editor->resize(editorSize.toSize());
  const QSizeF size(editor->size());
  proxy_->setTransformOriginPoint(size.width() / 2, size.height() / 2);
  proxy_->setRotation(clockwiseDegrees);
  // Centred on the box as it is shown (the host's whole-pixel geometry may differ from `area`).
  const QPointF centre = area.center() - QPointF(geometry().topLeft());
  proxy_->setPos(centre - QPointF(size.width() / 2, size.height() / 2));
}

void TurnedEditorHost::focusEditor(Qt::FocusReason reason) {
  QGraphicsView::setFocus(reason);
  scene()->setFocusItem(proxy_, reason);
  proxy_->widget()->setFocus(reason);
}

QPointF TurnedEditorHost::editorPointAt(QPointF parentPoint) const {
  return proxy_->mapFromScene(viewportTransform().inverted().map(parentPoint - QPointF(geometry().topLeft())));
}

}  // namespace editor
