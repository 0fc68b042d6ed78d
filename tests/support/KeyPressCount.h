#pragma once

#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QWidget>

namespace testsupport {

// Counts the presses of keys other than modifiers that a widget is given. Not the widget's child: the widget
// may go first (an inline editor closing).
class KeyPressCount : public QObject {
 public:
  explicit KeyPressCount(QWidget* widget) { widget->installEventFilter(this); }
  int presses = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    switch (static_cast<QKeyEvent*>(event)->key()) {
      case Qt::Key_Shift:
      case Qt::Key_Control:
      case Qt::Key_Alt:
      case Qt::Key_Meta:
        break;
      default:
        ++presses;
    }
    return false;
  }
};

}  // namespace testsupport
