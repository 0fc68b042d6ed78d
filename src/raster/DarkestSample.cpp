#include "raster/DarkestSample.h"

#include <algorithm>

namespace raster::PageRasterizer {
namespace {

// A darkest sample whose channels spread less than this is grey.
constexpr int kGreySpread = 19;

inline int luminance(const std::uint8_t* s) { return 30 * s[0] + 59 * s[1] + 11 * s[2]; }

// Adds one 2 x 2 cell (`upper` and `lower` point at its left samples) to the block's sums. Selections are
// written as conditional moves: this loop runs 16 times per pixel.
inline void addCell(const std::uint8_t* upper, const std::uint8_t* lower, unsigned sum[3]) {
  const std::uint8_t* cell[4] = {upper, upper + 4, lower, lower + 4};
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

}  // namespace

void reduceDarkestSamples(const std::uint8_t* samples, std::size_t sampleStride, std::int64_t width,
                          std::int64_t rows, std::uint8_t* output, std::size_t outputStride) {
  for (std::int64_t r = 0; r < rows; ++r) {
    const std::uint8_t* block = samples + static_cast<std::size_t>(r) * 8 * sampleStride;
    std::uint8_t* out = output + static_cast<std::size_t>(r) * outputStride;
    for (std::int64_t x = 0; x < width; ++x) {
      unsigned sum[3] = {0, 0, 0};
      const std::uint8_t* column = block + static_cast<std::size_t>(x) * 32;
      for (int cellRow = 0; cellRow < 4; ++cellRow) {
        const std::uint8_t* upper = column + static_cast<std::size_t>(cellRow) * 2 * sampleStride;
        const std::uint8_t* lower = upper + sampleStride;
        for (int cellColumn = 0; cellColumn < 4; ++cellColumn) addCell(upper + cellColumn * 8, lower + cellColumn * 8, sum);
      }
      std::uint8_t* pixel = out + static_cast<std::size_t>(x) * 4;
      pixel[0] = static_cast<std::uint8_t>(sum[0] / 16);
      pixel[1] = static_cast<std::uint8_t>(sum[1] / 16);
      pixel[2] = static_cast<std::uint8_t>(sum[2] / 16);
      pixel[3] = 255;
    }
  }
}

}  // namespace raster::PageRasterizer
