#include "editor/TextInputWidgets.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace editor {

bool isTextInputWidget(const QWidget* widget) {
  if (!widget) return false;
  if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
      qobject_cast<const QPlainTextEdit*>(widget))
    return true;
  if (const auto* combo = qobject_cast<const QComboBox*>(widget)) return combo->isEditable();
  // The inline editor of a turned page sits in a graphics view, which holds the keyboard focus for it.
  if (const auto* view = qobject_cast<const QGraphicsView*>(widget)) {
    const QGraphicsScene* scene = view->scene();
    const auto* proxy = scene ? dynamic_cast<const QGraphicsProxyWidget*>(scene->focusItem()) : nullptr;
    return proxy && isTextInputWidget(proxy->widget());
  }
  return qobject_cast<const QAbstractSpinBox*>(widget) != nullptr;
}

}  // namespace editor
