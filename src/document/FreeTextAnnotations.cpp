/*
 * Writes each new text box into a save as a FreeText annotation with its own font and appearance
 * objects, and links it from its page. For each box the page is found first, by its object number
 * if the tree confirms it and by its index otherwise; then three object numbers are taken, the
 * appearance is built, the annotation is serialized and the page's /Annots is extended. All output
 * goes into the shared SaveState, so a later box on a page must build on what an earlier one left
 * there.
 */
#include "document/FreeTextAnnotations.h"

#include <algorithm>

#include "document/DictionaryEdits.h"
#include "document/NeedAppearances.h"
#include "document/NewTextAppearance.h"
#include "document/ResolvedValues.h"
#include "document/StandardAppearanceFonts.h"
#include "document/TextTokens.h"
#include "objects/Dictionary.h"
#include "objects/XRefSections.h"
#include "platform/core/InputLimits.h"

namespace document {
namespace {

std::optional<std::int64_t> pageTreeRoot(objects::PDFGraph& graph) {
  const objects::PDFObject* catalogue = graph.objectInPlace(graph.root());
  if (!catalogue || !catalogue->dictionary) return std::nullopt;
  return objects::referenceValue("Pages", *catalogue->dictionary);
}

std::vector<std::int64_t> pageIDs(objects::PDFGraph& graph) {
  std::vector<std::int64_t> ids;
  if (const auto pages = pageTreeRoot(graph)) graph.collectPageIDs(*pages, ids);
  return ids;
}

// Whether the object is a page that the file's page tree holds: a /Page whose /Parent nodes, each listing
// the one below in its /Kids, lead up to the tree's root. Reads a few objects where a walk of the tree
// reads every page.
bool isPageOfTree(objects::PDFGraph& graph, std::int64_t id) {
  // An object stream or any other dictionary that merely carries the number is turned down here,
  // before the climb starts.
  const objects::PDFObject* page = graph.objectInPlace(id);
  if (!page || page->stream || !page->dictionary || objects::nameValue("Type", *page->dictionary) != "Page")
    return false;
  const auto root = pageTreeRoot(graph);
  if (!root) return false;
  std::int64_t child = id;
  const objects::PDFObject* node = page;
  // The bound also ends a climb through /Parent links that form a loop.
  for (int depth = 0; depth < core::limits::kMaxTreeDepth; ++depth) {
    const auto parentID = objects::referenceValue("Parent", *node->dictionary);
    if (!parentID) return false;
    node = graph.objectInPlace(*parentID);
    if (!node || !node->dictionary) return false;
    // A /Parent link alone proves nothing, as a page taken out of the tree may still have one; the
    // parent must list the child too. This comes before the test for the root, so the root's own
    // /Kids is checked as well.
    const auto kids = objects::dictionaryValue("Kids", *node->dictionary);
    if (!kids) return false;
    const std::vector<std::int64_t> listed = objects::referenceIDs(*kids);
    if (std::find(listed.begin(), listed.end(), child) == listed.end()) return false;
    if (*parentID == *root) return true;
    child = *parentID;
  }
  return false;
}

// Adds the annotation to the page's /Annots. An /Annots that refers to an array object keeps every entry:
// that array is written again, extended; the page itself then stays as it is.
void addToAnnots(SaveState& state, const objects::PDFObject& page, std::int64_t annotation) {
  const Bytes pageDictionary = state.currentDictionary(page);
  const auto annots = objects::dictionaryValue("Annots", pageDictionary);
  if (const auto arrayID = annots ? referencedObject(*annots) : std::nullopt) {
    if (const auto array = state.graph.object(*arrayID); array && array->literal && array->literal->starts_with("[")) {
      Bytes current;
      // An array this save has already rewritten is extended from that version, so entries added
      // to it earlier stay. Otherwise the array as read is used, and strings that were decrypted
      // on reading are encrypted again under the array's own number and generation.
      if (const auto found = state.rewritten.find(*arrayID); found != state.rewritten.end())
        current = found->second;
      else if (array->plaintextStrings)
        current = state.graph.encryptArrayStrings(core::bytesOf(*array->literal), *arrayID, array->generation);
      else
        current = core::bytesOf(*array->literal);
      state.put(*array, arrayWithReference(current, annotation));
      return;
    }
  }
  // Reached when /Annots is absent, is written directly in the page, or refers to something that
  // is not an array: here the page itself is written again.
  state.put(page, appendingReference(pageDictionary, "Annots", annotation));
}

}  // namespace

void writeFreeTexts(SaveState& state, const std::vector<OriginalFormSave::FreeText>& freeTexts) {
  if (freeTexts.empty()) return;
  // The pages in tree order, walked only for a box whose page object is not known: a long document has
  // thousands of pages to read for the one a box is on.
  std::optional<std::vector<std::int64_t>> pages;
  for (const OriginalFormSave::FreeText& box : freeTexts) {
    std::optional<std::int64_t> pageID;
    if (box.pageObject && isPageOfTree(state.graph, *box.pageObject)) {
      pageID = box.pageObject;
    } else {
      // The list is built at most once and serves the later boxes too.
      if (!pages) pages = pageIDs(state.graph);
      if (box.pageIndex >= 0 && static_cast<std::size_t>(box.pageIndex) < pages->size())
        pageID = (*pages)[static_cast<std::size_t>(box.pageIndex)];
    }
    // A box with no usable page is dropped before any object number is taken for it.
    if (!pageID) continue;
    const auto page = state.graph.object(*pageID);
    if (!page || page->stream || !page->dictionary) continue;

    const std::int64_t font = state.take();
    const std::int64_t appearance = state.take();
    const std::int64_t annotation = state.take();
    const std::string fontName = pdfFontName(box.fontName.toStdString());
    // A size of 0 or less becomes 12. A small positive size is kept for /DA, while the appearance
    // is asked for at 1 or more: 0.5 gives 0.5 there and 1 here.
    const double daSize = box.fontSize > 0 ? box.fontSize : 12;

    NewAppearanceRequest request;
    request.text = box.contents;
    request.style.fontResource = fontName;
    request.style.size = std::max(1.0, daSize);
    request.style.colour = {box.red, box.green, box.blue};
    request.style.alignment = box.quadding;
    request.baseFont = fontName;
    request.measureFont = standardBaseFont(box.fontName.toStdString());
    request.frame = appearanceFrame(box.width, box.height, 0);
    const bool drawn = addTextAppearance(state, request, font, appearance);

    // Width and height may be negative, while the rectangle is written lower corner first: x 200
    // with width -50 gives 150 to 200.
    const double minX = std::min(box.x, box.x + box.width);
    const double minY = std::min(box.y, box.y + box.height);
    const double maxX = std::max(box.x, box.x + box.width);
    const double maxY = std::max(box.y, box.y + box.height);
    const std::string rect = "[" + formatNumber(minX) + " " + formatNumber(minY) + " " + formatNumber(maxX) + " " +
                             formatNumber(maxY) + "]";
    const QString da = QString::fromStdString("/" + fontName + " " + formatNumber(daSize) + " Tf " +
                                              formatNumber(box.red) + " " + formatNumber(box.green) + " " +
                                              formatNumber(box.blue) + " rg");
    // The strings are encoded for the annotation's number and generation 0, which must be the pair
    // it is serialized under below, since encryption in a PDF can depend on both.
    std::string dictionary = "<< /Type /Annot /Subtype /FreeText /Rect " + rect + " /Contents " +
                             state.graph.encodedString(pdfTextBytes(box.contents), annotation, 0) + " /DA " +
                             state.graph.encodedString(pdfTextBytes(da), annotation, 0) + " /Q " +
                             std::to_string(box.quadding) + " /F 4";
    // Without a drawn appearance the entry is left out, and a viewer has /DA and /Contents to go
    // by.
    if (drawn) dictionary += " /AP << /N " + std::to_string(appearance) + " 0 R >>";
    dictionary += " >>";
    state.table[annotation] = serializeObject(annotation, 0, core::bytesOf(dictionary));
    addToAnnots(state, *page, annotation);
  }
}

}  // namespace document
