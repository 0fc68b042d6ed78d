// The aliased text pass: XObject placements found in content, the aliased levels and marks of a 4 x 4 block,
// the band plan, and which pixels the composite rewrites.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gfx/GlyphOutlineCache.h"
#include "platform/pdf/Reader.h"
#include "raster/AliasedTextPass.h"
#include "raster/BandPage.h"
#include "raster/ContentPlacements.h"
#include "raster/PagePalette.h"
#include "raster/CoverageFixtures.h"
#include "raster/RasterFixtures.h"

namespace {

using gfx::Rect;
using rastertest::Rgba8;

TEST(ContentPlacements, Table) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<Rect> placements;
  };
  const std::vector<Case> cases = {
      {"save, matrix, draw, restore", "q 100 0 0 50 72 600 cm /Im1 Do Q", {{72, 600, 100, 50}}},
      {"restore before the draw", "q 100 0 0 50 72 600 cm Q /Im1 Do", {{0, 0, 1, 1}}},
      {"eight numbers use the last six", "1 2 100 0 0 50 72 600 cm /Im1 Do", {{72, 600, 100, 50}}},
      {"three numbers change nothing", "10 20 30 cm /Im1 Do", {{0, 0, 1, 1}}},
      {"matrices concatenate", "2 0 0 2 10 10 cm 10 0 0 10 1 1 cm /I Do", {{12, 12, 20, 20}}},
      {"no name before Do", "q 10 0 0 10 0 0 cm Do Q", {}},
      {"a name in a string is skipped", "(/Im1) Do", {}},
      {"a name in a nested string is skipped", "(a (/Im1) b) Do", {}},
      {"a name in an array is skipped", "[/Im1 (x]) ] Do", {}},
      {"the name stays pending", "/Im1 Do 10 0 0 10 5 5 cm Do", {{0, 0, 1, 1}, {5, 5, 10, 10}}},
      {"a dictionary ends at its first >", "<< /Im1 >> > Do", {}},
      {"a dictionary's name does not count", "/X Do << /W 4 >> 4 0 0 4 0 0 cm Do", {{0, 0, 1, 1}, {0, 0, 4, 4}}},
      {"hex strings and comments", "<2F496D31> % /Im1 Do\n Do", {}},
      {"rotation gives the bounding box", "0 1 -1 0 10 0 cm /I Do", {{9, 0, 1, 1}}},
      {"an unbalanced restore is harmless", "Q Q 2 0 0 2 0 0 cm /I Do", {{0, 0, 2, 2}}},
      {"signed and fractional numbers", "+2 0 0 -.5 -1.5 +3. cm /I Do", {{-1.5, 2.5, 2, 0.5}}},
  };
  for (const Case& c : cases) EXPECT_EQ(raster::imagePlacements(c.content), c.placements) << c.name;
}

TEST(ContentPlacements, LexerHandsOverNamesOperatorsAndNumbers) {
  std::vector<std::string> seen;
  raster::scanContentTokens("1 2 /F1 12 Tf (x) 3 [4] <<>> Tj%c\nET", [&](std::string_view word, std::string_view name,
                                                                         const std::vector<double>& numbers) {
    std::string line(word);
    if (!name.empty()) line += " " + std::string(name);
    for (double n : numbers) line += " " + std::to_string(static_cast<int>(n));
    seen.push_back(line);
  });
  // The dictionary ends at its first ">": the second is read as an operator word.
  EXPECT_EQ(seen, (std::vector<std::string>{"name F1 1 2", "Tf 12", "> 3", "Tj", "ET"}));
}

TEST(AliasedLevels, LevelsForDarkSamples) {
  const std::pair<int, int> cases[] = {{0, 255}, {1, 238}, {8, 120}, {9, 120}, {15, 18}, {16, 2}};
  for (const auto& [dark, level] : cases) EXPECT_EQ(raster::aliasedLevelForSamples(dark), level) << dark;
}

