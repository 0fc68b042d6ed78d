#pragma once

#include <functional>

namespace ui {

// The desktop's alert sound for a refused action (no permission, nowhere further to go). Main thread only.
class SystemBeep {
public:
  static void beep();
  // Tests count beeps instead of sounding them; an empty function brings the real beep back.
  static void setHandler(std::function<void()> handler);
};

}  // namespace ui
