#pragma once
// A filler for the shape that costs a band the most: a solid fill of straight-line outlines (glyphs whose
// curves were already cut) into one-byte samples. It marks exactly the samples MuPDF's draw device marks at
// antialiasing level 9 (a sample is set when its centre is inside the outline, edges in fixed point with 8
// fraction bits, each edge started at the window's top row), for less work: one walk of the path, no
// edge table sized in a first walk, and rows sorted in place.

#include <cstddef>
#include <cstdint>

extern "C" {
#include <mupdf/fitz.h>
}

namespace raster::PageRasterizer {

// One-byte samples of the window `pixmap` covers (its own position and size), with no clip of any kind
// active: the draw device's whole window.
struct CentreSampleTarget {
  std::uint8_t* samples = nullptr;  // the window's first sample
  std::size_t stride = 0;           // bytes of a sample row
  fz_irect window{};                // sample space
};

CentreSampleTarget centreSampleTarget(fz_context* ctx, fz_pixmap* pixmap);

// Fills `path` under `ctm` (device space = sample space) with the byte `value`, by the nonzero or even-odd
// rule, as MuPDF's level-9 fill would. False, with nothing written, when the path is not one this filler
// takes: a curve or rectangle in it, or a point so far off that MuPDF's fixed point would clamp it. Runs in
// a MuPDF device call: nothing thrown out of it.
bool fillCentreSamples(fz_context* ctx, const fz_path* path, bool evenOdd, const fz_matrix& ctm,
                       const CentreSampleTarget& target, std::uint8_t value) noexcept;

}  // namespace raster::PageRasterizer