TEST(AliasedLevels, BandPlan) {
  EXPECT_EQ(raster::aliasedBandPlan(2448, 3168, 16777216), (raster::AliasedBandPlan{43, 428, 2448 * 16}));
  // Not even 260 sample rows fit: one output row a band, with its margins.
  EXPECT_EQ(raster::aliasedBandPlan(10000, 3000, 16777216)->bandRows, 1);
  EXPECT_EQ(raster::aliasedBandPlan(10000, 3000, 16777216)->bufferRows, 260);
  // A small page is one band.
  EXPECT_EQ(raster::aliasedBandPlan(100, 50, 16777216), (raster::AliasedBandPlan{50, 200, 1600}));
  EXPECT_EQ(raster::aliasedBandPlan(100, 0, 16777216)->bufferRows, 4);
}

// A page drawn at 4 x 4 samples per pixel into an image of width x 8 pixels over width x 8 points, so each
// pixel covers one point; pages are written with the given content.
struct SmallPage {
  std::string content;
  int width = 8;
  std::string pdf() const {
    const std::string stream = "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                               "\nendstream";
    std::string out = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    const std::string objects[] = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(width) +
                                       " 8] /Contents 4 0 R >>",
                                   stream};
    for (int i = 0; i < 4; ++i) {
      offsets.push_back(out.size());
      out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    out += "xref\n0 5\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
      char line[32];
      std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
      out += line;
    }
    return out + "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  }
};

std::ptrdiff_t inkedPixels(const raster::AliasedCoverage& coverage) {
  std::ptrdiff_t count = 0;
  for (std::size_t at = 0; at < coverage.byteCount; ++at) count += coverage.inked(at) ? 1 : 0;
  return count;
}

std::optional<raster::AliasedCoverage> coverageOf(const std::string& content, std::vector<Rect> placements = {}) {
  const std::string bytes = SmallPage{content}.pdf();
  const auto reader = pdf::Reader::open(core::ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                                       bytes.size()));
  if (!reader) return std::nullopt;
  const auto page = raster::PageRasterizer::recordBandPage(*reader, 1);
  if (!page) return std::nullopt;
  return raster::aliasedBandCoverage(*page, 8, 8, placements, raster::kAliasedByteBudget, {}, Rect{0, 0, 8, 8});
}

TEST(AliasedCoverage, DarkSamplesColourAndPlacements) {
  // Pixel (x, y) covers x...x+1 points across and 7-y...8-y points up.
  // Column 0: fully black. Column 1: half black (left half). Column 2: one sample of red in a grey pixel.
  // Column 3: black under a placement.
  const std::string content =
      "0 g 0 0 1 8 re f 1 0 0.5 8 re f 3 0 1 8 re f 0.6 g 2 0 1 8 re f 1 0 0 rg 2 7.75 0.25 0.25 re f";
  const auto coverage = coverageOf(content, {{3, 0, 1, 8}});
  ASSERT_TRUE(coverage);
  const auto level = [&](int x, int y) { return coverage->level(y * 8 + x); };
  const auto inked = [&](int x, int y) { return coverage->inked(y * 8 + x); };
  const auto plain = [&](int x, int y) { return coverage->plain(y * 8 + x); };
  EXPECT_EQ(level(0, 4), 2);
  EXPECT_TRUE(inked(0, 4));
  EXPECT_EQ(level(1, 4), 120);
  EXPECT_FALSE(plain(2, 0)) << "one red sample makes the pixel coloured";
  EXPECT_EQ(level(2, 0), 255);
  EXPECT_TRUE(plain(2, 4)) << "mid grey is neither dark nor coloured";
  EXPECT_EQ(level(2, 4), 255);
  EXPECT_FALSE(inked(3, 4)) << "ink under a placement";
  EXPECT_EQ(level(3, 4), 2);
  EXPECT_EQ(level(6, 4), 255);
  EXPECT_FALSE(inked(6, 4));
}

