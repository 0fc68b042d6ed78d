/*
 * Picks where a failure is reported; an unset keyWindow_ counts as no window, like a null result.
 */
#include "app/WindowPrompts.h"

#include "app/DocumentWindow.h"

namespace app {

void WindowPrompts::showError(const QString& displayName, const QString& message) {
  if (DocumentWindow* window = keyWindow_ ? keyWindow_() : nullptr)
    window->showError(message, displayName);
  else
    prompts_.showError(displayName, message);
}

}  // namespace app
