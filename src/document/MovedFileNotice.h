#pragma once
// What a window is told when its document's file moves out of reach or comes back: the notice's name, the
// banner text and the notice's user information.

#include <QString>
#include <QVariantMap>

namespace document {

// "ravavidir.inaccessibleFileMove"
extern const char* const inaccessibleFileMoveName;

// "<name> was moved somewhere RAV Avidir can't access. Use Save As to keep your changes."; "The file" stands
// in for an empty name.
QString movedFileMessage(const QString& name);

// The notice's user information: "clear" only when clearing, "message" when given, "displayName" when given
// and not empty.
QVariantMap inaccessibleFileMoveInfo(bool clear, const QString& message = {}, const QString& displayName = {});

}  // namespace document
