/*
 * Carries out what the thumbnail list offers for single pages and for dragged sets of pages.
 * Rotating, deleting and moving check the assembly permission, change the page tree directly and
 * then call documentDidChange. Extracting changes no page: it selects the page and posts a command
 * for others to handle. Rotation is the one action here that registers an undo step.
 */
#include "app/ThumbnailPageActions.h"

#include <QVariant>

#include <algorithm>
#include <memory>

#include "app/CommandNames.h"
#include "document/PDFFileDocument.h"
#include "document/PageOperations.h"
#include "document/PermissionSnapshot.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/ui/CommandBus.h"
#include "platform/ui/SystemBeep.h"
#include "platform/ui/UndoManager.h"

namespace app {

bool allowsPageAssembly(const document::PDFFileDocument& document) {
  return document.pdf() && document::permissionSnapshot(*document.pdf()).allowsDocumentAssembly;
}

int addedRotation(int rotation, int delta) {
  // The remainder keeps the sign of the sum: 0 - 90 gives -90 and so 270, while 270 + 180 gives
  // 450 and so 90.
  const int turned = (rotation + delta) % 360;
  return turned < 0 ? turned + 360 : turned;
}

void rotatePage(document::PDFFileDocument& document, int index, int delta, ui::UndoManager* undoManager) {
  if (!allowsPageAssembly(document)) return;
  const std::shared_ptr<pdf::Page> page =
      index >= 0 && index < document.pdf()->pageCount() ? document.pdf()->page(index) : nullptr;
  if (page) page->setRotation(addedRotation(page->rotation(), delta));
  if (undoManager && page) {
    // The page itself, not its index: a move or a deletion since (neither has undo) must not turn another.
    undoManager->registerUndo(&document, [document = &document, weakPage = std::weak_ptr<pdf::Page>(page), delta] {
      const std::shared_ptr<pdf::Page> turned = weakPage.lock();
      // A page that has been freed or no longer belongs to a document is left alone, and no change
      // is reported.
      if (!turned || !turned->document()) return;
      // Turns back by the same amount instead of restoring a saved angle, so other rotations made
      // since are kept.
      turned->setRotation(addedRotation(turned->rotation(), -delta));
      document->documentDidChange();
    });
  }
  document.documentDidChange();
}

void deletePage(document::PDFFileDocument& document, int index) {
  if (!allowsPageAssembly(document)) return;
  pdf::Document& pdf = *document.pdf();
  // The last page stays; the beep is the only response, and selection and document are untouched.
  if (pdf.pageCount() < 2) {
    ui::SystemBeep::beep();
    return;
  }
  if (index >= 0 && index < pdf.pageCount()) pdf.removePage(index);
  // The page after the deleted one now has its index. Deleting the last of 5 pages, index 4,
  // leaves 4, so index 3 is selected.
  const int selected = std::clamp(index, 0, std::max(pdf.pageCount() - 1, 0));
  document.setSelectedPageIndices({selected});
  document.setCurrentPageIndex(selected);
  document.documentDidChange();
  // The editor shows it once the page tree change has reached it.
  document.requestGoToPage(selected);
}

void extractPage(document::PDFFileDocument& document, int index, ui::CommandBus& bus) {
  // The command carries just the document, so the page to extract is passed on as its selection,
  // which must be set before posting.
  document.setSelectedPageIndices({index});
  bus.post(command::extractPages, QVariant::fromValue<QObject*>(&document));
}

void movePages(document::PDFFileDocument& document, const std::set<int>& pages, int destination) {
  // An empty set moves nothing and must not mark the document as changed.
  if (!allowsPageAssembly(document) || pages.empty()) return;
  document::movePage(*document.pdf(), pages, destination);
  document.documentDidChange();
}

}  // namespace app
