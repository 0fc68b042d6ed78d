#include "document/DocumentController.h"

#include <QFileInfo>

#include "document/DocumentControllerEntry.h"
#include "document/MovedFileNotice.h"
#include "platform/core/Log.h"

namespace document {

void DocumentController::fileReachChanged(QObject* owner, bool readable) {
  Entry* entry = entryOf(static_cast<PDFFileDocument*>(owner));
  if (!entry) return;
  if (!readable && !entry->movedOut && !entry->filePath.isEmpty()) {
    detachMovedDocument(*entry);
  } else if (readable && entry->movedOut && !entry->lostPath.isEmpty()) {
    // The file is back where it was (moved back, permissions restored): saves go there again.
    entry->filePath = entry->lostPath;
    reattach(*entry);
    emit fileChanged(entry->document.get());
  }
}

void DocumentController::detachMovedDocument(Entry& entry) {
  // inotify does not say where the file went: the banner and the log use the name it had.
  const QString name = QFileInfo(entry.filePath).fileName();
  const QString shownName = entry.displayName.isEmpty() ? name : entry.displayName;
  entry.lostPath = entry.filePath;
  entry.filePath.clear();
  entry.movedOut = true;
  // Edited, so that closing asks to save what would otherwise have no file to go to.
  entry.document->markEdited();
  if (!shownName.isEmpty() && shownName != entry.displayName) {
    entry.displayName = shownName;
    emit displayNameChanged(entry.document.get());
  }
  qCWarning(lcDocument, "Moved %s outside the sandbox. Keeping the open document and skipping revert.",
            qUtf8Printable(name.isEmpty() ? QStringLiteral("The file") : name));
  emit fileChanged(entry.document.get());
  emit inaccessibleFileMove(entry.document.get(), inaccessibleFileMoveInfo(false, movedFileMessage(name), shownName));
}

void DocumentController::reattach(Entry& entry) {
  entry.movedOut = false;
  entry.lostPath.clear();
  emit inaccessibleFileMove(entry.document.get(), inaccessibleFileMoveInfo(true));
}

}  // namespace document
