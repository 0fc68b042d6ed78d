/*
 * Keeps the list of open documents and carries out opening, reverting, choosing a save path and
 * the final step of closing. Each document sits in an entry with its number, file path, display
 * name and file stamp; new and opened documents both enter the list through adopt(). Questions to
 * the user are answered through callbacks, so these carry the entry's number and look the entry up
 * again instead of holding a pointer. The watcher follows the file of each document that has one
 * and must be told whenever a document gets a file, is replaced or goes away.
 */
#include "document/DocumentController.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

#include "document/DocumentControllerEntry.h"
#include "document/FileReachWatcher.h"
#include "document/PDFExtension.h"
#include "document/PDFFileDocument.h"
#include "document/RAVAvidirError.h"
#include "document/RegularFileContents.h"
#include "platform/core/SerialQueue.h"

namespace document {

namespace {

const QString kUntitled = QStringLiteral("Untitled PDF");

QString sameFileKey(const QString& path) {
  // Through links, so that a file opened by two names is still one document.
  const QString canonical = QFileInfo(path).canonicalFilePath();
  // canonicalFilePath() is empty for a file that does not exist; the absolute path then serves as
  // the key.
  return canonical.isEmpty() ? QFileInfo(path).absoluteFilePath() : canonical;
}

}  // namespace

DocumentController::DocumentController(DocumentPrompts& prompts, DocumentSaver saver, QObject* parent)
    : QObject(parent),
      prompts_(prompts),
      saver_(std::move(saver)),
      watcher_(new FileReachWatcher(this)),
      worker_(std::make_unique<core::SerialQueue>("DocumentSave")) {
  // Documents travel in signals, also queued ones.
  qRegisterMetaType<PDFFileDocument*>();
  connect(watcher_, &FileReachWatcher::reachChanged, this, &DocumentController::fileReachChanged);
}

DocumentController::~DocumentController() {
  // A write that runs finishes before the documents go; its completion is dropped with this object.
  worker_->stop();
}

// The list owns its entries through unique_ptr, so a returned pointer stays good while other
// entries come and go, until its own entry is closed.
DocumentController::Entry* DocumentController::entryOf(const PDFFileDocument* document) const {
  for (const auto& entry : entries_)
    if (entry->document.get() == document) return entry.get();
  return nullptr;
}

// Numbers are handed out by counting up and survive a revert, which swaps the document object. A
// callback with the number of a closed entry therefore gets null, not some later document.
DocumentController::Entry* DocumentController::entryWithNumber(std::uint64_t number) const {
  for (const auto& entry : entries_)
    if (entry->number == number) return entry.get();
  return nullptr;
}

std::vector<PDFFileDocument*> DocumentController::documents() const {
  std::vector<PDFFileDocument*> result;
  for (const auto& entry : entries_) result.push_back(entry->document.get());
  return result;
}

QString DocumentController::displayName(const PDFFileDocument* document) const {
  const Entry* entry = entryOf(document);
  return entry ? entry->displayName : QString();
}

// Empty both for an unknown document and for one that has no file yet.
QString DocumentController::filePath(const PDFFileDocument* document) const {
  const Entry* entry = entryOf(document);
  return entry ? entry->filePath : QString();
}

bool DocumentController::isMovedOut(const PDFFileDocument* document) const {
  const Entry* entry = entryOf(document);
  return entry && entry->movedOut;
}

bool DocumentController::isSaving(const PDFFileDocument* document) const {
  const Entry* entry = entryOf(document);
  return entry && entry->savesInFlight > 0;
}

// Only documents without a file hold a name. With "Untitled PDF" and "Untitled PDF 3" open, the
// next one is "Untitled PDF 2", the lowest free number.
QString DocumentController::nextUntitledName() const {
  auto taken = [this](const QString& name) {
    return std::any_of(entries_.begin(), entries_.end(), [&](const auto& entry) {
      return entry->filePath.isEmpty() && entry->displayName == name;
    });
  };
  if (!taken(kUntitled)) return kUntitled;
  for (int number = 2;; ++number) {
    const QString name = kUntitled + QLatin1Char(' ') + QString::number(number);
    if (!taken(name)) return name;
  }
}

PDFFileDocument* DocumentController::adopt(std::unique_ptr<PDFFileDocument> document, const QString& path,
                                           std::optional<FileStamp> stamp) {
  auto entry = std::make_unique<Entry>();
  entry->number = nextEntryNumber_++;
  entry->document = std::move(document);
  entry->stamp = stamp;
  PDFFileDocument* raw = entry->document.get();
  Entry& added = *entries_.emplace_back(std::move(entry));
  if (path.isEmpty()) {
    // The new entry is already in the list, but its display name is still empty and so takes no
    // name from the search.
    added.displayName = nextUntitledName();
  } else {
    setFile(added, path);
  }
  // Sent after the entry is complete, so that receivers can already ask for its name and path.
  emit documentOpened(raw);
  return raw;
}

void DocumentController::setFile(Entry& entry, const QString& path) {
  entry.filePath = QFileInfo(path).absoluteFilePath();
  entry.displayName = QFileInfo(path).fileName();
  entry.lostPath.clear();
  // Remembered as the folder proposed for the next document that has no file.
  lastFolder_ = QFileInfo(path).absolutePath();
  watcher_->follow(entry.document.get(), entry.filePath);
}

PDFFileDocument* DocumentController::newDocument() { return adopt(std::make_unique<PDFFileDocument>(), {}); }

PDFFileDocument* DocumentController::openFile(const QString& path) {
  const QString key = sameFileKey(path);
  for (const auto& entry : entries_) {
    if (!entry->filePath.isEmpty() && sameFileKey(entry->filePath) == key) {
      emit activationRequested(entry->document.get());
      return entry->document.get();
    }
  }
  const QString name = QFileInfo(path).fileName();
  try {
    // The stamp is filled by the same call that reads the contents, and is kept with the document
    // made from them.
    FileStamp read;
    const std::optional<core::Bytes> contents = regularFileContents(path, &read);
    return adopt(PDFFileDocument::initWithContents(contents), path, read);
  } catch (const UserError& error) {
    prompts_.showError(name, errorDescription(error.error()));
    return nullptr;
  }
}

// Accepts null, so the result of a lookup can be passed in unchecked.
bool DocumentController::canRevert(const Entry* entry) {
  return entry && !entry->filePath.isEmpty() && entry->savesInFlight == 0;
}

void DocumentController::revertToSaved(PDFFileDocument* document, Completion done) {
  Entry* entry = entryOf(document);
  if (!canRevert(entry)) {
    if (done) done(false);
    return;
  }
  // The conditions are checked again in replaceBySavedFile(), since they may have changed by the
  // time the answer comes.
  prompts_.confirmRevert(entry->displayName, onAnswer<bool>([this, number = entry->number, done](bool confirmed) {
    const bool reverted = confirmed && replaceBySavedFile(number);
    if (done) done(reverted);
  }));
}

bool DocumentController::replaceBySavedFile(std::uint64_t number) {
  Entry* entry = entryWithNumber(number);
  // Closed, moved out of reach or being saved while the question was open: nothing to go back to now.
  if (!canRevert(entry)) return false;
  std::unique_ptr<PDFFileDocument> reverted;
  FileStamp read;
  try {
    // The new document is built completely before the entry is touched; if reading fails, the open
    // document stays with its edits.
    reverted = PDFFileDocument::initWithContents(regularFileContents(entry->filePath, &read));
  } catch (const UserError& error) {
    prompts_.showError(entry->displayName, errorDescription(error.error()));
    return false;
  }
  // Holds the old document until the function returns, so both pointers in documentReplaced are
  // valid while receivers switch from one to the other.
  std::unique_ptr<PDFFileDocument> previous = std::move(entry->document);
  entry->document = std::move(reverted);
  entry->stamp = read;
  watcher_->forget(previous.get());
  watcher_->follow(entry->document.get(), entry->filePath);
  emit documentReplaced(previous.get(), entry->document.get());
  return true;
}

// A document with a file proposes that file. Otherwise the folder is the last one used if it still
// exists, then the user's documents folder, then the home folder.
QString DocumentController::proposedSavePath(const Entry& entry) const {
  if (!entry.filePath.isEmpty()) return entry.filePath;
  QString folder = lastFolder_;
  if (folder.isEmpty() || !QFileInfo(folder).isDir())
    folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty()) folder = QDir::homePath();
  return QDir(folder).filePath(ensurePDFExtension(entry.displayName));
}

