// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// Reduces 8 x 8 samples to one pixel so that thin dark strokes stay dark: the block is 16 cells of 2 x 2
// samples; a cell whose darkest sample is nearly grey counts as that sample, any other cell as its average;
// the pixel is the mean of the 16 cells. Integers only, alpha always full.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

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

// What each 2 x 2 cell of indices into a palette of at most four colours adds to its pixel, worked out once
// for the palette: a block is then reduced by looking its cells up.
struct IndexedCells {
  static constexpr int kMaxColours = 4;
  const std::uint8_t* palette = nullptr;  // RGBA, 4 bytes an index
  // Keyed by the cell's indices, upper left in the lowest two bits, then upper right, lower left, lower
  // right; red, green and blue in 16 bits each.
  std::array<std::uint64_t, 256> sums{};
  // Paper and one ink whose every cell that holds it counts as ink, as black text on white: a block is then
  // only its count of inked cells, and its pixel (RGBA) is looked up by that count.
  bool inkAndPaper = false;
  std::array<std::uint32_t, 17> pixelsByInkedCells{};
};

// The cells of `palette` (RGBA, `colours` indices); nothing when it has more than IndexedCells::kMaxColours.
std::optional<IndexedCells> indexedCells(const std::uint8_t* palette, int colours);

// reduceIndexedSamples for samples that index the cells' palette: the same pixels.
void reduceIndexedSamples(const std::uint8_t* samples, std::size_t sampleStride, std::int64_t width,
                          std::int64_t rows, const IndexedCells& cells, std::uint8_t* output,
                          std::size_t outputStride);

}  // namespace raster::PageRasterizer
