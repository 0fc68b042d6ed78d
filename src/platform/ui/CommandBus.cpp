/*
 * Relays a posted command as a Qt signal, keeping no state.
 */
#include "platform/ui/CommandBus.h"

namespace ui {

void CommandBus::post(const QString& name, const QVariant& object, const QVariantMap& userInfo) {
  emit posted(name, object, userInfo);
}

}  // namespace ui
