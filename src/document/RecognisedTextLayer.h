#pragma once
// Text for pages without a text layer (scans, pictures of text), read by Tesseract, in three steps so that
// the slow one runs on a worker: the page is drawn on the main thread (renderForRecognition), its words are
// read anywhere (TextRecognition::recognise), and they are placed on the main thread, either as an
// invisible layer written into the page (addRecognisedTextLayers, for files other readers search) or as the
// page's selectable text in this program only (recognisedPageText).

#include <memory>
#include <optional>
#include <vector>

#include "document/InvisibleTextLayer.h"
#include "document/TextRecognition.h"
#include "platform/gfx/Affine.h"
#include "platform/gfx/Pixmap.h"

namespace pdf {
class Document;
class Page;
class PageText;
class Reader;
}  // namespace pdf

namespace document {

// True when the page's own contents show no character other than white space (text shown in place of the
// page's own does not count).
bool lacksTextLayer(pdf::Page& page);

// The page drawn upright (rotation applied) at about 300 dots per inch, and what maps it back to the page.
struct RecognitionImage {
  gfx::Pixmap image;
  int dotsPerInch = 0;
  double shownWidth = 0;  // the upright page in points
  double shownHeight = 0;
  gfx::Affine shownToUser;
};
// Main thread. None for an empty page or one that cannot be drawn (logged).
std::optional<RecognitionImage> renderForRecognition(pdf::Page& page);
// The same from a reader's copy of a document, on any thread: the page's contents without its annotations
// (the copies that are recognised for export have their marks drawn into the contents).
std::optional<RecognitionImage> renderForRecognition(const pdf::Reader& reader, int index);

// The words in the upright page's space (points, y up), grouped into lines in reading order.
std::vector<std::vector<PlacedWord>> placeRecognisedWords(const RecognitionImage& image,
                                                          const std::vector<TextRecognition::Word>& words);

// The placed words as a page text in user space, for pdf::Page::replaceText.
std::shared_ptr<const pdf::PageText> recognisedPageText(const RecognitionImage& image,
                                                        const std::vector<std::vector<PlacedWord>>& lines);

// Writes the words read on the page's image into the page as an invisible layer; false when there were none.
// Main thread.
bool addRecognisedWords(pdf::Page& page, const RecognitionImage& image, const std::vector<TextRecognition::Word>& words);

// Writes an invisible layer of recognised words into every page that lacks a text layer; returns how many
// pages got words. Main thread, all three steps in turn.
int addRecognisedTextLayers(pdf::Document& document);

}  // namespace document
