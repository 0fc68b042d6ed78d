/*
 * Decides from the object posted with a command, and from which window is key, whether a given
 * document's window should act on it.
 */
#include "app/CommandRouting.h"

#include "document/PDFFileDocument.h"

namespace app {

document::PDFFileDocument* documentObject(const QVariant& object) {
  // Other types, such as a tool's raw value sent as a string, stop here, before the pointer is
  // read.
  if (!object.metaType().flags().testFlag(QMetaType::PointerToQObject)) return nullptr;
  return qobject_cast<document::PDFFileDocument*>(object.value<QObject*>());
}

bool isNotificationForDocument(const QVariant& object, const document::PDFFileDocument* document, bool keyWindow) {
  // A null pointer stands for no object too.
  if (!object.isValid() || object.isNull()) return keyWindow;
  if (const auto* posted = documentObject(object)) return posted == document;
  return false;
}

}  // namespace app
