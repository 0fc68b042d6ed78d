#include "app/InspectorWheel.h"

#include <QEvent>
#include <QWidget>

namespace app::inspector {
namespace {

class WheelPastFilter : public QObject {
 public:
  explicit WheelPastFilter(QWidget* control) : QObject(control), control_(control) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != control_ || event->type() != QEvent::Wheel || control_->hasFocus()) return false;
    // Ignored and kept from the control: the application hands it on to the control's parents.
    event->ignore();
    return true;
  }

 private:
  QWidget* control_;
};

}  // namespace

void scrollPastUnlessFocused(QWidget* control) {
  if (control->focusPolicy() == Qt::WheelFocus) control->setFocusPolicy(Qt::StrongFocus);
  control->installEventFilter(new WheelPastFilter(control));
}

}  // namespace app::inspector
