#pragma once
// Controls of the inspector take the mouse wheel only once they have the keyboard focus: a wheel turned
// while the pointer passes over one on the way down the panel scrolls the panel on, instead of changing
// the value of every control it passes.

class QWidget;

namespace app::inspector {

// The control no longer takes the focus from the wheel; while it lacks the focus, wheel events go on to
// the widgets around it.
void scrollPastUnlessFocused(QWidget* control);

}  // namespace app::inspector