TEST(AliasedCoverage, EveryPixelOfARunAndOfTheRowsEndIsSeen) {
  // Pixels are looked at sixteen side by side and then one by one: 40 columns are two runs and 8 pixels more.
  // Column x holds one black pixel, in row x % 8, so each place in a run is seen alone.
  constexpr int width = 40;
  std::string content = "0 g";
  for (int x = 0; x < width; ++x) content += " " + std::to_string(x) + " " + std::to_string(7 - x % 8) + " 1 1 re f";
  const std::string bytes = SmallPage{content, width}.pdf();
  const auto reader = pdf::Reader::open(core::ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                                       bytes.size()));
  ASSERT_TRUE(reader);
  const auto page = raster::PageRasterizer::recordBandPage(*reader, 1);
  ASSERT_TRUE(page);
  const auto palette = raster::PageRasterizer::collectPagePalette(
      [&](fz_device* device) { raster::PageRasterizer::drawBandPage(device, fz_identity, fz_infinite_rect, *page); });
  ASSERT_TRUE(palette);
  for (const raster::PageRasterizer::PagePalette* samples : {static_cast<decltype(&*palette)>(nullptr), &*palette}) {
    SCOPED_TRACE(samples ? "one byte a sample" : "full colour");
    const auto coverage = raster::aliasedBandCoverage(*page, width, 8, {}, raster::kAliasedByteBudget, {},
                                                      Rect{0, 0, width, 8}, samples);
    ASSERT_TRUE(coverage);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < width; ++x) {
        const bool black = y == x % 8;
        EXPECT_EQ(coverage->level(y * width + x), black ? 2 : 255) << x << ", " << y;
        EXPECT_EQ(coverage->inked(y * width + x), black) << x << ", " << y;
      }
    }
  }
}

TEST(AliasedCoverage, CancelledGivesNothingAndReturnsTheScratchBuffer) {
  const std::string bytes = SmallPage{"0 g 0 0 4 4 re f"}.pdf();
  const auto reader = pdf::Reader::open(core::ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                                       bytes.size()));
  ASSERT_TRUE(reader);
  const auto page = raster::PageRasterizer::recordBandPage(*reader, 1);
  ASSERT_TRUE(page);
  EXPECT_FALSE(raster::aliasedBandCoverage(*page, 8, 8, {}, raster::kAliasedByteBudget, [] { return true; },
                                           Rect{0, 0, 8, 8}));
  // The scratch buffer is back: the next call can take it.
  EXPECT_TRUE(raster::aliasedBandCoverage(*page, 8, 8, {}, raster::kAliasedByteBudget, {}, Rect{0, 0, 8, 8}));
}

TEST(AliasedCoverage, CancelledWhileTwoWorkersDrawGivesNothing) {
  const raster::RasterPageSnapshot snapshot = rastertest::pageSnapshot(rastertest::textPagePdf(1500));
  const auto page = raster::PageRasterizer::recordBandPage(*snapshot.document->pdf, 1);
  ASSERT_TRUE(page);
  const std::int64_t width = 595, height = 842;
  for (const int pollsBeforeCancel : {0, 1, 3}) {
    std::atomic<int> polls{0};
    const auto cancelled = [&] { return polls++ >= pollsBeforeCancel; };
    EXPECT_FALSE(raster::aliasedBandCoverage(*page, width, height, {}, width * 16 * 300, cancelled, snapshot.bounds,
                                             nullptr, 2))
        << pollsBeforeCancel;
  }
  EXPECT_TRUE(raster::aliasedBandCoverage(*page, width, height, {}, width * 16 * 300, {}, snapshot.bounds, nullptr, 2));
}

