#include "document/DocumentController.h"

#include "document/DocumentControllerEntry.h"

namespace document {

using CloseAnswer = DocumentPrompts::CloseAnswer;

void DocumentController::close(PDFFileDocument* document, Completion done) {
  Entry* entry = entryOf(document);
  if (!entry) {
    if (done) done(false);
    return;
  }
  closeEntry(entry->number, std::move(done));
}

void DocumentController::closeEntry(std::uint64_t number, Completion done) {
  Entry* entry = entryWithNumber(number);
  if (!entry) {
    // Closed meanwhile, by another way.
    if (done) done(true);
    return;
  }
  if (entry->savesInFlight > 0) {
    // Asked again once the write is through: it may have left the document clean, or failed.
    afterSaves(number, [this, number, done = std::move(done)]() mutable { closeEntry(number, std::move(done)); });
    return;
  }
  if (!entry->document->isEdited()) {
    closeNow(number);
    if (done) done(true);
    return;
  }
  prompts_.askToSaveChanges(entry->displayName, onAnswer<CloseAnswer>([this, number, done](CloseAnswer answer) {
                              closeAnswered(number, answer, done);
                            }));
}

void DocumentController::closeAnswered(std::uint64_t number, CloseAnswer answer, Completion done) {
  switch (answer) {
    case CloseAnswer::cancel:
      if (done) done(false);
      return;
    case CloseAnswer::dontSave:
      // A save started while the question was open finishes first.
      afterSaves(number, [this, number, done = std::move(done)] {
        closeNow(number);
        if (done) done(true);
      });
      return;
    case CloseAnswer::save: {
      Entry* entry = entryWithNumber(number);
      if (!entry) {
        if (done) done(true);
        return;
      }
      save(entry->document.get(), [this, number, done = std::move(done)](bool saved) {
        // Closed only after the write completed; a failure leaves the document open and edited.
        if (saved) afterSaves(number, [this, number] { closeNow(number); });
        if (done) done(saved);
      });
      return;
    }
  }
}

void DocumentController::quit(Completion done) {
  auto pending = std::make_shared<std::vector<std::uint64_t>>();
  for (const auto& entry : entries_) pending->push_back(entry->number);
  askNextBeforeQuit(std::move(pending), 0, std::move(done));
}

void DocumentController::askNextBeforeQuit(QuitList pending, std::size_t index, Completion done) {
  for (; index < pending->size(); ++index) {
    const Entry* entry = entryWithNumber((*pending)[index]);
    // A document closed in the meantime, or one that is clean, needs no question.
    if (!entry || !entry->document->isEdited()) continue;
    prompts_.askToSaveChanges(entry->displayName,
                              onAnswer<CloseAnswer>([this, pending, index, done](CloseAnswer answer) {
                                quitAnswered(pending, index, answer, done);
                              }));
    return;
  }
  // Saves started earlier finish before the application goes.
  afterAllSaves([done = std::move(done)] {
    if (done) done(true);
  });
}

void DocumentController::quitAnswered(QuitList pending, std::size_t index, CloseAnswer answer, Completion done) {
  const Entry* entry = entryWithNumber((*pending)[index]);
  switch (answer) {
    case CloseAnswer::cancel:
      if (done) done(false);
      return;
    case CloseAnswer::dontSave:
      askNextBeforeQuit(std::move(pending), index + 1, std::move(done));
      return;
    case CloseAnswer::save:
      // Closed while the question was open: nothing left to save.
      if (!entry) {
        askNextBeforeQuit(std::move(pending), index + 1, std::move(done));
        return;
      }
      // The next question waits for this save: a failure stops the quit with the document still open.
      save(entry->document.get(), [this, pending, index, done = std::move(done)](bool saved) mutable {
        if (!saved) {
          if (done) done(false);
          return;
        }
        askNextBeforeQuit(pending, index + 1, std::move(done));
      });
      return;
  }
}

}  // namespace document
