/*
 * Configures an editor view, installs the callbacks that report its edits, and only then hands it
 * the document to show. With a file document, edits and visual changes are routed to that
 * document. Without one, edits go straight to the view's raster cache. Both branches assign all
 * three callbacks, so a second call leaves nothing behind from the first.
 */
#include "app/DocumentEditorSetup.h"

#include <QPointer>
#include <QProcessEnvironment>

#include <set>

#include "document/PDFFileDocument.h"
#include "editor/EditorPDFView.h"
#include "platform/core/Settings.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "raster/MatchedRasterSwitch.h"
#include "rastercache/MatchedRasterCache.h"

namespace app {

void setUpDocumentEditor(editor::EditorPDFView& view, document::PDFFileDocument* document) {
  view.setDisplayMode(ui::DisplayMode::singlePage);
  view.fitToWindow = true;
  view.setLiveTextEnabled(false);
  view.acrobatMatchedRendering =
      raster::matchedRasterEnabled(core::Settings::shared(), QProcessEnvironment::systemEnvironment());
  view.setTool(editor::EditorTool::select);

  rastercache::MatchedRasterCache& cache = view.rasterCache();
  // The callbacks can outlast the document, so they hold a guarded pointer and do nothing once it
  // is gone.
  QPointer<document::PDFFileDocument> owner(document);
  if (document) {
    view.drawOpsForPage = [owner](pdf::Page& page) {
      return owner ? owner->nameDrawOps(page.index()) : std::vector<forms::NameDrawOp>{};
    };
    view.onEdit = [owner](std::shared_ptr<pdf::Page> page) {
      if (!owner) return;
      // An edit without a page counts as a change to the whole document; with one, only that
      // page's index is passed on.
      if (page)
        owner->documentDidChange(std::set<int>{page->index()});
      else
        owner->documentDidChange();
    };
    view.onPageVisualChange = [owner](std::shared_ptr<pdf::Page> page) {
      if (owner && page) owner->thumbnails().invalidate({page->index()}, true);
    };
  } else {
    view.drawOpsForPage = nullptr;
    view.onEdit = [&cache, viewRef = QPointer<editor::EditorPDFView>(&view)](std::shared_ptr<pdf::Page> page) {
      if (!viewRef || !viewRef->document()) return;
      if (page) cache.invalidatePages({page->index()}, viewRef->document());
      else cache.purgeDocument(viewRef->document());
    };
    view.onPageVisualChange = nullptr;
  }

  // Pages and zoom levels the user has moved past are not worth rendering.
  QObject::disconnect(&view, &ui::PageView::scaleChanged, &cache, nullptr);
  // Earlier connections to the cache are dropped first, because each call connects again and the
  // work would otherwise run twice per signal.
  QObject::disconnect(&view, &ui::PageView::currentPageChanged, &cache, nullptr);
  const auto dropPageWork = [&cache, viewRef = QPointer<editor::EditorPDFView>(&view)] {
    cache.cancelPageRequests();
    if (viewRef) viewRef->clearPendingMisses();
  };
  // The cache is the context object, so these connections end with it.
  QObject::connect(&view, &ui::PageView::scaleChanged, &cache, dropPageWork);
  QObject::connect(&view, &ui::PageView::currentPageChanged, &cache, dropPageWork);

  view.setDocument(document ? document->pdf() : nullptr);
  view.publishDrawState();
  view.scheduleFitToWindow();
}

}  // namespace app
