// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// Page content as text for the content readers: one character per byte (Latin-1). A single stream's text
// stays in the buffer it was decoded into, so a large page is not held twice.

#include <string>
#include <string_view>

#include "platform/mupdf/Handles.h"

namespace pdf {
class Reader;
}

namespace raster {

class ContentText {
 public:
  ContentText() = default;
  explicit ContentText(mupdf::BufferRef decoded) : decoded_(std::move(decoded)) {}
  explicit ContentText(std::string joined) : joined_(std::move(joined)) {}

  std::string_view view() const;
  bool empty() const { return view().empty(); }

 private:
  mupdf::BufferRef decoded_;
  std::string joined_;
};

namespace UnhintedCoverage {

// One stream: its data. An array: the data of each element that is a stream, each followed by a line feed
// (a stream that cannot be decoded adds only the line feed). Anything else: empty.
ContentText contentText(const pdf::Reader& reader, int pageIndex);

}  // namespace UnhintedCoverage
}  // namespace raster
