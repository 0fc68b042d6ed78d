#pragma once
// Holds an inline editor turned the way a rotated page shows: a frameless, transparent graphics view laid
// over the box, with the same editor widget inside it through a proxy, so that its keys, focus rule and
// caret are the unturned editor's own.

#include <QGraphicsView>

class QGraphicsProxyWidget;

namespace editor {

class TurnedEditorHost final : public QGraphicsView {
 public:
  // Takes the editor (which must have no parent) into the host's scene.
  TurnedEditorHost(QWidget* editor, QWidget* parent);

  // The host covers `area` (the box in its parent's coordinates); the editor, `editorSize` before the turn,
  // is turned clockwise on screen by `clockwiseDegrees` about its centre, which stays the area's centre.
  void place(const QRectF& area, const QSizeF& editorSize, double clockwiseDegrees);
  // Focus on the editor inside.
  void focusEditor(Qt::FocusReason reason);
  // A point of the host's parent in the editor's coordinates.
  QPointF editorPointAt(QPointF parentPoint) const;

 private:
  QGraphicsProxyWidget* proxy_ = nullptr;
};

}  // namespace editor
