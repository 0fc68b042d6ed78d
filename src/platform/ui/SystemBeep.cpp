/*
 * Sounds the desktop's beep through QApplication unless a replacement is installed.
 */
#include "platform/ui/SystemBeep.h"

#include <QApplication>

#include <utility>

namespace ui {
namespace {

// A local static is built on first use, whatever the start-up order.
std::function<void()>& handler() {
  static std::function<void()> installed;
  return installed;
}

}  // namespace

void SystemBeep::beep() {
  if (handler())
    handler()();
  else
    QApplication::beep();
}

void SystemBeep::setHandler(std::function<void()> replacement) { handler() = std::move(replacement); }

}  // namespace ui
