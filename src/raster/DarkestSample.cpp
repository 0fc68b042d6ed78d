#include "raster/DarkestSample.h"

#include <algorithm>
#include <cstring>

namespace raster::PageRasterizer {
namespace {

// A darkest sample whose channels spread less than this is grey.
constexpr int kGreySpread = 19;

inline int luminance(const std::uint8_t* s) { return 30 * s[0] + 59 * s[1] + 11 * s[2]; }

// Adds one 2 x 2 cell (its RGBA samples in scan order: upper row, then lower) to the block's sums.
// Selections are written as conditional moves: this runs 16 times per pixel.
inline void addCell(const std::uint8_t* const cell[4], unsigned sum[3]) {
  const std::uint8_t* darkest = cell[0];
  int darkestLuminance = luminance(darkest);
  for (int i = 1; i < 4; ++i) {
    const int l = luminance(cell[i]);
    const bool darker = l < darkestLuminance;  // the first of equal values stays
    darkest = darker ? cell[i] : darkest;
    darkestLuminance = darker ? l : darkestLuminance;
  }
  const int high = std::max({darkest[0], darkest[1], darkest[2]});
  const int low = std::min({darkest[0], darkest[1], darkest[2]});
  const bool grey = high - low < kGreySpread;
  for (int c = 0; c < 3; ++c) {
    const unsigned average = (unsigned{cell[0][c]} + cell[1][c] + cell[2][c] + cell[3][c]) / 4;
    sum[c] += grey ? darkest[c] : average;
  }
}

// Whether all 8 x 8 samples of the block equal its first one. Such a block reduces to that sample's colour
// under the cell rule (every cell is that colour), and most blocks of a page are one colour, mostly white.
inline bool uniformBlock(const std::uint8_t* block, std::size_t sampleStride) {
  std::uint32_t first;
  std::memcpy(&first, block, sizeof first);
  const std::uint64_t twice = first | (std::uint64_t{first} << 32);
  std::uint64_t differs = 0;
  for (int row = 0; row < 8; ++row) {
    const std::uint8_t* samples = block + static_cast<std::size_t>(row) * sampleStride;
    for (int pair = 0; pair < 4; ++pair) {
      std::uint64_t two;
      std::memcpy(&two, samples + pair * 8, sizeof two);
      differs |= two ^ twice;
    }
  }
  return differs == 0;
}

// Whether all 8 x 8 one-byte samples of the block equal its first one.
inline bool uniformIndexBlock(const std::uint8_t* block, std::size_t sampleStride) {
  std::uint64_t first;
  std::memcpy(&first, block, sizeof first);
  first = (first & 0xff) * 0x0101010101010101u;
  std::uint64_t differs = 0;
  for (int row = 0; row < 8; ++row) {
    std::uint64_t eight;
    std::memcpy(&eight, block + static_cast<std::size_t>(row) * sampleStride, sizeof eight);
    differs |= eight ^ first;
  }
  return differs == 0;
}

// Calls reduceBlock(block, pixel) for each output pixel of `rows` rows of `width`, its block starting
// `blockBytes` after the previous one's and 8 sample rows below the row above's.
template <class ReduceBlock>
void forEachBlock(const std::uint8_t* samples, std::size_t sampleStride, std::int64_t width, std::int64_t rows,
                  std::size_t blockBytes, std::uint8_t* output, std::size_t outputStride, ReduceBlock&& reduceBlock) {
  for (std::int64_t r = 0; r < rows; ++r) {
    const std::uint8_t* block = samples + static_cast<std::size_t>(r) * 8 * sampleStride;
    std::uint8_t* out = output + static_cast<std::size_t>(r) * outputStride;
    for (std::int64_t x = 0; x < width; ++x)
      reduceBlock(block + static_cast<std::size_t>(x) * blockBytes, out + static_cast<std::size_t>(x) * 4);
  }
}

// Two neighbouring index blocks' bytes of one sample row, a word each.
using BlockPair = std::uint64_t __attribute__((vector_size(16)));

// Which of the two neighbouring 8 x 8 index blocks from `block` hold one index throughout: bit 0 the first,
// bit 1 the second. A row of both is read at once.
inline unsigned uniformIndexPair(const std::uint8_t* block, std::size_t sampleStride) {
  constexpr std::uint64_t kEveryByte = 0x0101010101010101u;
  const BlockPair first = {block[0] * kEveryByte, block[8] * kEveryByte};
  BlockPair differs = {0, 0};
#pragma GCC unroll 8
  for (int row = 0; row < 8; ++row) {
    BlockPair samples;
    std::memcpy(&samples, block + static_cast<std::size_t>(row) * sampleStride, sizeof samples);
    differs |= samples ^ first;
  }
  return (differs[0] == 0 ? 1u : 0u) | (differs[1] == 0 ? 2u : 0u);
}

// The pixel of an 8 x 8 index block of one index throughout: that index's colour in `palette`, as the cell
// rule makes it (every cell is that colour).
inline void writeUniformPixel(const std::uint8_t* block, const std::uint8_t* palette, std::uint8_t* pixel) {
  std::memcpy(pixel, palette + block[0] * 4, 3);
  pixel[3] = 255;
}

// Reduces `rows` rows of `width` pixels of one-byte samples (blocks 8 bytes apart): a block of one index
// throughout is that index's colour in `palette`, any other goes to reduceMixed(block, pixel). Blocks are
// tested for one index two at a time; a pair not both of one index goes to reducePair(block, pixels,
// uniform), `uniform` as uniformIndexPair has it.
template <class ReduceMixed, class ReducePair>
void forEachIndexBlock(const std::uint8_t* samples, std::size_t sampleStride, std::int64_t width, std::int64_t rows,
                       const std::uint8_t* palette, std::uint8_t* output, std::size_t outputStride,
                       ReduceMixed&& reduceMixed, ReducePair&& reducePair) {
  for (std::int64_t r = 0; r < rows; ++r) {
    const std::uint8_t* block = samples + static_cast<std::size_t>(r) * 8 * sampleStride;
    std::uint8_t* out = output + static_cast<std::size_t>(r) * outputStride;
    std::int64_t x = 0;
    for (; x + 2 <= width; x += 2, block += 16, out += 8) {
      const unsigned uniform = uniformIndexPair(block, sampleStride);
      if (uniform == 3) {
        writeUniformPixel(block, palette, out);
        writeUniformPixel(block + 8, palette, out + 4);
      } else {
        reducePair(block, out, uniform);
      }
    }
    if (x < width) {
      if (uniformIndexBlock(block, sampleStride))
        writeUniformPixel(block, palette, out);
      else
        reduceMixed(block, out);
    }
  }
}

inline void writePixel(const unsigned sum[3], std::uint8_t* pixel) {
  pixel[0] = static_cast<std::uint8_t>(sum[0] / 16);
  pixel[1] = static_cast<std::uint8_t>(sum[1] / 16);
  pixel[2] = static_cast<std::uint8_t>(sum[2] / 16);
  pixel[3] = 255;
}

// Adds the cell of indices i0, i1 (upper row) and i2, i3 (lower row) into `palette` to the block's sums.
inline void addIndexedCell(const std::uint8_t* palette, unsigned i0, unsigned i1, unsigned i2, unsigned i3,
                           unsigned sum[3]) {
  const std::uint8_t* const cell[4] = {palette + i0 * 4, palette + i1 * 4, palette + i2 * 4, palette + i3 * 4};
  // A cell of one index is that colour under the cell rule; most cells of an edge block are.
  if (i0 == i1 && i0 == i2 && i0 == i3) {
    sum[0] += cell[0][0];
    sum[1] += cell[0][1];
    sum[2] += cell[0][2];
  } else {
    addCell(cell, sum);
  }
}

// The pixel of a block's 16 cell sums as IndexedCells keeps them: red, green and blue in 16 bits each.
inline void writeCellSums(std::uint64_t sum, std::uint8_t* pixel) {
  pixel[0] = static_cast<std::uint8_t>((sum & 0xffff) / 16);
  pixel[1] = static_cast<std::uint8_t>(((sum >> 16) & 0xffff) / 16);
  pixel[2] = static_cast<std::uint8_t>(((sum >> 32) & 0xffff) / 16);
  pixel[3] = 255;
}

using EightLanes = std::uint16_t __attribute__((vector_size(16)));

// The two sample rows of cell row `cellRow` (0 to 3) of the index blocks from `block`, as much of each as
// `Rows` holds.
template <class Rows>
inline void loadCellRow(const std::uint8_t* block, std::size_t sampleStride, int cellRow, Rows& upper, Rows& lower) {
  const std::uint8_t* row = block + static_cast<std::size_t>(cellRow) * 2 * sampleStride;
  std::memcpy(&upper, row, sizeof upper);
  std::memcpy(&lower, row + sampleStride, sizeof lower);
}

// The cell keys (as IndexedCells has them) of two neighbouring 8 x 8 index blocks from `block`: byte 16 r + 2 c
// holds the key of cell c of cell row r of the first block, byte 16 r + 8 + 2 c that of the second. Each cell
// row of both blocks is folded at once, as a word is for one block: the upper sample in bits 0-1 and the
// lower in bits 4-5 of each byte, then each odd byte folded into the free bits of the even one before it.
inline std::array<std::uint8_t, 64> pairCellKeys(const std::uint8_t* block, std::size_t sampleStride) {
  std::array<std::uint8_t, 64> keys;
#pragma GCC unroll 4
  for (int cellRow = 0; cellRow < 4; ++cellRow) {
    EightLanes lanes, lowerLanes;
    loadCellRow(block, sampleStride, cellRow, lanes, lowerLanes);
    lanes = (lanes & 0x0303) | ((lowerLanes << 4) & 0x3030);
    lanes |= lanes >> 6;
    std::memcpy(keys.data() + 16 * cellRow, &lanes, sizeof lanes);
  }
  return keys;
}

// The counts of the cells of 8 x 8 index blocks of 0s and 1s that hold a 1: `Rows` holds a row of samples of
// one block (8 bytes) or of two side by side (a lane each). Each cell row is folded so that byte 2c is 1 when
// cell c holds a 1, and the cell rows are added up; the four 16-bit counts of a lane are then summed into its
// top 16 bits by one multiplication.
template <class Rows>
Rows inkedCells(const std::uint8_t* block, std::size_t sampleStride) {
  Rows counts{};
#pragma GCC unroll 4
  for (int cellRow = 0; cellRow < 4; ++cellRow) {
    Rows above, below;
    loadCellRow(block, sampleStride, cellRow, above, below);
    Rows both = above | below;
    both |= both >> 8;
    counts += both & 0x0001000100010001u;
  }
  return counts * 0x0001000100010001u >> 48;
}

// reduceIndexedSamples for a palette of paper and ink (IndexedCells::inkAndPaper): each pixel by its count of
// inked cells, two blocks at a time.
void reduceInkAndPaper(const std::uint8_t* samples, std::size_t sampleStride, std::int64_t width, std::int64_t rows,
                       const IndexedCells& cells, std::uint8_t* output, std::size_t outputStride) {
  const std::array<std::uint32_t, 17>& pixels = cells.pixelsByInkedCells;
  for (std::int64_t r = 0; r < rows; ++r) {
    const std::uint8_t* block = samples + static_cast<std::size_t>(r) * 8 * sampleStride;
    std::uint8_t* out = output + static_cast<std::size_t>(r) * outputStride;
    std::int64_t x = 0;
    for (; x + 2 <= width; x += 2, block += 16, out += 8) {
      const BlockPair inked = inkedCells<BlockPair>(block, sampleStride);
      const std::uint32_t pair[2] = {pixels[inked[0]], pixels[inked[1]]};
      std::memcpy(out, pair, sizeof pair);
    }
    if (x < width) {
      const std::uint32_t pixel = pixels[inkedCells<std::uint64_t>(block, sampleStride)];
      std::memcpy(out, &pixel, sizeof pixel);
    }
  }
}

}  // namespace

void reduceDarkestSamples(const std::uint8_t* samples, std::size_t sampleStride, std::int64_t width,
                          std::int64_t rows, std::uint8_t* output, std::size_t outputStride) {
  forEachBlock(samples, sampleStride, width, rows, 32, output, outputStride,
               [sampleStride](const std::uint8_t* column, std::uint8_t* pixel) {
                 if (uniformBlock(column, sampleStride)) {
                   std::memcpy(pixel, column, 3);
                   pixel[3] = 255;
                   return;
                 }
                 unsigned sum[3] = {0, 0, 0};
                 for (int cellRow = 0; cellRow < 4; ++cellRow) {
                   const std::uint8_t* upper = column + static_cast<std::size_t>(cellRow) * 2 * sampleStride;
                   const std::uint8_t* lower = upper + sampleStride;
                   for (int c = 0; c < 32; c += 8) {
                     const std::uint8_t* const cell[4] = {upper + c, upper + c + 4, lower + c, lower + c + 4};
                     addCell(cell, sum);
                   }
                 }
                 writePixel(sum, pixel);
               });
}

void reduceIndexedSamples(const std::uint8_t* samples, std::size_t sampleStride, std::int64_t width,
                          std::int64_t rows, const std::uint8_t* palette, std::uint8_t* output,
                          std::size_t outputStride) {
  const auto reduceMixed = [sampleStride, palette](const std::uint8_t* column, std::uint8_t* pixel) {
    unsigned sum[3] = {0, 0, 0};
    for (int cellRow = 0; cellRow < 4; ++cellRow) {
      const std::uint8_t* upper = column + static_cast<std::size_t>(cellRow) * 2 * sampleStride;
      const std::uint8_t* lower = upper + sampleStride;
      for (int c = 0; c < 8; c += 2) addIndexedCell(palette, upper[c], upper[c + 1], lower[c], lower[c + 1], sum);
    }
    writePixel(sum, pixel);
  };
  forEachIndexBlock(samples, sampleStride, width, rows, palette, output, outputStride, reduceMixed,
                    [&](const std::uint8_t* block, std::uint8_t* pixels, unsigned uniform) {
                      for (int half = 0; half < 2; ++half) {
                        const std::uint8_t* own = block + 8 * half;
                        if (uniform & (1u << half))
                          writeUniformPixel(own, palette, pixels + 4 * half);
                        else
                          reduceMixed(own, pixels + 4 * half);
                      }
                    });
}

std::optional<IndexedCells> indexedCells(const std::uint8_t* palette, int colours) {
  if (colours > IndexedCells::kMaxColours) return std::nullopt;
  IndexedCells cells;
  cells.palette = palette;
  for (unsigned key = 0; key < cells.sums.size(); ++key) {
    unsigned sum[3] = {0, 0, 0};
    addIndexedCell(palette, key & 3, (key >> 2) & 3, (key >> 4) & 3, (key >> 6) & 3, sum);
    cells.sums[key] = sum[0] | (std::uint64_t{sum[1]} << 16) | (std::uint64_t{sum[2]} << 32);
  }
  // Indices 0 and 1 only, every cell holding a 1 as the cell of four 1s.
  constexpr unsigned kInk = 0x55;  // the key of a cell of four 1s
  cells.inkAndPaper = colours == 2;
  for (unsigned key = 1; key < cells.sums.size(); ++key) {
    if ((key & ~kInk) == 0 && cells.sums[key] != cells.sums[kInk]) cells.inkAndPaper = false;
  }
  if (cells.inkAndPaper) {
    for (std::uint64_t inked = 0; inked <= 16; ++inked) {
      std::uint8_t pixel[4];
      writeCellSums(inked * cells.sums[kInk] + (16 - inked) * cells.sums[0], pixel);
      std::memcpy(&cells.pixelsByInkedCells[inked], pixel, sizeof pixel);
    }
  }
  return cells;
}

void reduceIndexedSamples(const std::uint8_t* samples, std::size_t sampleStride, std::int64_t width,
                          std::int64_t rows, const IndexedCells& cells, std::uint8_t* output,
                          std::size_t outputStride) {
  if (cells.inkAndPaper) {
    reduceInkAndPaper(samples, sampleStride, width, rows, cells, output, outputStride);
    return;
  }
  constexpr std::uint64_t kIndexBits = 0x0303030303030303u;
  forEachIndexBlock(samples, sampleStride, width, rows, cells.palette, output, outputStride,
                    [sampleStride, &cells](const std::uint8_t* column, std::uint8_t* pixel) {
                      std::uint64_t sum = 0;
                      for (int cellRow = 0; cellRow < 4; ++cellRow) {
                        const std::uint8_t* upper = column + static_cast<std::size_t>(cellRow) * 2 * sampleStride;
                        std::uint64_t above, below;
                        std::memcpy(&above, upper, sizeof above);
                        std::memcpy(&below, upper + sampleStride, sizeof below);
                        // Byte i holds the upper sample i in bits 0-1 and the lower one in bits 4-5: a cell's key
                        // is then two neighbouring bytes folded together, the second into the first's free
                        // bits. Folded all at once, byte 2c holds the key of cell c.
                        const std::uint64_t both = (above & kIndexBits) | ((below & kIndexBits) << 4);
                        const std::uint64_t keys = both | (both >> 6);
                        for (int cell = 0; cell < 4; ++cell) sum += cells.sums[(keys >> (16 * cell)) & 0xff];
                      }
                      writeCellSums(sum, pixel);
                    },
                    [sampleStride, &cells](const std::uint8_t* block, std::uint8_t* pixels, unsigned uniform) {
                      const std::array<std::uint8_t, 64> keys = pairCellKeys(block, sampleStride);
                      for (int half = 0; half < 2; ++half) {
                        std::uint8_t* pixel = pixels + 4 * half;
                        if (uniform & (1u << half)) {
                          writeUniformPixel(block + 8 * half, cells.palette, pixel);
                          continue;
                        }
                        std::uint64_t sum = 0;
#pragma GCC unroll 16
                        for (int cell = 0; cell < 16; ++cell)
                          sum += cells.sums[keys[16 * (cell / 4) + 8 * half + 2 * (cell % 4)]];
                        writeCellSums(sum, pixel);
                      }
                    });
}

}  // namespace raster::PageRasterizer
