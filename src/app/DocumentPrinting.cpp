/*
 * Prints a document in two stages: a copy is made in memory up front, and the print service later
 * reports back through a callback. The permission check comes first, so a forbidden document is
 * never copied. The callback writes the chosen pages itself when the result is a file, and turns
 * every failure into text for the window's alert.
 */
#include "app/DocumentPrinting.h"

#include <QPointer>

#include <exception>
#include <memory>

#include "app/DocumentWindow.h"
#include "document/AtomicFile.h"
#include "document/PDFFileDocument.h"
#include "document/PermissionSnapshot.h"
#include "document/RAVAvidirError.h"
#include "platform/pdf/Document.h"
#include "platform/ui/PrintService.h"

namespace app {

using document::RAVAvidirError;

QString printJobTitle(const QString& documentTitle) {
  // Only the exact untitled name is replaced: "Untitled PDF 2" stays as the job's title.
  if (documentTitle.isEmpty() || documentTitle == QStringLiteral("Untitled PDF")) return QStringLiteral("RAV Avidir");
  return documentTitle;
}

void writePrintedPages(core::ByteView pdf, const std::vector<int>& pages, const QString& path) {
  const auto source = pdf::Document::open(pdf);
  if (source->isLocked()) source->unlock("");
  const auto target = pdf::Document::createEmpty();
  target->insertPageCopies(*source, pages, 0);
  // Writing is the last step, so a failure while opening or copying leaves the file at the path
  // untouched.
  document::writeFileAtomically(path, target->write());
}

void printDocument(DocumentWindow& window, ui::PrintService& service) {
  document::PDFFileDocument& document = *window.document();
  if (!document::permissionSnapshot(*document.pdf()).allowsPrinting) {
    window.showError(errorDescription(RAVAvidirError::printNotAllowed));
    return;
  }
  // Widget values are collected before the copy is made from the document.
  document.collectWidgetValues();
  std::shared_ptr<const core::Bytes> bytes;
  try {
    // The bytes are shared with the callback, which may need them after this function has
    // returned.
    bytes = std::make_shared<const core::Bytes>(document.printableData());
  } catch (const document::UserError& error) {
    window.showError(errorDescription(error.error()));
    return;
  } catch (const std::exception&) {
    window.showError(errorDescription(RAVAvidirError::unwritable));
    return;
  }
  // The window is held by a guarded pointer: if it has closed, the file is still written but a
  // failure is shown nowhere.
  const auto finished = [window = QPointer(&window), bytes](const ui::PrintService::Result& result) {
    using Outcome = ui::PrintService::Outcome;
    QString failure = result.failure;
    // A failure that came without a reason gets the general message, since empty text would show
    // no alert.
    if (result.outcome == Outcome::failed && failure.isEmpty()) failure = errorDescription(RAVAvidirError::unwritable);
    if (result.outcome == Outcome::toFile) {
      try {
        writePrintedPages(*bytes, result.pages, result.outputFile);
      } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
      }
    }
    if (window && !failure.isEmpty()) window->showError(failure);
  };
  // A sheet of the window once it has one on screen; until then on its own.
  QWidget* sheetOf = window.hostWindow() ? &window : nullptr;
  if (!service.printPDF(*bytes, printJobTitle(window.documentTitle()), sheetOf, finished))
    window.showError(errorDescription(RAVAvidirError::unwritable));
}

}  // namespace app
