#pragma once
// Text recognition for an export, without stalling the window: each page without a text layer is drawn from
// a reader of the copy and read by Tesseract on worker threads; only its words are written into the page on
// the main thread. A window-modal progress dialog shows meanwhile; its "Cancel" stops the
// run. Main thread.

#include <QWidget>

#include <functional>
#include <memory>

namespace pdf {
class Document;
}

namespace app {

// Adds recognised text layers to the copy (a document of the export's own, never the one shown). `done`
// gets true once every page was read, false when the user cancelled; it is called once, from the event loop.
void recogniseTextLayers(std::shared_ptr<pdf::Document> copy, QWidget* window, std::function<void(bool)> done);

}  // namespace app