TEST(AliasedCoverage, PaletteBandsMatchFullColour) {
  // Pages of opaque solid colours are drawn one byte a sample through the palette of the render's coverage
  // step; full colour is the reference. A palette that lacks a colour of the page (another page's) makes the
  // bands full colour again from the first band it misses in.
  const auto paletteOf = [](const raster::PageRasterizer::BandPage& page) {
    return raster::PageRasterizer::collectPagePalette([&](fz_device* device) {
      raster::PageRasterizer::drawBandPage(device, fz_identity, fz_infinite_rect, page);
    });
  };
  const std::string textPage = rastertest::textPagePdf(3000);
  const raster::RasterPageSnapshot textSnapshot = rastertest::pageSnapshot(textPage);
  const auto textBandPage = raster::PageRasterizer::recordBandPage(*textSnapshot.document->pdf, 1);
  ASSERT_TRUE(textBandPage);
  const auto textPalette = paletteOf(*textBandPage);
  ASSERT_TRUE(textPalette);

  struct Case {
    const char* name;
    std::string pdf;
    bool othersPalette;
  };
  const Case cases[] = {
      {"text page", textPage, false},
      {"249 colours", rastertest::manyColoursPdf(249), false},
      {"rectangles", rastertest::coveragePagePdf(rastertest::CoveragePage::rectangles), false},
      {"249 colours, the text page's palette", rastertest::manyColoursPdf(249), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const raster::RasterPageSnapshot snapshot = rastertest::pageSnapshot(c.pdf);
    const auto page = raster::PageRasterizer::recordBandPage(*snapshot.document->pdf, 1);
    ASSERT_TRUE(page);
    const auto own = paletteOf(*page);
    ASSERT_TRUE(own);
    const raster::PageRasterizer::PagePalette& palette = c.othersPalette ? *textPalette : *own;
    const Rect rect = snapshot.bounds;
    const auto width = static_cast<std::int64_t>(rect.width * 1.5);
    const auto height = static_cast<std::int64_t>(rect.height * 1.5);
    for (const std::int64_t budget : {raster::kAliasedByteBudget, width * 16 * 300}) {
      const auto fullColour = raster::aliasedBandCoverage(*page, width, height, {}, budget, {}, rect);
      const auto indexed = raster::aliasedBandCoverage(*page, width, height, {}, budget, {}, rect, &palette, 2);
      ASSERT_TRUE(fullColour && indexed) << budget;
      EXPECT_EQ(std::memcmp(fullColour->marks, indexed->marks, fullColour->byteCount), 0) << budget;
      EXPECT_NE(inkedPixels(*indexed), 0);
    }
  }
}

TEST(AliasedCoverage, SameForAnyBandBudget) {
  const raster::RasterPageSnapshot snapshot = rastertest::pageSnapshot(rastertest::textPagePdf(1500));
  const auto page = raster::PageRasterizer::recordBandPage(*snapshot.document->pdf, 1);
  ASSERT_TRUE(page);
  const Rect rect = snapshot.bounds;
  const std::int64_t width = 595, height = 842;
  const auto whole = raster::aliasedBandCoverage(*page, width, height, {}, raster::kAliasedByteBudget, {}, rect);
  ASSERT_TRUE(whole);
  // Two workers share the bands, each reusing its buffer band after band.
  for (const int workers : {1, 2}) {
    for (const std::int64_t budget : {std::int64_t{1}, width * 16 * 300, width * 16 * 1000}) {
      const auto banded = raster::aliasedBandCoverage(*page, width, height, {}, budget, {}, rect, nullptr, workers);
      ASSERT_TRUE(banded) << budget;
      EXPECT_EQ(std::memcmp(whole->marks, banded->marks, whole->byteCount), 0) << budget << " " << workers;
    }
  }
  EXPECT_NE(inkedPixels(*whole), 0);
  // A render hands the pass the outlines its coverage step took under another transform.
  gfx::GlyphOutlineCache outlines;
  ASSERT_TRUE(raster::aliasedBandCoverage(*page, 2 * width, 2 * height, {}, raster::kAliasedByteBudget, {}, rect,
                                          nullptr, 2, &outlines));
  const auto shared =
      raster::aliasedBandCoverage(*page, width, height, {}, width * 16 * 300, {}, rect, nullptr, 2, &outlines);
  ASSERT_TRUE(shared);
  EXPECT_EQ(std::memcmp(whole->marks, shared->marks, whole->byteCount), 0) << "outlines taken earlier";
}

// Composite on a synthetic image: a grey page with coverage marks set by hand.
struct CompositeCase {
  int width = 200, height = 200;
  std::vector<std::uint8_t> levels, inked, plain;
  CompositeCase(int w, int h) : width(w), height(h), levels(w * h, 52), inked(w * h, 0), plain(w * h, 1) {}

  // Each level must be one of the aliased levels.
  raster::AliasedCoverage coverage() const {
    auto coverage = raster::AliasedCoverage::allocate(width, height);
    for (std::size_t at = 0; at < levels.size(); ++at) {
      int steps = 0;
      while (steps < 15 && raster::aliasedCoverageLevel(steps) != levels[at]) ++steps;
      EXPECT_EQ(raster::aliasedCoverageLevel(steps), levels[at]);
      coverage->marks[at] = static_cast<std::uint8_t>(steps | (inked[at] ? raster::AliasedCoverage::kInked : 0) |
                                                      (plain[at] ? raster::AliasedCoverage::kPlain : 0));
    }
    return std::move(*coverage);
  }

  // `level` with each channel raised to the lowest that channel is among the dark pixels of the image around
  // (x, y), itself included.
  template <class ColourAt>
  Rgba8 atMostAsDark(std::uint8_t level, const ColourAt& colourAt, int x, int y) const {
    Rgba8 lowest{255, 255, 255, 255};
    for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, height - 1); ++ny) {
      for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, width - 1); ++nx) {
        const Rgba8 p = colourAt(nx, ny);
        if (299 * p.r + 587 * p.g + 114 * p.b > 127999) continue;
        lowest = {std::min(lowest.r, p.r), std::min(lowest.g, p.g), std::min(lowest.b, p.b), 255};
      }
    }
    return {std::max(level, lowest.r), std::max(level, lowest.g), std::max(level, lowest.b), 255};
  }

  // Whether the pixel or one of its eight neighbours has ink.
  bool inkedAround(int x, int y) const {
    for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, height - 1); ++ny)
      for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, width - 1); ++nx)
        if (inked[ny * width + nx]) return true;
    return false;
  }
};

