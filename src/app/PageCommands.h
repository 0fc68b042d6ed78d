#pragma once
// The page commands of a document window: turning, deleting, inserting an image as a page and merging
// another PDF. Each needs the assembly permission and does nothing without it; each changes the document in
// place and reports the change (which marks it edited). None registers an undo step. Main thread.

#include <QString>

namespace document {
class PDFFileDocument;
}

namespace app::PageCommands {

// Turns each selected page by `delta` degrees (a multiple of 90); indices that name no page are skipped.
void rotateSelectedPages(document::PDFFileDocument& document, int delta);

// Removes the selected pages, never the last one left; the current page stays in range and becomes the only
// selected one, also when nothing was removed.
void deleteSelectedPages(document::PDFFileDocument& document);

// Inserts the image file as a page after the current page (at the end when that is past it). An image that
// does not load inserts nothing and says nothing.
void insertImagePage(document::PDFFileDocument& document, const QString& path);

// Appends copies of every page of the PDF file. Throws UserError(mergeFailed) when it does not open as a
// PDF and UserError(locked) when it needs a password; nothing is inserted then.
void mergePDF(document::PDFFileDocument& document, const QString& path);

}  // namespace app::PageCommands
