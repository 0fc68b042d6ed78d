#include "document/DocumentSaver.h"

#include <memory>

#include "document/PDFFileDocument.h"

namespace document {

// The snapshot is taken on the main thread; the job makes the file's bytes from it alone on the worker.
DocumentSaver pdfFileDocumentSaver() {
  return [](PDFFileDocument& document) -> SaveJob {
    auto snapshot = std::make_shared<const PDFFileDocument::SaveSnapshot>(document.makeSaveSnapshot());
    return [snapshot]() { return PDFFileDocument::fileWrapperData(*snapshot); };
  };
}

}  // namespace document
