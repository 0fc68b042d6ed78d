// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// The rasteriser's reads of a page's own objects: its content streams, the fonts and colour spaces of its
// /Resources. Every read runs under the reader's lock and hands back copies. Resources come from the page
// dictionary itself; what a page inherits from its /Pages parents is not searched.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/mupdf/Handles.h"
#include "raster/ContentText.h"

namespace pdf {
class Reader;
}

namespace raster {

// The decoded data of a stream (an indirect object); an empty reference when it cannot be read or decoded.
mupdf::BufferRef decodedStream(const pdf::Reader& reader, int objectNumber);
// The decoded data of a content stream, one byte per character; nothing when the stream cannot be read or
// decoded.
std::optional<ContentText> contentStreamText(const pdf::Reader& reader, int objectNumber);

// How a page's /Contents is written: one stream, an array of them (its elements that are streams, in order),
// or anything else.
struct PageContentStreams {
  enum class Form { none, stream, array };
  Form form = Form::none;
  std::vector<int> objectNumbers;
};
PageContentStreams pageContentStreams(const pdf::Reader& reader, int pageIndex);

// One entry of the page's /Font resources whose value is a dictionary, as a face needs it.
struct PageFontEntry {
  std::string resourceName;       // the key, UTF-8 with invalid sequences replaced
  int trueTypeObject = 0;         // the object number of the /FontDescriptor /FontFile2 stream; 0 when none
  std::int64_t firstChar = 0;     // /FirstChar when it is an integer, else 0
  std::vector<double> widths;     // /Widths, 0 for an element that is not a number
  std::string baseFont;           // /BaseFont, UTF-8 with invalid sequences replaced; empty when missing
};
std::vector<PageFontEntry> pageFontEntries(const pdf::Reader& reader, int pageIndex);

// The page's /ColorSpace resources that are ICC-based, by name, with their component count (/N).
std::map<std::string, int> pageIccColorSpaces(const pdf::Reader& reader, int pageIndex);

}  // namespace raster