TEST(AliasedComposite, NeighbourRulePlainAndColour) {
  CompositeCase c(200, 200);
  c.inked[100 * 200 + 100] = 1;
  c.plain[100 * 200 + 99] = 0;  // left neighbour: samples held colour
  const raster::RasterImage image = rastertest::makeRaster(200, 200, [](int x, int y) {
    if (x == 101 && y == 100) return Rgba8{200, 100, 100, 255};  // coloured in the antialiased image
    if (x == 100 && y == 100) return Rgba8{0, 0, 0, 255};        // the ink
    return Rgba8{128, 128, 128, 255};
  });
  const auto out = raster::compositeAliasedCoverage(c.coverage(), image, {}, true, Rect{0, 0, 100, 100},
                                                    Rect{0, 0, 100, 100}, 2);
  ASSERT_TRUE(out);
  const auto grey = [&](int x, int y) { return out->bytes()[(y * 200 + x) * 4]; };
  EXPECT_EQ(grey(100, 100), 52);
  EXPECT_EQ(grey(100, 99), 52) << "next to an inked pixel";
  EXPECT_EQ(grey(101, 101), 52);
  EXPECT_EQ(grey(99, 100), 128) << "not plain";
  EXPECT_EQ(out->bytes()[(100 * 200 + 101) * 4], 200) << "coloured";
  EXPECT_EQ(grey(102, 100), 128) << "two pixels away";
}

