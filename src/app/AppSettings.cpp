/*
 * Reads and writes on/off settings in the shared store; a key with nothing stored reads as false,
 * except acrobatMatchedRendering, which reads as true.
 */
#include "app/AppSettings.h"

#include "platform/core/Settings.h"

namespace app::settings {

namespace {
bool defaultOf(const QString& key) { return key == acrobatMatchedRendering; }
}  // namespace

bool value(const QString& key) { return core::Settings::shared().boolValue(key, defaultOf(key)); }

void setValue(const QString& key, bool on) { core::Settings::shared().setValue(key, on); }

}  // namespace app::settings
