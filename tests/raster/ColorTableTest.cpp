// The colour pass: the table's fixed grid points, interpolation, which pixels it maps, and that the committed
// table is what its generator makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "raster/ColorTable.h"
#include "raster/RasterFixtures.h"

namespace {

using raster::Rgb;
using rastertest::Rgba8;

// The table is a cube of 17 points a side with three bytes a point, so 17 * 17 * 17 * 3 = 14739
// bytes. The points checked are the eight corners of the cube, its centre and two more on the grey
// diagonal.
TEST(ColorTable, HoldsTheFixedGridPointsExactly) {
  static_assert(raster::kColorTableBytes == 14739);
  ASSERT_EQ(raster::kColorTableData.size(), 14739u);
  struct Point {
    int r, g, b;
    Rgb out;
  };
  const Point points[] = {
      {0, 0, 0, {7, 5, 5}},        {8, 8, 8, {129, 128, 127}},   {16, 16, 16, {255, 255, 255}},
      {16, 0, 0, {237, 28, 36}},   {0, 16, 0, {106, 189, 69}},   {0, 0, 16, {58, 83, 164}},
      {16, 16, 0, {247, 236, 19}}, {0, 16, 16, {111, 204, 220}}, {16, 0, 16, {186, 81, 158}},
      {4, 4, 4, {66, 64, 63}},     {12, 12, 12, {193, 191, 190}},
  };
  for (const Point& p : points) {
    // Blue runs fastest, then green, then red, and the last factor steps over the three bytes of a
    // point. Red alone at 16 gives (16 * 17 + 0) * 17 + 0 = 4624, so its colour starts at byte
    // 13872. The point 16,16,16 starts at 14736 and fills the last three bytes.
    const std::size_t at = ((p.r * 17 + p.g) * 17 + p.b) * 3;
    const Rgb stored{raster::kColorTableData[at], raster::kColorTableData[at + 1], raster::kColorTableData[at + 2]};
    EXPECT_EQ(stored, p.out) << p.r << "," << p.g << "," << p.b;
  }
}

TEST(ColorTable, GridIndexPutsFullChannelsAtTheLastCorner) {
  EXPECT_EQ(raster::colorGridIndex(0), (raster::ColorGridPosition{0, 0.0}));
  // A full channel lands on the upper end of cell 15, not at the start of a cell 16. Interpolation
  // needs the points cell and cell + 1, and the last point has index 16.
  EXPECT_EQ(raster::colorGridIndex(255), (raster::ColorGridPosition{15, 1.0}));
  const raster::ColorGridPosition mid = raster::colorGridIndex(128);
  EXPECT_EQ(mid.cell, 8);
  // 128 / 255 * 16 is about 8.031, which leaves cell 8 and a fraction of about 0.031.
  EXPECT_NEAR(mid.fraction, 128 / 255.0 * 16 - 8, 1e-12);
}

// Inputs made of 0 and 255 alone sit on grid points, so they must return the stored colour with
// tolerance 0. The other inputs fall between points, where each channel may be off by up to 2.
TEST(ColorTable, InterpolatesNearTheReferenceResponse) {
  struct Case {
    Rgb in, out;
    int tolerance;
  };
  const Case cases[] = {
      {{255, 0, 0}, {237, 28, 36}, 0},    {{0, 0, 255}, {58, 83, 164}, 0},   {{255, 255, 0}, {247, 236, 19}, 0},
      {{100, 100, 112}, {102, 100, 112}, 2}, {{200, 50, 30}, {201, 51, 39}, 2}, {{30, 144, 255}, {77, 134, 197}, 2},
  };
  for (const Case& c : cases) {
    const Rgb got = raster::interpolateColorTable(c.in.red, c.in.green, c.in.blue);
    // The unary plus promotes a channel to int, so a failure prints it as a number and not as a
    // character.
    EXPECT_NEAR(got.red, c.out.red, c.tolerance) << +c.in.red << "," << +c.in.green << "," << +c.in.blue;
    EXPECT_NEAR(got.green, c.out.green, c.tolerance) << +c.in.red << "," << +c.in.green << "," << +c.in.blue;
    EXPECT_NEAR(got.blue, c.out.blue, c.tolerance) << +c.in.red << "," << +c.in.green << "," << +c.in.blue;
  }
}

TEST(ColorTable, PassMapsOnlyColouredPixelsAndKeepsAlpha) {
  // The spread is the largest channel minus the smallest. The first three inputs have spread 0,
  // the fourth 11 and the fifth 12, which puts one pixel on either side of the limit. The alphas
  // 200 and 128 sit on coloured pixels, so a pass that reset alpha where it maps would be caught.
  const Rgba8 inputs[] = {{0, 0, 0, 255},       {255, 255, 255, 255}, {128, 128, 128, 255}, {100, 100, 111, 255},
                          {100, 100, 112, 255}, {200, 50, 30, 200},   {255, 0, 0, 255},     {30, 144, 255, 128}};
  constexpr int kCount = sizeof(inputs) / sizeof(inputs[0]);
  const raster::RasterImage image = rastertest::makeRaster(kCount, 2, [&](int x, int) { return inputs[x]; });
  const std::optional<raster::RasterImage> out = raster::applyColorTable(image);
  ASSERT_TRUE(out);
  // The image is passed as an lvalue and stays in use here, so the result has to live in pixels of
  // its own.
  ASSERT_FALSE(out->sharesPixelsWith(image));
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < kCount; ++x) {
      const Rgba8 in = inputs[x];
      const std::uint8_t* px = out->bytes().data() + y * out->bytesPerRow() + x * 4;
      const int spread = std::max({in.r, in.g, in.b}) - std::min({in.r, in.g, in.b});
      const Rgb expected = spread > 11 ? raster::interpolateColorTable(in.r, in.g, in.b) : Rgb{in.r, in.g, in.b};
      EXPECT_EQ((Rgb{px[0], px[1], px[2]}), expected) << "pixel " << x;
      EXPECT_EQ(px[3], in.a) << "pixel " << x;
    }
  }
  // Spread 12 is the first that is mapped: the pixel really changes.
  const std::uint8_t* spread12 = out->bytes().data() + 4 * 4;
  // The loop above takes its expected values from interpolateColorTable, so it would also hold if
  // that function returned its input. This check rules that out for the pixel at index 4.
  EXPECT_NE((Rgb{spread12[0], spread12[1], spread12[2]}), (Rgb{100, 100, 112}));
}

