#pragma once
// Gives pages without a text layer (scans, pictures of text) an invisible layer of the words Tesseract reads
// on them, so that the written file can be searched and its text selected in other readers. Main thread.

namespace pdf {
class Document;
class Page;
}  // namespace pdf

namespace document {

// True when the page's contents show no character other than white space.
bool lacksTextLayer(pdf::Page& page);

// Adds the layer to every page that lacks one; returns how many pages got words.
int addRecognisedTextLayers(pdf::Document& document);

}  // namespace document
