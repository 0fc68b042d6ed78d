#pragma once
// Widgets' places in their top-level window, the coordinates window presses arrive in.

#include <QRectF>
#include <QWidget>

namespace editor {

inline QRectF windowRect(const QWidget& widget) {
  return QRectF(QPointF(widget.mapTo(widget.window(), QPoint(0, 0))), QSizeF(widget.size()));
}

// On screen in a window: a hidden widget (a collapsed sidebar's, say) is nowhere a press or a focus can find it.
inline bool shownInWindow(const QWidget* widget) { return widget && widget->isVisible(); }

}  // namespace editor
