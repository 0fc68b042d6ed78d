/*
 * Makes PDF bytes from a window's document and hands them to the document controller as a job that
 * saves a copy. Extraction makes its bytes first and reports a failure before the controller is
 * called. Export passes a maker instead, which builds the job when the controller asks for it and
 * may answer later, since text recognition reports through a callback. Each path through the maker
 * ends in a call to `ready`, with an empty job standing for no copy.
 */
#include "app/CopyExport.h"

#include <QPointer>

#include <exception>
#include <memory>

#include "app/DocumentWindow.h"
#include "app/ExportRecognition.h"
#include "document/DocumentWriting.h"
#include "document/PDFFileDocument.h"
#include "document/PDFWritingInfo.h"
#include "document/PageOperations.h"
#include "document/RAVAvidirError.h"
#include "platform/pdf/Document.h"

namespace app {

namespace {

using document::RAVAvidirError;
using document::SaveJob;
using Ready = std::function<void(SaveJob)>;

// A job that hands over bytes already made.
SaveJob bytesJob(core::Bytes bytes) {
  // The bytes are held through a shared pointer because a std::function can be copied; copies of
  // the job then share one buffer.
  return [shared = std::make_shared<const core::Bytes>(std::move(bytes))] { return document::SavedBytes(*shared); };
}

// The message of a failure: a user error's own, anything else "The PDF could not be written.".
QString failureMessage(const std::exception& error) {
  if (const auto* user = dynamic_cast<const document::UserError*>(&error)) return errorDescription(user->error());
  return errorDescription(RAVAvidirError::unwritable);
}

// The options' bytes of the printable copy; `ready` gets the job, or nothing once the failure was shown.
void makeExportJob(QPointer<DocumentWindow> window, const document::PDFWriting::Options& options, const Ready& ready) {
  using namespace document::PDFWriting;
  if (!window) {
    ready({});
    return;
  }
  const WriteOptions writeOptions = document::PDFWriting::writeOptions(options);
  try {
    core::Bytes printable = window->document()->printableData();
    // Nothing to apply, so the bytes are passed on as they are, without being opened and written
    // again.
    if (writeOptions.empty()) {
      ready(bytesJob(std::move(printable)));
      return;
    }
    std::shared_ptr<pdf::Document> opened;
    try {
      opened = pdf::Document::open(printable);
    } catch (const std::exception&) {
      throw document::UserError(RAVAvidirError::unwritable);
    }
    if (!options.performOCR) {
      ready(bytesJob(writeDocument(*opened, writeOptions)));
      return;
    }
    std::shared_ptr<pdf::Document> copy = writableCopy(*opened, writeOptions);
    // The callback holds `copy` to keep it alive during recognition. It has its own try because
    // the outer one may already have been left when it runs, and it checks the window again
    // because that may have closed meanwhile. Passwords are applied last, once the text is in.
    recogniseTextLayers(copy, window, [window, copy, writeOptions, ready](bool completed) {
      if (!completed) {
        ready({});
        return;
      }
      try {
        ready(bytesJob(writeWithPasswords(*copy, writeOptions)));
      } catch (const std::exception& error) {
        if (window) window->showError(failureMessage(error));
        ready({});
      }
    });
  } catch (const std::exception& error) {
    window->showError(failureMessage(error));
    ready({});
  }
}

}  // namespace

void extractSelectedPages(DocumentWindow& window, document::DocumentController& controller,
                          document::DocumentController::Completion done) {
  document::PDFFileDocument& document = *window.document();
  const std::set<int>& selected = document.selectedPageIndices();
  core::Bytes bytes;
  try {
    const auto extracted = document::extractPages({selected.begin(), selected.end()}, *document.pdf());
    document::PDFWriting::setProducer(*extracted);
    bytes = extracted->write();
  } catch (const std::exception& error) {
    window.showError(failureMessage(error));
    if (done) done(false);
    return;
  }
  controller.saveCopy(QStringLiteral("Extracted.pdf"), bytesJob(std::move(bytes)), std::move(done));
}

void exportDocument(DocumentWindow& window, document::DocumentController& controller,
                    const document::PDFWriting::Options& options, document::DocumentController::Completion done) {
  controller.saveCopy(QStringLiteral("Exported.pdf"),
                      document::DocumentController::CopyJobMaker(
                          [window = QPointer(&window), options](const Ready& ready) { makeExportJob(window, options, ready); }),
                      std::move(done));
}

}  // namespace app
