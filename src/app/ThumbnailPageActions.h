#pragma once
// What the thumbnail list does to the document's pages: turn one, delete one, extract one, move a dragged
// set. Each checks the document's assembly permission itself and reports the change to the document; only
// turning has undo. Main thread.

#include <set>

namespace document {
class PDFFileDocument;
}

namespace ui {
class CommandBus;
class UndoManager;
}  // namespace ui

namespace app {

// The document may have its pages turned, moved and deleted (never while it is locked).
bool allowsPageAssembly(const document::PDFFileDocument& document);

// (rotation + delta) brought into 0 ... 359.
int addedRotation(int rotation, int delta);

// Turns the page at `index` by `delta` degrees (a multiple of 90). With an undo manager, the undo turns that
// same page back wherever it has moved since; it is nothing once the page was deleted. Undoing leaves no redo.
void rotatePage(document::PDFFileDocument& document, int index, int delta, ui::UndoManager* undoManager);

// Removes the page at `index`, then selects and shows the page now nearest to it. A document of fewer than
// two pages only beeps. No undo.
void deletePage(document::PDFFileDocument& document, int index);

// Selects exactly that page and asks the window (through the command bus) to extract the selection.
void extractPage(document::PDFFileDocument& document, int index, ui::CommandBus& bus);

// Moves the lowest page of `pages` to `destination`, a position counted before the move. No undo.
void movePages(document::PDFFileDocument& document, const std::set<int>& pages, int destination);

}  // namespace app
