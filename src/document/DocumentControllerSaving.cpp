/*
 * Turns save, save as and copy requests into writes on one worker and brings each outcome back to
 * the main thread. Document saves end in writeDocument, which takes a job from saver_, clears the
 * edited mark and calls enqueueWrite; finishDocumentSave later updates the entry or restores the
 * mark. Copies go to enqueueWrite directly and touch no entry. Two counters track pending writes:
 * the entry's own holds back afterSaves steps, while savesInFlight_ also counts copies and holds
 * back afterAllSaves steps.
 */
#include "document/DocumentController.h"

#include <QFileInfo>

#include <exception>

#include "document/AtomicFile.h"
#include "document/DocumentControllerEntry.h"
#include "document/FileReachWatcher.h"
#include "document/FileStamp.h"
#include "document/WriteFailureReason.h"
#include "document/RAVAvidirError.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/SerialQueue.h"

namespace document {
namespace {

// Describes a save that succeeded, so it is shown without reportFailure and its log warning.
QString fallbackSaveNotice(const QString& displayName) {
  return QStringLiteral("\u201C%1\u201D was saved in RAV Avidir\u2019s own format because the changes could not be "
                        "appended to the original PDF. RAV Avidir opens it with all its changes; other PDF readers "
                        "show only its pages with the filled-in values drawn on them, without form fields, comments "
                        "or other annotations.")
      .arg(displayName);
}

}  // namespace

void DocumentController::save(PDFFileDocument* document, Completion done) {
  Entry* entry = entryOf(document);
  if (!entry) {
    if (done) done(false);
    return;
  }
  if (entry->filePath.isEmpty()) {
    saveAs(document, std::move(done));
    return;
  }
  if (fileChangedElsewhere(*entry)) {
    qCWarning(lcSave, "%s changed on disk since it was read or saved; asking before writing",
              qUtf8Printable(entry->filePath));
    // No save is counted as in flight while the question is open, so steps given to afterSaves do
    // not wait for the answer.
    prompts_.askAboutChangedFile(entry->displayName,
                                 onAnswer<DocumentPrompts::ChangedFileAnswer>(
                                     [this, number = entry->number, done](DocumentPrompts::ChangedFileAnswer answer) {
                                       changedFileAnswered(number, answer, done);
                                     }));
    return;
  }
  writeDocument(*entry, entry->filePath, std::move(done));
}

bool DocumentController::fileChangedElsewhere(const Entry& entry) const {
  // A save of ours still on its way replaces the file itself; it was asked about when it began.
  if (!entry.stamp || entry.savesInFlight > 0) return false;
  // Only a definite change counts: with any other result, as with no stamp, save writes without
  // asking.
  return compareWithFile(*entry.stamp, resolvedWriteTarget(entry.filePath)) == FileSince::changed;
}

void DocumentController::changedFileAnswered(std::uint64_t number, DocumentPrompts::ChangedFileAnswer answer,
                                             Completion done) {
  Entry* entry = entryWithNumber(number);
  // Closed, or moved out of reach while the question was open.
  if (!entry || answer == DocumentPrompts::ChangedFileAnswer::cancel) {
    if (done) done(false);
    return;
  }
  // With an empty filePath there is nothing to overwrite, so even an answer to overwrite becomes a
  // save as.
  if (answer == DocumentPrompts::ChangedFileAnswer::saveAs || entry->filePath.isEmpty()) {
    saveAs(entry->document.get(), std::move(done));
    return;
  }
  writeDocument(*entry, entry->filePath, std::move(done));
}

void DocumentController::saveAs(PDFFileDocument* document, Completion done) {
  Entry* entry = entryOf(document);
  if (!entry) {
    if (done) done(false);
    return;
  }
  chooseSavePath(proposedSavePath(*entry), [this, number = entry->number, done](const QString& path) {
    // The document may have been closed while the dialog was open.
    Entry* chosenFor = entryWithNumber(number);
    if (path.isEmpty() || !chosenFor) {
      if (done) done(false);
      return;
    }
    // The entry keeps its old filePath until finishDocumentSave sees success, so a failed save as
    // leaves the document with its former file.
    writeDocument(*chosenFor, path, done);
  });
}

void DocumentController::saveCopy(const QString& proposedName, SaveJob job, Completion done) {
  // The job exists already, so this maker calls ready at once, passing a copy because the lambda's
  // capture is const.
  saveCopy(proposedName, CopyJobMaker([job = std::move(job)](const std::function<void(SaveJob)>& ready) { ready(job); }),
           std::move(done));
}

void DocumentController::saveCopy(const QString& proposedName, CopyJobMaker makeJob, Completion done) {
  QString folder = lastFolder_;
  // With lastFolder_ "/home/docs" and the name "Form.pdf" the dialog proposes
  // "/home/docs/Form.pdf"; before any copy was placed, just "Form.pdf".
  const QString proposed = folder.isEmpty() ? proposedName : folder + QLatin1Char('/') + proposedName;
  chooseSavePath(proposed, [this, makeJob = std::move(makeJob), done](const QString& path) {
    if (path.isEmpty()) {
      if (done) done(false);
      return;
    }
    // Remembered once a path is chosen, even if the maker then gives no job or the write fails.
    lastFolder_ = QFileInfo(path).absolutePath();
    makeJob(onAnswer<SaveJob>([this, path, done](SaveJob job) {
      if (!job) {
        if (done) done(false);
        return;
      }
      enqueueWrite(std::move(job), path, [this, path, done](const WriteOutcome& outcome) {
        if (!outcome.failure.isEmpty()) reportFailure(QFileInfo(path).fileName(), outcome.failure, outcome.reason);
        if (done) done(outcome.failure.isEmpty());
      });
    }));
  });
}

void DocumentController::writeDocument(Entry& entry, const QString& path, Completion done) {
  PDFFileDocument& document = *entry.document;
  SaveJob job;
  try {
    // Runs before the mark is cleared and the counters are raised, so a throw here leaves nothing
    // to undo.
    job = saver_(document);
  } catch (const std::exception& error) {
    reportFailure(entry.displayName, QString::fromUtf8(error.what()));
    if (done) done(false);
    return;
  }
  // Edits made while the bytes are written mark the document again; a failed write puts the mark back.
  const bool wasEdited = document.isEdited();
  document.clearEdited();
  // From here a further save of this document skips the changed-file question.
  ++entry.savesInFlight;
  enqueueWrite(std::move(job), path,
               [this, number = entry.number, path, wasEdited, done = std::move(done)](const WriteOutcome& outcome) {
                 finishDocumentSave(number, path, wasEdited, outcome, done);
               });
}

void DocumentController::enqueueWrite(SaveJob job, const QString& path,
                                      std::function<void(const WriteOutcome&)> finish) {
  // Raised before the job is queued, so afterAllSaves also waits for writes that have not started.
  ++savesInFlight_;
  worker_->enqueue([this, job = std::move(job), path, finish = std::move(finish)]() mutable {
    WriteOutcome outcome;
    try {
      const SavedBytes bytes = job();
      outcome.written = writeFileAtomically(path, bytes.parts());
      outcome.fellBack = bytes.isFallbackPackage;
    } catch (const FileWriteError& error) {
      outcome.failure = QString::fromUtf8(error.what());
      outcome.reason = plainWriteFailureReason(error.code(), error.target());
    } catch (const std::exception& error) {
      outcome.failure = QString::fromUtf8(error.what());
      // An empty failure means success to the code that reads the outcome, so an exception without
      // text is given one.
      if (outcome.failure.isEmpty()) outcome.failure = QStringLiteral("unknown error");
    }
    core::postToMain(this, [this, outcome = std::move(outcome), finish = std::move(finish)] {
      finish(outcome);
      // Lowered after finish, so a save started from a completion keeps the idle steps waiting:
      // the count goes from 1 to 2, then back to 1, not 0.
      if (--savesInFlight_ == 0) {
        // The list is taken out first, so a step that calls afterAllSaves cannot change the vector
        // being walked.
        std::vector<std::function<void()>> steps = std::move(idleSteps_);
        idleSteps_.clear();
        for (auto& step : steps) step();
      }
    });
  });
}

void DocumentController::finishDocumentSave(std::uint64_t number, const QString& path, bool wasEdited,
                                            const WriteOutcome& outcome, const Completion& done) {
  const QString& failure = outcome.failure;
  Entry* entry = entryWithNumber(number);
  if (!entry) {
    if (done) done(false);
    return;
  }
  PDFFileDocument* document = entry->document.get();
  if (failure.isEmpty()) {
    qCInfo(lcSave, "Saved %s", qUtf8Printable(path));
    // Worked out before reattach and setFile touch the entry. An untitled or moved-out document
    // has an empty filePath, so its save counts as a new file.
    const bool newFile = entry->filePath != QFileInfo(path).absoluteFilePath();
    if (entry->movedOut) reattach(*entry);
    if (newFile) {
      setFile(*entry, path);
      emit displayNameChanged(document);
      emit fileChanged(document);
    }
    // Without the new stamp, the next save would take this write for another program's change.
    entry->stamp = outcome.written;
    // Saved, but not as other readers expect: the user hears of it at once, each time.
    if (outcome.fellBack) prompts_.showError(entry->displayName, fallbackSaveNotice(entry->displayName));
  } else {
    if (wasEdited) document->markEdited();
    reportFailure(entry->displayName, failure, outcome.reason);
  }
  std::vector<std::function<void()>> steps;
  // With two saves in flight the first only lowers the count to 1; the second reaches 0 and takes
  // the waiting steps into a local list, which outlives the entry.
  if (--entry->savesInFlight == 0) steps.swap(entry->afterSaves);
  // Either may close the document, and the entry with it.
  if (done) done(failure.isEmpty());
  for (auto& step : steps) step();
}

void DocumentController::reportFailure(const QString& displayName, const QString& failure, const QString& reason) {
  // The technical text goes to the log only; the user sees the general message, followed by the
  // plain reason if there is one.
  qCWarning(lcSave, "Saving %s failed: %s", qUtf8Printable(displayName), qUtf8Printable(failure));
  const QString message = errorDescription(RAVAvidirError::unwritable);
  prompts_.showError(displayName, reason.isEmpty() ? message : message + QLatin1Char(' ') + reason);
}

void DocumentController::afterSaves(std::uint64_t number, std::function<void()> step) {
  Entry* entry = entryWithNumber(number);
  if (entry && entry->savesInFlight > 0) {
    entry->afterSaves.push_back(std::move(step));
  } else {
    // Runs inside this call, so a step that closes the document has done so when afterSaves
    // returns.
    step();
  }
}

void DocumentController::afterAllSaves(std::function<void()> step) {
  if (savesInFlight_ > 0) {
    idleSteps_.push_back(std::move(step));
  } else {
    step();
  }
}

}  // namespace document
