#pragma once
// Which window a posted command is meant for.

#include <QVariant>

namespace document {
class PDFFileDocument;
}

namespace app {

// No object: the key window's (`keyWindow`); a document: only its own window's, whatever window is key; any
// other object: nobody's.
bool isNotificationForDocument(const QVariant& object, const document::PDFFileDocument* document, bool keyWindow);

// The object when it is a document, else null.
document::PDFFileDocument* documentObject(const QVariant& object);

}  // namespace app
