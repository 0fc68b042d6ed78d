#pragma once
// Printing a window's document: its printable copy (filled names and printable annotations drawn in) goes to
// the print service; "Print to File" writes the chosen pages of that copy, each as it is (own size, crop box
// and /Rotate). Failures end in the window's alert. Main thread.

#include <QString>

#include <vector>

#include "platform/core/Bytes.h"

namespace ui {
class PrintService;
}

namespace app {

class DocumentWindow;

// The title of the print job: the window's title, or the product's name for none or an untitled document.
QString printJobTitle(const QString& documentTitle);

// Asks the print service to print the document; "Printing is not permitted for this PDF." without the
// permission, "The PDF could not be written." when the copy cannot be printed.
void printDocument(DocumentWindow& window, ui::PrintService& service);

// Writes the pages of the PDF at those indices, in that order, as a new file replacing `path` atomically.
// Throws with the reason when it cannot.
void writePrintedPages(core::ByteView pdf, const std::vector<int>& pages, const QString& path);

}  // namespace app
