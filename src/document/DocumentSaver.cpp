#include "document/DocumentSaver.h"

#include "document/PDFFileDocument.h"
#include "platform/pdf/Document.h"

namespace document {

// The one place that knows how a PDFFileDocument turns into bytes.
// Until the document offers a value snapshot of its save, the live document is written out here on the main
// thread and the worker only hands the finished bytes on.
DocumentSaver pdfFileDocumentSaver() {
  return [](PDFFileDocument& document) -> SaveJob {
    core::Bytes bytes = document.pdf()->write();
    return [bytes = std::move(bytes)]() { return bytes; };
  };
}

}  // namespace document
