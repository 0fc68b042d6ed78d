#pragma once
// Exported and extracted copies of a window's document, written through the document system's save dialog
// (proposing "Exported.pdf" and "Extracted.pdf"). Failures end in the window's alert; a cancelled dialog
// writes nothing and says nothing. Main thread.

#include "document/DocumentController.h"
#include "document/PDFWritingOptions.h"

namespace app {

class DocumentWindow;

// The selected pages (each once, in order) as a new PDF. No permission is consulted: the pages are the
// user's to keep. The copy is made before the dialog shows; with no valid page there is no dialog.
void extractSelectedPages(DocumentWindow& window, document::DocumentController& controller,
                          document::DocumentController::Completion done = {});

// The printable copy of the document, made once a path is chosen, written with the options: without any,
// exactly the printable bytes; else re-written with burnt-in names, recognised text and passwords as asked.
void exportDocument(DocumentWindow& window, document::DocumentController& controller,
                    const document::PDFWriting::Options& options, document::DocumentController::Completion done = {});

}  // namespace app
