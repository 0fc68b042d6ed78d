// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// Where a page can leave ink in a render: the bounds of every drawing call, in output pixels, widened by a
// margin and rounded out to whole pixels. A pixel outside all of them is page white in the coverage image,
// so a band neither clears, draws nor reduces its samples and the output keeps its white.

#include <cstdint>
#include <functional>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
}

namespace raster::PageRasterizer {

struct InkAreas {
  std::vector<fz_irect> rects;  // output pixels, each non-empty and inside the image
};

// Runs `draw` (which draws the page into the device it is given, as a band does, for the area it is given
// in sample space) through a device that notes bounds, for the samples `clip` the bands draw on. Call inside
// no fz_try; MuPDF's errors come out as mupdf::Error.
InkAreas collectInkAreas(const std::function<void(fz_device*, const fz_rect& area)>& draw, const fz_irect& clip);

// Sets to 1 the bytes of `mask` (rows firstRow to endRow exclusive, `width` bytes each, zeroed by the
// caller) of pixels that may hold ink. True when any does.
bool markInk(const InkAreas& ink, std::int64_t firstRow, std::int64_t endRow, std::int64_t width, std::uint8_t* mask);

}  // namespace raster::PageRasterizer
