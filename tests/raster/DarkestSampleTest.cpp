#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "raster/DarkestSample.h"

namespace raster::PageRasterizer {
namespace {

using Sample = std::array<std::uint8_t, 3>;
constexpr Sample kWhite{255, 255, 255};

// One output pixel's 8 x 8 samples, white but for the given ones.
struct Block {
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(8 * 8 * 4, 255);
  void set(int x, int y, Sample s) {
    std::uint8_t* p = &bytes[static_cast<std::size_t>(y * 8 + x) * 4];
    p[0] = s[0];
    p[1] = s[1];
    p[2] = s[2];
  }
  Sample reduce() const {
    std::uint8_t out[4] = {};
    reduceDarkestSamples(bytes.data(), 32, 1, 1, out, 4);
    EXPECT_EQ(out[3], 255);
    return {out[0], out[1], out[2]};
  }
};

TEST(DarkestSampleTest, OneInkedCellAgainstWhite) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, Sample>> cell;  // sample index in the cell's scan order, value
    Sample expected;
  };
  const Case cases[] = {
      {"all white", {}, {255, 255, 255}},
      // A grey darkest sample counts whole: (15 x 255 + 10) / 16, where a plain mean would give 251.
      {"grey speck", {{3, {10, 10, 10}}}, {239, 239, 239}},
      // A coloured one leaves the cell its mean (241, 196, 196), the block (15 x 255 + that) / 16.
      {"coloured speck", {{0, {200, 20, 20}}}, {(15 * 255 + 241) / 16, (15 * 255 + 196) / 16, (15 * 255 + 196) / 16}},
      // Spread 18 is still grey, 19 is colour.
      {"spread 18", {{1, {100, 118, 100}}}, {(15 * 255 + 100) / 16, (15 * 255 + 118) / 16, (15 * 255 + 100) / 16}},
      {"spread 19",
       {{1, {100, 119, 100}}},
       {(15 * 255 + (3 * 255 + 100) / 4) / 16, (15 * 255 + (3 * 255 + 119) / 4) / 16,
        (15 * 255 + (3 * 255 + 100) / 4) / 16}},
      // Equal luminance (30 R + 59 G + 11 B = 6000): the first in scan order decides, grey here ...
      {"tie, grey first", {{0, {60, 60, 60}}, {2, {200, 0, 0}}}, {(15 * 255 + 60) / 16, (15 * 255 + 60) / 16, (15 * 255 + 60) / 16}},
      // ... and colour here, so the cell is its mean: ((60 + 200 + 510) / 4, (60 + 510) / 4, (60 + 510) / 4).
      {"tie, colour first",
       {{0, {200, 0, 0}}, {2, {60, 60, 60}}},
       {(15 * 255 + 192) / 16, (15 * 255 + 142) / 16, (15 * 255 + 142) / 16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cell in the middle of the block (cell row 2, cell column 1); its order in the block does not matter.
    Block block;
    for (const auto& [index, value] : c.cell) block.set(2 + index % 2, 4 + index / 2, value);
    EXPECT_EQ(block.reduce(), c.expected);
  }
}

TEST(DarkestSampleTest, CoveredColumnsGiveTheirShare) {
  struct Case {
    int blackColumns;
    std::uint8_t expected;
  };
  // Black sample columns from the left: every cell holds its darkest sample whole, so half of the columns
  // (4) or 3 of 8 (cells of 2 columns: 1.5 cells black per cell row, 2 cells dark) both give 127.
  const Case cases[] = {{0, 255}, {3, 127}, {4, 127}, {8, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blackColumns);
    Block block;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < c.blackColumns; ++x) block.set(x, y, {0, 0, 0});
    EXPECT_EQ(block.reduce(), (Sample{c.expected, c.expected, c.expected}));
  }
}

TEST(DarkestSampleTest, RowsAndColumnsLandAtTheirOwnPixels) {
  // 3 x 2 pixels over padded sample rows; only pixel (2, 1) holds ink.
  constexpr int width = 3, rows = 2;
  constexpr std::size_t sampleStride = width * 32 + 16;
  std::vector<std::uint8_t> samples(sampleStride * rows * 8, 255);
  for (int y = 8; y < 16; ++y)
    for (int x = 16; x < 24; ++x) std::fill_n(&samples[y * sampleStride + x * 4], 3, 0);
  std::vector<std::uint8_t> out(width * rows * 4, 7);
  reduceDarkestSamples(samples.data(), sampleStride, width, rows, out.data(), width * 4);
  for (int r = 0; r < rows; ++r)
    for (int x = 0; x < width; ++x) {
      const std::uint8_t expected = r == 1 && x == 2 ? 0 : 255;
      const std::uint8_t* p = &out[(r * width + x) * 4];
      EXPECT_EQ(p[0], expected) << x << "," << r;
      EXPECT_EQ(p[3], 255);
    }
}

TEST(DarkestSampleTest, IndexedSamplesReduceAsTheColoursTheyStandFor) {
  // Random blocks of a few indices each, over a palette with greys, colours and darkest samples on either
  // side of the grey spread; the same blocks written out in RGBA are the reference.
  std::mt19937 random(22);
  std::vector<std::uint8_t> palette(256 * 4, 255);
  const std::vector<Sample> chosen = {{10, 10, 10}, {200, 20, 20}, {100, 118, 100}, {100, 119, 100}, {0, 0, 0},
                                      {128, 128, 128}, {30, 60, 200}, {255, 254, 255}, {90, 90, 90}};
  for (std::size_t i = 0; i < chosen.size(); ++i)
    for (int c = 0; c < 3; ++c) palette[(i + 1) * 4 + c] = chosen[i][c];
  for (int i = static_cast<int>(chosen.size()) + 1; i < 256; ++i)
    for (int c = 0; c < 3; ++c) palette[static_cast<std::size_t>(i) * 4 + c] = static_cast<std::uint8_t>(random());
  constexpr int kWidth = 7, kRows = 3;
  constexpr std::size_t kIndexStride = kWidth * 8 + 5, kRgbaStride = kWidth * 32 + 12;
  for (int trial = 0; trial < 200; ++trial) {
    SCOPED_TRACE(trial);
    // A block uses index 0 and up to three others, so cells of one index and of mixed ones both occur.
    std::vector<std::uint8_t> indices(kIndexStride * 8 * kRows);
    std::vector<std::uint8_t> rgba(kRgbaStride * 8 * kRows);
    const std::uint8_t few[4] = {0, static_cast<std::uint8_t>(1 + random() % 9),
                                 static_cast<std::uint8_t>(random() % 256), static_cast<std::uint8_t>(random() % 256)};
    const int spread = 1 + static_cast<int>(random() % 4);
    for (std::size_t row = 0; row < 8 * kRows; ++row)
      for (std::size_t x = 0; x < kWidth * 8; ++x) {
        const std::uint8_t index = trial % 10 == 0 ? few[1] : few[random() % spread];
        indices[row * kIndexStride + x] = index;
        std::copy_n(&palette[index * 4], 4, &rgba[row * kRgbaStride + x * 4]);
      }
    std::uint8_t fromIndices[kRows * kWidth * 4], fromRgba[kRows * kWidth * 4];
    reduceIndexedSamples(indices.data(), kIndexStride, kWidth, kRows, palette.data(), fromIndices, kWidth * 4);
    reduceDarkestSamples(rgba.data(), kRgbaStride, kWidth, kRows, fromRgba, kWidth * 4);
    EXPECT_TRUE(std::equal(std::begin(fromIndices), std::end(fromIndices), std::begin(fromRgba)));
  }
}

TEST(DarkestSampleTest, CellsLookedUpReduceAsCellsWorkedOut) {
  // Palettes of two to four colours (paper and black, grey or coloured ink, a grey on either side of the grey
  // spread, a colour),
  // every cell of indices occurring; the pixels must be those the cells give worked out one by one.
  std::mt19937 random(2222);
  const std::vector<std::vector<Sample>> palettes = {{{255, 255, 255}, {0, 0, 0}},
                                                     {{255, 255, 255}, {90, 100, 95}},
                                                     {{255, 255, 255}, {20, 40, 200}},
                                                     {{255, 255, 255}, {200, 20, 20}, {100, 118, 100}},
                                                     {{255, 255, 255}, {100, 119, 100}, {10, 10, 10}, {30, 60, 200}}};
  constexpr int kWidth = 9, kRows = 4;
  constexpr std::size_t kStride = kWidth * 8 + 3;
  for (const std::vector<Sample>& colours : palettes) {
    SCOPED_TRACE(colours.size());
    std::vector<std::uint8_t> palette(256 * 4, 255);
    for (std::size_t i = 0; i < colours.size(); ++i) std::copy_n(colours[i].begin(), 3, &palette[i * 4]);
    const std::optional<IndexedCells> cells = indexedCells(palette.data(), static_cast<int>(colours.size()));
    ASSERT_TRUE(cells);
    for (int trial = 0; trial < 100; ++trial) {
      std::vector<std::uint8_t> indices(kStride * 8 * kRows);
      // Some blocks of one index, the rest of any.
      for (std::size_t row = 0; row < 8 * kRows; ++row)
        for (std::size_t x = 0; x < kWidth * 8; ++x)
          indices[row * kStride + x] = static_cast<std::uint8_t>(
              (x / 8) % 4 == 0 ? (x / 8 + row / 8) % colours.size() : random() % colours.size());
      std::uint8_t lookedUp[kRows * kWidth * 4], workedOut[kRows * kWidth * 4];
      reduceIndexedSamples(indices.data(), kStride, kWidth, kRows, *cells, lookedUp, kWidth * 4);
      reduceIndexedSamples(indices.data(), kStride, kWidth, kRows, palette.data(), workedOut, kWidth * 4);
      ASSERT_TRUE(std::equal(std::begin(lookedUp), std::end(lookedUp), std::begin(workedOut))) << trial;
    }
  }
  std::vector<std::uint8_t> five(256 * 4, 0);
  EXPECT_FALSE(indexedCells(five.data(), IndexedCells::kMaxColours + 1));
}

}  // namespace
}  // namespace raster::PageRasterizer
