/*
 * Composes the notice sent when a document's file goes out of reach or returns.
 */
#include "document/MovedFileNotice.h"

namespace document {

const char* const inaccessibleFileMoveName = "ravavidir.inaccessibleFileMove";

QString movedFileMessage(const QString& name) {
  const QString shown = name.isEmpty() ? QStringLiteral("The file") : name;
  return shown + QStringLiteral(" was moved somewhere RAV Avidir can't access. Use Save As to keep your changes.");
}

QVariantMap inaccessibleFileMoveInfo(bool clear, const QString& message, const QString& displayName) {
  QVariantMap info;
  if (clear) info.insert(QStringLiteral("clear"), true);
  // Tested for null, not emptiness: an empty but non-null message is still inserted, while an
  // empty display name is dropped.
  if (!message.isNull()) info.insert(QStringLiteral("message"), message);
  if (!displayName.isEmpty()) info.insert(QStringLiteral("displayName"), displayName);
  return info;
}

}  // namespace document