TEST(ColorTable, PassFindsALoneColouredPixelAmongGreysWhereverItIs) {
  // Greys are passed over four at a time, runs crossing row ends, and the pixels after the last whole run one
  // by one: a pixel of spread 12 among greys of spread 11 is mapped at every place, and nothing else is.
  constexpr int kWidth = 7, kHeight = 3;
  const Rgba8 grey{100, 111, 100, 255};
  const Rgba8 coloured{100, 100, 112, 255};
  const Rgb mapped = raster::interpolateColorTable(coloured.r, coloured.g, coloured.b);
  // If mapping left this colour as it was, a pixel the pass had missed would look right and the
  // loop below would prove nothing.
  ASSERT_NE(mapped, (Rgb{coloured.r, coloured.g, coloured.b}));
  for (int place = 0; place < kWidth * kHeight; ++place) {
    // The place counts pixels row by row, so place 9 is x 2 in row 1. The 21 places make five
    // groups of four and one pixel over, and the group 4 to 7 spans the end of the first row.
    const auto fill = [&](int x, int y) { return y * kWidth + x == place ? coloured : grey; };
    const std::optional<raster::RasterImage> out =
        raster::applyColorTable(rastertest::makeRaster(kWidth, kHeight, fill));
    ASSERT_TRUE(out);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const std::uint8_t* px = out->bytes().data() + y * out->bytesPerRow() + x * 4;
        const Rgb expected = y * kWidth + x == place ? mapped : Rgb{grey.r, grey.g, grey.b};
        EXPECT_EQ((Rgb{px[0], px[1], px[2]}), expected) << "coloured at " << place << ", pixel " << x << "," << y;
      }
    }
  }
}

TEST(ColorTable, PassGivesTheSamePixelsOnAnyNumberOfWorkers) {
  // Coloured, grey and white pixels, with white runs across row ends, on rows an odd number of pixels long.
  const auto fill = [](int x, int y) {
    if ((x + 3 * y) % 5 < 3) return Rgba8{255, 255, 255, 255};
    // The casts wrap modulo 256 on purpose of range alone: x = 24 gives 264, stored as 8. Wrapping
    // keeps the colours varied over all 37 columns.
    return Rgba8{static_cast<std::uint8_t>(11 * x), static_cast<std::uint8_t>(7 * y + 40),
                 static_cast<std::uint8_t>(255 - 9 * x), 255};
  };
  const raster::RasterImage source = rastertest::makeRaster(37, 23, fill);
  const std::optional<raster::RasterImage> serial = raster::applyColorTable(source);
  ASSERT_TRUE(serial);
  // The first result is checked pixel by pixel against the rule itself, which makes it a sound
  // reference for the byte comparisons that follow.
  for (int y = 0; y < source.height(); ++y) {
    for (int x = 0; x < source.width(); ++x) {
      const Rgba8 in = fill(x, y);
      const int spread = std::max({in.r, in.g, in.b}) - std::min({in.r, in.g, in.b});
      const Rgb expected = spread > 11 ? raster::interpolateColorTable(in.r, in.g, in.b) : Rgb{in.r, in.g, in.b};
      const std::uint8_t* px = serial->bytes().data() + y * serial->bytesPerRow() + x * 4;
      ASSERT_EQ((Rgb{px[0], px[1], px[2]}), expected) << x << "," << y;
    }
  }
  // The raster has 23 rows, so the counts cover uneven shares, as many workers as rows, and more
  // workers than rows.
  for (int workers : {2, 3, 7, 23, 100}) {
    const std::optional<raster::RasterImage> out =
        raster::applyColorTable(rastertest::makeRaster(37, 23, fill), workers);
    ASSERT_TRUE(out) << workers;
    EXPECT_TRUE(std::equal(out->bytes().begin(), out->bytes().end(), serial->bytes().begin(),
                           serial->bytes().end()))
        << workers << " workers";
  }
}