TEST(AliasedComposite, MarginsOnAWholePageAndOnATile) {
  // Every pixel inked and plain: what changes is set by the margins alone. At 2 pixels per point, 48 pixels.
  struct Case {
    const char* name;
    bool fullFrame;
    Rect rect;       // 100 x 100 pixels at scale 2
    int firstX, endX, firstY, endY;  // the pixels that may change
  };
  const Rect bounds{0, 0, 200, 300};
  const Case cases[] = {
      {"whole page (image edges)", true, Rect{0, 0, 50, 50}, 48, 52, 48, 52},
      {"tile in the page's middle", false, Rect{50, 100, 50, 50}, 0, 100, 0, 100},
      {"tile at the bottom left", false, Rect{0, 0, 50, 50}, 48, 100, 0, 52},
      {"tile at the top right", false, Rect{150, 250, 50, 50}, 0, 52, 48, 100},
  };
  for (const Case& k : cases) {
    CompositeCase c(100, 100);
    std::fill(c.inked.begin(), c.inked.end(), 1);
    const raster::RasterImage image = rastertest::makeRaster(100, 100, [](int, int) { return Rgba8{30, 30, 30, 255}; });
    const auto out = raster::compositeAliasedCoverage(c.coverage(), image, {}, k.fullFrame, k.rect, bounds, 2);
    ASSERT_TRUE(out) << k.name;
    for (int y = 0; y < 100; ++y) {
      for (int x = 0; x < 100; ++x) {
        const bool inside = x >= k.firstX && x < k.endX && y >= k.firstY && y < k.endY;
        ASSERT_EQ(out->bytes()[(y * 100 + x) * 4], inside ? 52 : 30) << k.name << " at " << x << "," << y;
      }
    }
  }
}

TEST(AliasedComposite, SameOnAnyNumberOfWorkers) {
  // Inked pixels scattered over every row, those next to the rows where the work is split among them: a pixel
  // takes its level from the inked pixels of the rows either side, whichever thread holds them.
  CompositeCase c(61, 97);
  for (int y = 0; y < c.height; ++y) {
    for (int x = (y * 7) % 5; x < c.width; x += 5 + y % 3) c.inked[y * c.width + x] = 1;
    c.levels[y * c.width + (y * 11) % c.width] = 255;
    c.plain[y * c.width + (y * 13) % c.width] = 0;
  }
  const raster::RasterImage image = rastertest::makeRaster(c.width, c.height, [](int x, int y) {
    if ((x + y) % 9 == 0) return Rgba8{255, 255, 255, 255};
    return Rgba8{static_cast<std::uint8_t>(100 + x), static_cast<std::uint8_t>(100 + x), static_cast<std::uint8_t>(100 + x), 255};
  });
  const raster::AliasedCoverage coverage = c.coverage();
  const Rect rect{0, 0, 61, 97};
  const auto one = raster::compositeAliasedCoverage(coverage, raster::RasterImage(image), {}, false, rect, rect, 1, 1);
  ASSERT_TRUE(one);
  EXPECT_NE(std::memcmp(one->bytes().data(), image.bytes().data(), image.bytes().size()), 0);
  for (const int workers : {2, 3, 8, 200}) {
    const auto shared =
        raster::compositeAliasedCoverage(coverage, raster::RasterImage(image), {}, false, rect, rect, 1, workers);
    ASSERT_TRUE(shared) << workers;
    EXPECT_EQ(std::memcmp(one->bytes().data(), shared->bytes().data(), one->bytes().size()), 0) << workers;
  }
}

