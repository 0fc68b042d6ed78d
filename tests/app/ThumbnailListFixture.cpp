/*
 * Sets up a thumbnail list in a window of its own, for a PDF held in memory, and optionally puts
 * an editor view beside it. The list, the document, the undo manager and the command bus are
 * connected at construction, and beeps are counted instead of sounded. With an editor, the list is
 * also entered in the editor's static strip state, and the editor's last key time serves to tell
 * whether a key was taken as a page step. Destruction undoes the process-wide beep handler.
 */
#include "ThumbnailListFixture.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QHBoxLayout>

#include "app/EditorCanvasView.h"
#include "app/ThumbnailListModel.h"
#include "platform/ui/SystemBeep.h"
#include "rastercache/ThumbnailStore.h"

namespace apptest {

RegisteredPageImageCaches::RegisteredPageImageCaches() { document::registerPageImageCaches(&caches_); }

RegisteredPageImageCaches::~RegisteredPageImageCaches() { document::registerPageImageCaches(nullptr); }

ThumbnailListWindow::ThumbnailListWindow(const std::string& pdf, int height, Editor editor) {
  document = document::PDFFileDocument::initWithData(
      core::ByteView(reinterpret_cast<const std::uint8_t*>(pdf.data()), pdf.size()));
  // The handler is shared by the whole process and holds `this`, so the destructor has to remove
  // it.
  ui::SystemBeep::setHandler([this] { ++beeps; });
  list = new app::ThumbnailPageList(document.get(), &undo, &bus);
  auto* layout = new QHBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(list);
  if (editor == Editor::beside) {
    list->setFixedWidth(200);
    editor::EditorPDFView::thumbnailStrips().append(list);
    editor::EditorPDFView::currentThumbnailStrip = list;
    canvas = new editor::EditorPDFView;
    layout->addWidget(canvas, 1);
    canvasState.document = document.get();
    controller = std::make_unique<app::EditorCanvasController>(std::make_unique<app::EditorPDFCanvasView>(*canvas),
                                                               [this] { return canvasState; });
    // The starting point for takeStep(), so the first call reports only steps made after
    // construction.
    lastStep = canvas->lastThumbnailKeyUptime;
  }
  window.resize(editor == Editor::beside ? 800 : 200, height);
  window.show();
  (void)QTest::qWaitForWindowExposed(&window);
  for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();
}

ThumbnailListWindow::~ThumbnailListWindow() {
  // The menu and the controller go first, while the list, the canvas and the state that the
  // controller's callback reads still exist.
  menu.reset();
  controller.reset();
  ui::SystemBeep::setHandler({});
}

bool ThumbnailListWindow::takeStep() {
  // Stores the new time while handing back the old one, so asking also consumes the step: a second
  // call without a key between returns false.
  const double last = std::exchange(lastStep, canvas->lastThumbnailKeyUptime);
  return last != lastStep;
}

QPoint ThumbnailListWindow::rowCentre(int row) const {
  return list->visualRect(list->model()->index(row, 0)).center();
}

QAction* ThumbnailListWindow::menuAction(int row, const QString& text) {
  // The action returned belongs to this menu and is valid until the next call replaces it.
  menu.reset(list->makeContextMenu(row));
  for (QAction* action : menu->actions())
    if (action->text() == text) return action;
  return nullptr;
}

bool ThumbnailListWindow::waitForThumbnails() {
  return QTest::qWaitFor(
      [&] {
        const rastercache::ThumbnailStore* store = list->pageModel()->store();
        // No store or no shown rows counts as not ready; otherwise the loop below would succeed
        // without having checked an image.
        if (!store || list->shownRows().empty()) return false;
        for (const int row : list->shownRows())
          if (store->image(row).isNull()) return false;
        return true;
      },
      10000);
}

}  // namespace apptest
