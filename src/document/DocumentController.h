#pragma once
// The document system: it makes, opens, saves, reverts and closes documents, one document per file, and
// keeps a document open when its file moves out of reach. Windows are the application shell's; they follow
// the signals below and ask the user through DocumentPrompts.
//
// Split by concern: DocumentController.cpp (documents, names, opening, reverting), DocumentControllerSaving.cpp
// (save, save as, copies, the save worker), DocumentClosing.cpp (the close and quit questions),
// MovedDocuments.cpp (files that move out of reach and come back).
//
// Questions: each is answered later, from the event loop (DocumentPrompts.h). Meanwhile the document may be
// saved, closed or replaced, so each answer looks its document up again by the entry's number, and does
// nothing once the controller is gone.
//
// Saving: the document's saver copies what the save needs on the main thread, the bytes are made and written
// (atomically, AtomicFile.h) on the save worker, and the save completes on the main thread. Saves run one at
// a time in the order asked. A document is closed only once its saves have finished.
//
// Main thread only.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "document/DocumentPrompts.h"
#include "document/DocumentSaver.h"
#include "document/FileStamp.h"

namespace core {
class SerialQueue;
}

namespace document {

class FileReachWatcher;
class PDFFileDocument;

class DocumentController : public QObject {
  Q_OBJECT

 public:
  // Called with true when the step happened (saved, closed, may quit), false when it failed or was cancelled.
  using Completion = std::function<void(bool)>;

  explicit DocumentController(DocumentPrompts& prompts, DocumentSaver saver = pdfFileDocumentSaver(),
                              QObject* parent = nullptr);
  ~DocumentController() override;

  // A new untitled document of one blank page.
  PDFFileDocument* newDocument();
  // Opens the file (PDF or fallback package, told apart by content). A file that is open already is not
  // opened twice: its document is asked to come forward and returned. Null when the file cannot be opened;
  // the user was told why.
  PDFFileDocument* openFile(const QString& path);
  // Saves to the document's file; an untitled or moved-out document is saved as.
  void save(PDFFileDocument* document, Completion done = {});
  // Asks for a file and saves there; the document then belongs to that file.
  void saveAs(PDFFileDocument* document, Completion done = {});
  // Asks for a file (proposing `proposedName`) and writes the job's bytes there: exports and extracted pages.
  // No document changes its file.
  void saveCopy(const QString& proposedName, SaveJob job, Completion done = {});
  // The same with a job made on the main thread once the path is chosen, so that nothing is computed for a
  // cancelled dialog. The maker may take turns of the event loop (text recognition) and hands the job to
  // `ready` once; an empty job writes nothing and completes with false (the maker told the user why).
  using CopyJobMaker = std::function<void(std::function<void(SaveJob)> ready)>;
  void saveCopy(const QString& proposedName, CopyJobMaker makeJob, Completion done = {});
  // After the user confirms, replaces the document by its file as saved; `done` gets false when nothing
  // changed.
  void revertToSaved(PDFFileDocument* document, Completion done = {});
  // Closes the document; an edited one asks first (Save, Don't Save, Cancel). `done` gets true once it is
  // closed, also when that happened another way while the question was open.
  void close(PDFFileDocument* document, Completion done = {});
  // Asks about each edited document in turn; `done` gets true when the application may quit. A Cancel, a
  // cancelled save dialog or a failed save stops the quit.
  void quit(Completion done);

  std::vector<PDFFileDocument*> documents() const;
  // "Untitled PDF" (then "Untitled PDF 2", ...) for new documents, else the file's name.
  QString displayName(const PDFFileDocument* document) const;
  // The file the document saves to; empty when untitled or moved out of reach.
  QString filePath(const PDFFileDocument* document) const;
  // True while the document's file is out of reach.
  bool isMovedOut(const PDFFileDocument* document) const;
  bool isSaving(const PDFFileDocument* document) const;

