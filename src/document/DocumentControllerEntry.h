#pragma once
// One open document as the document system keeps it. Private to the DocumentController*.cpp files.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "document/DocumentController.h"
#include "document/FileStamp.h"
#include "document/PDFFileDocument.h"

namespace document {

struct DocumentController::Entry {
  std::uint64_t number = 0;  // what an answer to a question finds the entry by
  std::unique_ptr<PDFFileDocument> document;
  // Where saves go; empty for an untitled document and while the file is out of reach.
  QString filePath;
  QString displayName;
  // The path the file had when it went out of reach; it is reattached when that path is readable again.
  QString lostPath;
  // The file at `filePath` as it was read or last saved; none when that is not known.
  std::optional<FileStamp> stamp;
  bool movedOut = false;
  int savesInFlight = 0;
  std::vector<std::function<void()>> afterSaves;
};

}  // namespace document
