#pragma once
// One-page PDFs written by the glyph pass tests: object 1 is the catalog, 2 the page tree, 3 the page, and
// the extra objects follow from 4.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Bytes.h"

namespace pdf {
class Reader;
}

namespace rastertest {

struct OnePage {
  std::string pageEntries;   // e.g. "/Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >>"
  std::string pagesEntries;  // entries of the page tree node, which the page inherits
  std::vector<std::string> objects;
};

std::string onePagePdf(const OnePage& page);
std::shared_ptr<pdf::Reader> openOnePage(const OnePage& page);

// An object body holding a stream of these bytes.
std::string streamObject(std::string_view data, const std::string& dictionaryEntries = "");

// Objects for a simple TrueType font embedding `program`, numbered from `first`: the font dictionary (with
// the given extra entries), its descriptor and the /FontFile2 stream. Refer to the font as `first` 0 R.
std::vector<std::string> trueTypeFontObjects(int first, const core::Bytes& program, const std::string& fontEntries);
// The same for the square-and-triangle font, with /Widths from 32 to 66 that equal its own advances.
std::vector<std::string> squareTriangleFontObjects(int first);

}  // namespace rastertest
