#pragma once
// How a document becomes the bytes of its file. The first half runs on the main thread and copies what the
// save needs; the job it returns runs on the save worker, touches nothing of the document and throws when
// the bytes cannot be made.

#include <functional>

#include "document/SavedBytes.h"

namespace document {

class PDFFileDocument;

using SaveJob = std::function<SavedBytes()>;
using DocumentSaver = std::function<SaveJob(PDFFileDocument&)>;

// The document's own saving road.
DocumentSaver pdfFileDocumentSaver();

}  // namespace document