 signals:
  void documentOpened(document::PDFFileDocument* document);
  // The user opened a file whose document is open already.
  void activationRequested(document::PDFFileDocument* document);
  // Revert: `reverted` takes the place of `previous`, which is deleted after the signal.
  void documentReplaced(document::PDFFileDocument* previous, document::PDFFileDocument* reverted);
  // The document is deleted after the signal.
  void documentClosed(document::PDFFileDocument* document);
  void displayNameChanged(document::PDFFileDocument* document);
  void fileChanged(document::PDFFileDocument* document);
  // "ravavidir.inaccessibleFileMove" for the document's window (MovedFileNotice.h gives the user info).
  void inaccessibleFileMove(document::PDFFileDocument* document, const QVariantMap& userInfo);

 private:
  struct Entry;

  Entry* entryOf(const PDFFileDocument* document) const;
  // The entry given that number, null once it is closed. Numbers are never given twice, unlike addresses.
  Entry* entryWithNumber(std::uint64_t number) const;
  // `step` as a question's answer: dropped when the answer comes after this controller is gone.
  template <class Value, class Step>
  DocumentPrompts::Answer<Value> onAnswer(Step step) {
    return [alive = QPointer<DocumentController>(this), step = std::move(step)](Value value) mutable {
      if (alive) step(std::move(value));
    };
  }
  PDFFileDocument* adopt(std::unique_ptr<PDFFileDocument> document, const QString& path,
                         std::optional<FileStamp> stamp = std::nullopt);
  QString nextUntitledName() const;
  QString proposedSavePath(const Entry& entry) const;
  // The save dialog, then ".pdf" added and a second overwrite question for a name the dialog did not see;
  // `chosen` gets the path, empty when the user cancelled.
  void chooseSavePath(const QString& proposedPath, DocumentPrompts::Answer<QString> chosen);
  void setFile(Entry& entry, const QString& path);
  // Whether the entry has a saved file to go back to now.
  static bool canRevert(const Entry* entry);
  bool replaceBySavedFile(std::uint64_t number);
  void closeNow(std::uint64_t number);

  // Saving (DocumentControllerSaving.cpp).
  // Whether another program replaced or changed the entry's file since it was read or saved.
  bool fileChangedElsewhere(const Entry& entry) const;
  void changedFileAnswered(std::uint64_t number, DocumentPrompts::ChangedFileAnswer answer, Completion done);
  void writeDocument(Entry& entry, const QString& path, Completion done);
  // What a write leaves for its completion: the failure, empty on success, and the plain reason the user is
  // told; the stamp of the file written; whether the bytes written were a fallback package.
  struct WriteOutcome {
    QString failure;
    QString reason;
    std::optional<FileStamp> written;
    bool fellBack = false;
  };
  void finishDocumentSave(std::uint64_t number, const QString& path, bool wasEdited, const WriteOutcome& outcome,
                          const Completion& done);
  void enqueueWrite(SaveJob job, const QString& path, std::function<void(const WriteOutcome&)> finish);
  // Runs `step` once the entry has no save in flight (at once when it has none or is closed).
  void afterSaves(std::uint64_t number, std::function<void()> step);
  void afterAllSaves(std::function<void()> step);
  void reportFailure(const QString& displayName, const QString& failure, const QString& reason = {});

  // Closing and quitting (DocumentClosing.cpp).
  void closeEntry(std::uint64_t number, Completion done);
  void closeAnswered(std::uint64_t number, DocumentPrompts::CloseAnswer answer, Completion done);
  using QuitList = std::shared_ptr<const std::vector<std::uint64_t>>;
  void askNextBeforeQuit(QuitList pending, std::size_t index, Completion done);
  void quitAnswered(QuitList pending, std::size_t index, DocumentPrompts::CloseAnswer answer, Completion done);

  // Moved files (MovedDocuments.cpp).
  void fileReachChanged(QObject* owner, bool readable);
  void detachMovedDocument(Entry& entry);
  void reattach(Entry& entry);

  DocumentPrompts& prompts_;
  DocumentSaver saver_;
  std::vector<std::unique_ptr<Entry>> entries_;
  std::uint64_t nextEntryNumber_ = 1;
  std::vector<std::function<void()>> idleSteps_;  // waiting for every save to finish
  int savesInFlight_ = 0;
  QString lastFolder_;
  FileReachWatcher* watcher_;
  std::unique_ptr<core::SerialQueue> worker_;
};

}  // namespace document