TEST(AliasedComposite, EachPixelFollowsTheNeighbourRule) {
  // Sparse ink, runs of paper and pixels of every kind, on a width that is no multiple of 16: a pixel takes its
  // level exactly when it is plain, grey, not already its level and inked itself or next to an inked pixel,
  // and then no darker than the darkest pixel around it.
  CompositeCase c(67, 41);
  for (int at = 0; at < c.width * c.height; ++at) {
    c.inked[at] = (at * 37) % 101 == 0 || (at > 1500 && at < 1520) ? 1 : 0;
    c.plain[at] = at % 23 == 0 ? 0 : 1;
    c.levels[at] = at % 7 == 0 ? 255 : 52;
  }
  const auto colourAt = [](int x, int y) {
    switch ((x * 3 + y * 5) % 6) {
      case 0: return Rgba8{255, 255, 255, 255};
      case 1: return Rgba8{200, 100, 100, 255};  // coloured
      case 2: return Rgba8{52, 52, 52, 255};     // already the level
      default: return Rgba8{static_cast<std::uint8_t>(90 + x), static_cast<std::uint8_t>(95 + x),
                            static_cast<std::uint8_t>(90 + x), 255};
    }
  };
  const raster::RasterImage image = rastertest::makeRaster(c.width, c.height, colourAt);
  const Rect rect{0, 0, 67, 41};
  const auto out = raster::compositeAliasedCoverage(c.coverage(), image, {}, false, rect, Rect{-200, -200, 500, 500}, 1);
  ASSERT_TRUE(out);
  int changed = 0;
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      const int at = y * c.width + x;
      const bool inkedAround = c.inkedAround(x, y);
      const Rgba8 in = colourAt(x, y);
      const std::uint8_t level = c.levels[at];
      const bool grey = std::max({in.r, in.g, in.b}) - std::min({in.r, in.g, in.b}) <= 18;
      const bool atLevel = in.r == level && in.g == level && in.b == level;
      const bool takes = c.plain[at] && grey && !atLevel && inkedAround;
      const std::uint8_t* pixel = out->bytes().data() + at * 4;
      const Rgba8 taken = c.atMostAsDark(level, colourAt, x, y);
      ASSERT_EQ(pixel[0], takes ? taken.r : in.r) << x << "," << y;
      ASSERT_EQ(pixel[2], takes ? taken.b : in.b) << x << "," << y;
      changed += takes ? 1 : 0;
    }
  }
  EXPECT_GT(changed, 40);
}

TEST(AliasedComposite, OnAWholePageEachPixelFollowsTheNeighbourRuleAtTheGreyLimit) {
  // A whole page without placements, where no centre is tested and pixels are taken four at a time: every
  // level, channels 18 and 19 apart, a pixel at its level but not opaque, on a width whose inner part (inside
  // the 6-pixel margin at a quarter pixel per point) starts and ends off any group of four or sixteen.
  CompositeCase c(67, 41);
  for (int at = 0; at < c.width * c.height; ++at) {
    c.inked[at] = (at * 37) % 53 == 0 || (at > 1500 && at < 1540) ? 1 : 0;
    c.plain[at] = at % 23 == 0 ? 0 : 1;
    c.levels[at] = raster::aliasedCoverageLevel(at % 16);
  }
  const auto colourAt = [&](int x, int y) {
    const std::uint8_t level = c.levels[y * c.width + x];
    switch ((x * 3 + y * 5) % 7) {
      case 0: return Rgba8{255, 255, 255, 255};
      case 1: return Rgba8{118, 100, 110, 255};  // 18 apart: grey
      case 2: return Rgba8{100, 119, 110, 255};  // 19 apart: coloured
      case 3: return Rgba8{level, level, level, 255};
      case 4: return Rgba8{level, level, level, 254};
      default: return Rgba8{static_cast<std::uint8_t>(90 + x), static_cast<std::uint8_t>(95 + x),
                            static_cast<std::uint8_t>(90 + x), 255};
    }
  };
  const raster::RasterImage image = rastertest::makeRaster(c.width, c.height, colourAt);
  const Rect rect{0, 0, 67 * 4, 41 * 4};
  const auto out = raster::compositeAliasedCoverage(c.coverage(), image, {}, true, rect, rect, 0.25);
  ASSERT_TRUE(out);
  constexpr int kMargin = 6;
  int changed = 0;
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      const int at = y * c.width + x;
      const bool inkedAround = c.inkedAround(x, y);
      const bool inside = x >= kMargin && x < c.width - kMargin && y >= kMargin && y < c.height - kMargin;
      const Rgba8 in = colourAt(x, y);
      const std::uint8_t level = c.levels[at];
      const bool grey = std::max({in.r, in.g, in.b}) - std::min({in.r, in.g, in.b}) <= 18;
      const bool atLevel = in.r == level && in.g == level && in.b == level && in.a == 255;
      const bool takes = inside && c.plain[at] && grey && !atLevel && inkedAround;
      const std::uint8_t* pixel = out->bytes().data() + at * 4;
      const Rgba8 taken = c.atMostAsDark(level, colourAt, x, y);
      const std::uint8_t expected[4] = {takes ? taken.r : in.r, takes ? taken.g : in.g, takes ? taken.b : in.b,
                                        takes ? std::uint8_t{255} : in.a};
      ASSERT_EQ(std::memcmp(pixel, expected, 4), 0) << x << "," << y;
      changed += takes ? 1 : 0;
    }
  }
  EXPECT_GT(changed, 40);
}

