#pragma once
// Sets a window's editor view up to show a document the way the window's canvas does: fitted, one page at a
// time, live text off, matched rasters as the settings say, the select tool, and the document's callbacks.
// Zoom and page changes cancel the raster cache's page requests and clear the view's misses.

namespace document {
class PDFFileDocument;
}

namespace editor {
class EditorPDFView;
}

namespace app {

// `document` may be null (the view shows nothing, or a document without file state): an edit then only
// invalidates the page's matched rasters. The document must outlive the view or be replaced through this
// function first.
void setUpDocumentEditor(editor::EditorPDFView& view, document::PDFFileDocument* document);

}  // namespace app