// `chosen` gets an empty path when the user cancels the dialog or declines to overwrite, so
// callers have one case to test for.
void DocumentController::chooseSavePath(const QString& proposedPath, DocumentPrompts::Answer<QString> chosen) {
  prompts_.askSavePath(proposedPath, onAnswer<QString>([this, chosen](const QString& picked) {
    if (picked.isEmpty()) {
      chosen({});
      return;
    }
    const QString path = ensurePDFExtension(picked);
    // The dialog asked about the name it was given; the name written may be another file.
    if (path == picked || !QFileInfo::exists(path)) {
      chosen(path);
      return;
    }
    // Reached only when the extension changed the name and that file exists, for example "plan"
    // picked, "plan.pdf" to be written and already there.
    prompts_.confirmOverwrite(path, onAnswer<bool>([path, chosen](bool replace) { chosen(replace ? path : QString()); }));
  }));
}

void DocumentController::closeNow(std::uint64_t number) {
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const auto& entry) { return entry->number == number; });
  // The entry may have been closed already by the time a waiting close gets here; that is no
  // error.
  if (found == entries_.end()) return;
  PDFFileDocument* document = (*found)->document.get();
  watcher_->forget(document);
  // At this point the document is still alive and listed, so receivers can look up its name and
  // let go of it; it is deleted when `entry` goes out of scope.
  emit documentClosed(document);
  // The entry leaves the list before the document is deleted: its destructor may reach back here.
  std::unique_ptr<Entry> entry = std::move(*found);
  entries_.erase(found);
}

}  // namespace document
