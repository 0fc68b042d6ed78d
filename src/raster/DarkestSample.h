#pragma once
// Reduces 8 x 8 samples to one pixel so that thin dark strokes stay dark: the block is 16 cells of 2 x 2
// samples; a cell whose darkest sample is nearly grey counts as that sample, any other cell as its average;
// the pixel is the mean of the 16 cells. Integers only, alpha always full.

#include <cstddef>
#include <cstdint>

namespace raster::PageRasterizer {

// Writes `rows` output rows of `width` pixels (RGBA, `outputStride` bytes a row) from the sample rows that
// start at `samples` (RGBA, `sampleStride` bytes a row, 8 sample rows and 8 x width samples per output row).
void reduceDarkestSamples(const std::uint8_t* samples, std::size_t sampleStride, std::int64_t width,
                          std::int64_t rows, std::uint8_t* output, std::size_t outputStride);

// The same for one-byte samples that index `palette` (RGBA, 4 bytes an index): 8 sample rows and 8 x width
// samples per output row.
void reduceIndexedSamples(const std::uint8_t* samples, std::size_t sampleStride, std::int64_t width,
                          std::int64_t rows, const std::uint8_t* palette, std::uint8_t* output,
                          std::size_t outputStride);

}  // namespace raster::PageRasterizer
