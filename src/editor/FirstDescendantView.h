#pragma once

#include <QWidget>

namespace editor {

// The widget itself when it is a View (subclasses count), else the first View of a depth-first walk of its
// child widgets in their order; none when there is no such widget. Used to find a window's editor view.
template <class View>
View* firstDescendantView(QWidget* view) {
  if (!view) return nullptr;
  if (View* match = qobject_cast<View*>(view)) return match;
  for (QObject* child : view->children())
    if (auto* widget = qobject_cast<QWidget*>(child))
      if (View* match = firstDescendantView<View>(widget)) return match;
  return nullptr;
}

}  // namespace editor