TEST(AliasedComposite, DarkFillsKeepTheirToneAndBlackInkTakesItsLevel) {
  // Three fills side by side over 20 columns each, every sample dark: black, 0.4 grey and a dark brown; then
  // paper. Each fill's last column is half covered (8 dark samples, level 120) and half its colour. A letter
  // in mid grey, dark too, sits on the grey fill.
  const Rgba8 fills[] = {{0, 0, 0, 255}, {102, 102, 102, 255}, {99, 86, 84, 255}};
  CompositeCase c(80, 20);
  const auto colourAt = [&](int x, int y) {
    if (x >= 60) return Rgba8{255, 255, 255, 255};
    if (x == 25 && y == 10) return Rgba8{127, 127, 127, 255};
    const Rgba8 fill = fills[x / 20];
    if (x % 20 < 19) return fill;
    const auto half = [](std::uint8_t v) { return static_cast<std::uint8_t>((v + 255) / 2); };
    return Rgba8{half(fill.r), half(fill.g), half(fill.b), 255};
  };
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      const int at = y * c.width + x;
      c.levels[at] = x >= 60 ? 255 : x % 20 == 19 ? 120 : 2;
      c.inked[at] = x < 60;
    }
  }
  const raster::RasterImage image = rastertest::makeRaster(c.width, c.height, colourAt);
  const Rect rect{0, 0, 80, 20};
  const auto out = raster::compositeAliasedCoverage(c.coverage(), image, {}, false, rect, Rect{-200, -200, 500, 500}, 1);
  ASSERT_TRUE(out);
  const auto at = [&](int x) {
    const std::uint8_t* p = out->bytes().data() + (10 * c.width + x) * 4;
    return Rgba8{p[0], p[1], p[2], p[3]};
  };
  EXPECT_EQ(at(10), (Rgba8{2, 2, 2, 255})) << "black ink takes its level";
  EXPECT_EQ(at(19), (Rgba8{120, 120, 120, 255})) << "its half-covered edge too";
  EXPECT_EQ(at(30), (Rgba8{102, 102, 102, 255})) << "a grey fill keeps its grey";
  EXPECT_EQ(at(25), (Rgba8{127, 127, 127, 255})) << "and the lighter letter on it its own";
  EXPECT_EQ(at(39), (Rgba8{120, 120, 120, 255})) << "its edge steps between its grey and the paper";
  EXPECT_EQ(at(50), (Rgba8{99, 86, 84, 255})) << "a dark brown keeps its colour";
  EXPECT_EQ(at(60), (Rgba8{255, 255, 255, 255}));
}

TEST(AliasedComposite, PlacementsAreLeftAlone) {
  CompositeCase c(100, 100);
  std::fill(c.inked.begin(), c.inked.end(), 1);
  const raster::RasterImage image = rastertest::makeRaster(100, 100, [](int, int) { return Rgba8{30, 30, 30, 255}; });
  // Page 0...100 points at 1 pixel per point, the placement 40...50 across, grown by a point either side.
  const auto out = raster::compositeAliasedCoverage(c.coverage(), image, {{40, 0, 10, 100}}, false,
                                                    Rect{0, 0, 100, 100}, Rect{-100, -100, 300, 300}, 1);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->bytes()[(50 * 100 + 38) * 4], 52);
  EXPECT_EQ(out->bytes()[(50 * 100 + 39) * 4], 30);
  EXPECT_EQ(out->bytes()[(50 * 100 + 50) * 4], 30);
  EXPECT_EQ(out->bytes()[(50 * 100 + 51) * 4], 52);
}

}  // namespace
