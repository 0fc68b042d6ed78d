#include "document/DocumentController.h"

#include <QPointer>

#include "document/DocumentControllerEntry.h"

namespace document {

void DocumentController::close(PDFFileDocument* document, Completion done) {
  Entry* entry = entryOf(document);
  if (!entry) {
    if (done) done(false);
    return;
  }
  if (entry->savesInFlight > 0) {
    // Asked again once the write is through: it may have left the document clean, or failed.
    afterSaves(document, [this, document, done = std::move(done)]() mutable { close(document, std::move(done)); });
    return;
  }
  if (!document->isEdited()) {
    closeNow(document);
    if (done) done(true);
    return;
  }
  switch (prompts_.askToSaveChanges(entry->displayName)) {
    case DocumentPrompts::CloseAnswer::cancel:
      if (done) done(false);
      return;
    case DocumentPrompts::CloseAnswer::dontSave:
      closeNow(document);
      if (done) done(true);
      return;
    case DocumentPrompts::CloseAnswer::save:
      save(document, [this, document, done = std::move(done)](bool saved) {
        // Closed only after the write completed; a failure leaves the document open and edited.
        if (saved) afterSaves(document, [this, document] { closeNow(document); });
        if (done) done(saved);
      });
      return;
  }
}

void DocumentController::quit(Completion done) {
  auto pending = std::make_shared<std::vector<PDFFileDocument*>>(documents());
  askNextBeforeQuit(std::move(pending), 0, std::move(done));
}

void DocumentController::askNextBeforeQuit(std::shared_ptr<std::vector<PDFFileDocument*>> pending, std::size_t index,
                                           Completion done) {
  for (; index < pending->size(); ++index) {
    PDFFileDocument* document = (*pending)[index];
    Entry* entry = entryOf(document);
    // A document closed in the meantime, or one that is clean, needs no question.
    if (!entry || !document->isEdited()) continue;
    switch (prompts_.askToSaveChanges(entry->displayName)) {
      case DocumentPrompts::CloseAnswer::cancel:
        if (done) done(false);
        return;
      case DocumentPrompts::CloseAnswer::dontSave:
        continue;
      case DocumentPrompts::CloseAnswer::save:
        // The next question waits for this save: a failure stops the quit with the document still open.
        save(document, [this, pending, index, done = std::move(done)](bool saved) mutable {
          if (!saved) {
            if (done) done(false);
            return;
          }
          askNextBeforeQuit(pending, index + 1, std::move(done));
        });
        return;
    }
  }
  // Saves started earlier finish before the application goes.
  afterAllSaves([done = std::move(done)] {
    if (done) done(true);
  });
}

}  // namespace document