// A raster one pixel wide, one pixel high or empty gives no image at all, so callers must handle
// an empty result. The pixels are plain red, which shows that the size is the reason and not a
// lack of colour.
TEST(ColorTable, PassRefusesRastersOfOnePixelAcross) {
  const auto red = [](int, int) { return Rgba8{255, 0, 0, 255}; };
  EXPECT_FALSE(raster::applyColorTable(rastertest::makeRaster(1, 5, red)));
  EXPECT_FALSE(raster::applyColorTable(rastertest::makeRaster(5, 1, red)));
  EXPECT_FALSE(raster::applyColorTable(raster::RasterImage()));
}

TEST(ColorTable, PassChangesASoleRasterInItsOwnBufferAndNeverASharedOne) {
  const auto fill = [](int x, int y) {
    return Rgba8{static_cast<std::uint8_t>(40 * x), 90, static_cast<std::uint8_t>(60 * y), 255};
  };
  const raster::RasterImage shared = rastertest::makeRaster(6, 4, fill);
  // The bytes are copied out before the pass runs, because comparing the shared raster with itself
  // afterwards could not reveal a change.
  const std::vector<std::uint8_t> before(shared.bytes().begin(), shared.bytes().end());
  raster::RasterImage secondOwner = shared;
  // Moving secondOwner does not make the pass the sole owner, since shared still holds the same
  // pixels. The result must therefore go to a new buffer.
  const std::optional<raster::RasterImage> copied = raster::applyColorTable(std::move(secondOwner));
  ASSERT_TRUE(copied);
  EXPECT_FALSE(copied->sharesPixelsWith(shared));
  EXPECT_EQ(std::vector<std::uint8_t>(shared.bytes().begin(), shared.bytes().end()), before);

  raster::RasterImage sole = rastertest::makeRaster(6, 4, fill);
  // The address is taken before the move and is later compared, never read through.
  const std::uint8_t* buffer = sole.bytes().data();
  const std::optional<raster::RasterImage> changed = raster::applyColorTable(std::move(sole));
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->bytes().data(), buffer);
  EXPECT_TRUE(std::equal(changed->bytes().begin(), changed->bytes().end(), copied->bytes().begin(),
                         copied->bytes().end()));
  // Equal buffers and equal bytes would also come from a pass that did nothing, so the pixels must
  // differ from the source too.
  EXPECT_NE(std::vector<std::uint8_t>(changed->bytes().begin(), changed->bytes().end()), before);
}

TEST(ColorTable, GeneratorReproducesTheCommittedTable) {
  const std::string command = std::string(RAVAVIDIR_COLOUR_TABLE_TOOL);
  // Without this profile the test is skipped before the tool is started, so a machine that lacks
  // it reports a skip and not a failure.
  if (!std::ifstream("/usr/share/color/icc/ghostscript/default_cmyk.icc")) {
    GTEST_SKIP() << "Ghostscript's CMYK profile (libgs-common) is not installed";
  }
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string generated;
  char chunk[4096];
  // The output is read until fread returns 0, and n bytes are appended because the last chunk may
  // be short. Draining the pipe before pclose also keeps the tool from being cut off while it
  // still writes.
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) generated.append(chunk, n);
  // pclose waits for the tool and returns its status, so a tool that fails stops the test here,
  // before its partial output is compared.
  ASSERT_EQ(pclose(pipe), 0);
  std::ifstream committedFile(RAVAVIDIR_COLOUR_TABLE_DATA, std::ios::binary);
  std::stringstream committed;
  committed << committedFile.rdbuf();
  EXPECT_EQ(generated, committed.str());
}

}  // namespace
