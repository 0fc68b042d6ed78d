// The frame-edge pass on synthetic pages at 2 pixels per point: which lines it finds along an edge, how it
// repaints them, the grey fringe clean-up and where cancellation leaves the copy.
#include <gtest/gtest.h>

#include <vector>

#include "raster/FrameEdgeCorrection.h"
#include "raster/RasterFixtures.h"

namespace {

namespace frame = raster::FrameEdgeCoverage;
using frame::Edges;
using rastertest::Rgba8;

constexpr Rgba8 kWhite{255, 255, 255, 255};
constexpr Rgba8 kBlack{0, 0, 0, 255};
// The colour the pass gives a repaired line. It differs from kBlack, so a test can tell a
// repainted line from one left as it was drawn.
constexpr Rgba8 kNearBlack{2, 2, 2, 255};

Rgba8 grey(std::uint8_t v) { return {v, v, v, 255}; }

// A white page with a horizontal band of rows [first, first + thickness) in `colour` across columns
// [fromX, toX).
struct Band {
  int first, thickness;
  Rgba8 colour = kBlack;
  // The default toX lies far past the page widths used here, and Page::add cuts it to the width,
  // so a band fills its rows unless it is given columns.
  int fromX = 0, toX = 1 << 30;
};

struct Page {
  int width = 400, height = 300;
  std::vector<Rgba8> pixels;
  Page(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, kWhite) {}
  Rgba8& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  // Only columns are clipped: first + thickness must not exceed the height. Later bands paint over
  // earlier ones.
  void add(const Band& band) {
    for (int y = band.first; y < band.first + band.thickness; ++y)
      for (int x = std::max(band.fromX, 0); x < std::min(band.toX, width); ++x) at(x, y) = band.colour;
  }
  // Overwrites the lower half, so whatever belongs there must be drawn afterwards. On a page of
  // 300 rows, rows 10 to 21 are copied to rows 289 down to 278.
  void mirrorToBottom() {
    for (int y = 0; y < height / 2; ++y)
      for (int x = 0; x < width; ++x) at(x, height - 1 - y) = at(x, y);
  }
  raster::RasterImage image() const {
    return rastertest::makeRaster(width, height, [&](int x, int y) { return pixels[y * width + x]; });
  }
  // For the functions that take a bare pointer, width and height: the rows lie back to back
  // without padding. cleanGreyFringe writes through this pointer, so at() shows its result.
  std::uint8_t* raw() { return reinterpret_cast<std::uint8_t*>(pixels.data()); }
};

// Steps by bytesPerRow, since an image's rows may be longer than its width times four, unlike
// those of Page.
Rgba8 pixelOf(const raster::RasterImage& image, int x, int y) {
  const std::uint8_t* p = image.bytes().data() + y * image.bytesPerRow() + x * 4;
  return {p[0], p[1], p[2], p[3]};
}

// Used when detectFrameLine is called directly; it matches the scale of 2 that the tests pass to
// frame::apply.
const frame::Lengths kAtTwo = frame::Lengths::atScale(2);
const auto kNeverCancelled = [] { return false; };

// At scale 2 the minimum side of 40 becomes 80 pixels, and a side must exceed it: 80 is refused,
// 81 is not. Having no edges to look at, or being cancelled at the first poll, also gives no
// image. A blank page that is accepted does give one, although it has no line to repair.
TEST(FrameEdgeCorrection, RefusesImagesNotLargerThanTheMinimumSide) {
  const auto white = [](int, int) { return kWhite; };
  EXPECT_FALSE(frame::apply(rastertest::makeRaster(80, 1000, white), Edges::all(), kNeverCancelled, 2));
  EXPECT_TRUE(frame::apply(rastertest::makeRaster(81, 1000, white), Edges::all(), kNeverCancelled, 2));
  EXPECT_FALSE(frame::apply(rastertest::makeRaster(200, 200, white), Edges{}, kNeverCancelled, 2));
  EXPECT_FALSE(frame::apply(rastertest::makeRaster(200, 200, white), Edges::all(), [] { return true; }, 2));
}

TEST(FrameEdgeCorrection, LengthsScaleButTheSampleCountDoesNot) {
  const frame::Lengths atOne = frame::Lengths::atScale(1);
  EXPECT_EQ(atOne.scanDepth, 24);
  EXPECT_EQ(atOne.minimumSide, 40);
  // A count of positions along the edge rather than a distance, so it is the same at scales 1 and
  // 4.
  EXPECT_EQ(atOne.minimumSamples, 20);
  EXPECT_EQ(frame::Lengths::atScale(4).minimumSamples, 20);
  EXPECT_EQ(kAtTwo.maximumRun, 28);
}

TEST(FrameEdgeCorrection, ThickLineInsideTheTopIsRepaintedNearBlack) {
  Page page(400, 300);
  page.add({10, 12, grey(40)});
  page.add({22, 1, grey(200)});  // an inner fringe
  EXPECT_EQ(frame::detectFrameLine(page.raw(), page.width, page.height, Edges::top(), kAtTwo), 10);
  const std::optional<raster::RasterImage> out = frame::apply(page.image(), Edges::top(), kNeverCancelled, 2);
  ASSERT_TRUE(out);
  // Columns 0 and 399 are included because the repair has to reach both ends of the edge. The line
  // keeps its 12 rows, 10 to 21, and the fringe at row 22 becomes paper instead of thickening it.
  for (int x : {0, 1, 200, 399}) {
    EXPECT_EQ(pixelOf(*out, x, 9), kWhite) << x;
    for (int y = 10; y <= 21; ++y) EXPECT_EQ(pixelOf(*out, x, y), kNearBlack) << x << "," << y;
    EXPECT_EQ(pixelOf(*out, x, 22), kWhite) << x;
  }
}

TEST(FrameEdgeCorrection, DetectionTable) {
  struct Case {
    const char* name;
    std::vector<Band> bands;
    // The line's first row counted from the edge, or nullopt when no line is found.
    std::optional<std::int64_t> depth;
  };
  // The cases sit close to the limits. A run of 6 is too thin, 10 passes, and 29 is one more than
  // the maximum of 28. A band over 200 of the 400 columns is not enough, while one that ends at 36
  // + 4 * 50 = 236 is. One light row before the line is tolerated, and the depth is still that of
  // the dark row, 10.
  const std::vector<Case> cases = {
      {"touching the edge (f = 1)", {{1, 12}}, std::nullopt},
      {"at f = 2", {{2, 12}}, 2},
      {"6 pixels thick", {{10, 6}}, std::nullopt},
      {"10 pixels thick", {{10, 10}}, 10},
      {"29 pixels thick", {{10, 29}}, std::nullopt},
      {"beyond the scan depth", {{48, 12}}, std::nullopt},
      {"along half the edge", {{10, 12, kBlack, 0, 200}}, std::nullopt},
      {"along 60 % of the sampled positions", {{10, 12, kBlack, 0, 36 + 4 * 50}}, 10},
      {"coloured", {{10, 12, Rgba8{200, 0, 0, 255}}}, std::nullopt},
      {"outside a light grey fringe", {{9, 1, grey(200)}, {10, 12}}, 10},
      {"behind two grey rows", {{8, 2, grey(180)}, {10, 12}}, std::nullopt},
  };
  for (const Case& c : cases) {
    Page page(400, 300);
    for (const Band& band : c.bands) page.add(band);
    EXPECT_EQ(frame::detectFrameLine(page.raw(), page.width, page.height, Edges::top(), kAtTwo), c.depth) << c.name;
  }
}

TEST(FrameEdgeCorrection, EveryEdgeIsSeenFromItsOwnSide) {
  Page page(300, 300);
  // The page is square so that one pair of loops can draw all four bars. They run the full length
  // and cross, so columns 14 to 25 are black from row 0 down, yet the top line must still be found
  // at 14. For the bottom edge, depth 14 is row 299 - 14 = 285.
  for (int i = 0; i < 300; ++i) {
    for (int d = 14; d < 26; ++d) {
      page.at(i, d) = page.at(i, 299 - d) = kBlack;
      page.at(d, i) = page.at(299 - d, i) = kBlack;
    }
  }
  for (const Edges edge : {Edges::top(), Edges::bottom(), Edges::left(), Edges::right()}) {
    EXPECT_EQ(frame::detectFrameLine(page.raw(), 300, 300, edge, kAtTwo), 14) << edge.rawValue;
  }
}

TEST(FrameEdgeCorrection, ThinRunsBesideADetectedLineAreRepairedToo) {
  Page page(400, 300);
  // Three quarters of the edge carry a line thick enough to detect, which puts the median depth at
  // 10. The thin run in the last quarter starts at 12, only 2 away.
  page.add({10, 12, kBlack, 0, 300});
  page.add({12, 6, grey(60), 300, 400});  // too thin to detect, within 8 of the median
  page.add({200, 6, grey(60)});           // deep inside: never touched
  const std::optional<raster::RasterImage> out = frame::apply(page.image(), Edges::top(), kNeverCancelled, 2);
  ASSERT_TRUE(out);
  EXPECT_EQ(pixelOf(*out, 350, 12), kNearBlack);
  EXPECT_EQ(pixelOf(*out, 350, 17), kNearBlack);
  // The thin run is repainted where it stands, in rows 12 to 17, and is not pulled out to the
  // median depth of 10.
  EXPECT_EQ(pixelOf(*out, 350, 11), kWhite);
  EXPECT_EQ(pixelOf(*out, 100, 200), grey(60));

  // The same thin band with no thick line beside it: nothing is detected, so its grey stays. The
  // pass still returns an image, because finding no line is not a refusal.
  Page alone(400, 300);
  alone.add({12, 6, grey(60)});
  const std::optional<raster::RasterImage> untouched = frame::apply(alone.image(), Edges::top(), kNeverCancelled, 2);
  ASSERT_TRUE(untouched);
  EXPECT_EQ(pixelOf(*untouched, 350, 12), grey(60));
}

TEST(FrameEdgeCorrection, OuterFringeShiftsTheLineOutward) {
  Page page(400, 300);
  page.add({9, 1, grey(200)});
  page.add({10, 12});
  const std::optional<raster::RasterImage> out = frame::apply(page.image(), Edges::top(), kNeverCancelled, 2);
  ASSERT_TRUE(out);
  EXPECT_EQ(pixelOf(*out, 100, 8), kWhite);
  // The line keeps its twelve rows but moves up by one, from 10 to 21 to 9 to 20. That covers the
  // grey row, and the old last row, 21, turns white.
  for (int y = 9; y <= 20; ++y) EXPECT_EQ(pixelOf(*out, 100, y), kNearBlack) << y;
  EXPECT_EQ(pixelOf(*out, 100, 21), kWhite);
}

// A pixel under another, and whether the frame pass takes it for a grey fringe and whitens it.
struct FringeCase {
  const char* name;
  Rgba8 above, pixel;
  bool whitened;
};

TEST(FrameEdgeCorrection, GreyFringeTable) {
  // A single step decides: 187 is a fringe under 18 but not under 19. Tinted colours count only as
  // a pair, so the same 182, 181, 181 that is whitened under 35, 31, 32 stays under a neutral 18.
  const FringeCase cases[] = {
      {"187 under 18", grey(18), grey(187), true},
      {"187 under 19", grey(19), grey(187), false},
      {"170 under 2", grey(2), grey(170), true},
      {"160 (no level) under 18", grey(160), grey(18), false},
      {"tinted pair", Rgba8{35, 31, 32, 255}, Rgba8{182, 181, 181, 255}, true},
      {"tinted under a neutral level", grey(18), Rgba8{182, 181, 181, 255}, false},
  };
  for (const FringeCase& c : cases) {
    // The last two rows of a page are not cleaned. The pixel in row 2 is therefore out of reach on
    // a page of 4 rows and the only row within reach below the dark one on a page of 5.
    for (int height : {4, 5}) {
      Page page(3, height);
      page.at(1, 1) = c.above;
      page.at(1, 2) = c.pixel;
      frame::cleanGreyFringe(page.raw(), page.width, page.height);
      const bool whitened = page.at(1, 2) == kWhite;
      EXPECT_EQ(whitened, c.whitened && height >= 5) << c.name << ", " << height << " rows";
    }
  }
}

TEST(FrameEdgeCorrection, GreyFringeFoundInEveryColumn) {
  // Rows are looked at four pixels at a time, then pixel by pixel at their ends: a fringe is found wherever it
  // falls among them, beside paper or beside ink that weighs as no fringe does, and only a fringe is.
  const FringeCase cases[] = {
      {"187 under 18", grey(18), grey(187), true},
      {"204 under 2", grey(2), grey(204), true},
      {"tinted pair", Rgba8{35, 31, 32, 255}, Rgba8{182, 181, 181, 255}, true},
      {"tinted 211 (one past the lightest fringe)", Rgba8{35, 31, 32, 255}, Rgba8{211, 211, 211, 255}, false},
      {"187 under 19", grey(19), grey(187), false},
  };
  for (const FringeCase& c : cases) {
    for (const Rgba8 beside : {kWhite, grey(120)}) {
      // Eleven is no multiple of four, so some columns cannot belong to a full group; moving the
      // fringe through every column tests both ways of looking.
      for (int x = 0; x < 11; ++x) {
        Page page(11, 6);
        // Row 2 stays white except at column x, so a neighbour that changes in row 3 would mean
        // that one column's dark pixel was applied to another.
        for (int column = 0; column < page.width; ++column) page.at(column, 3) = beside;
        page.at(x, 2) = c.above;
        page.at(x, 3) = c.pixel;
        frame::cleanGreyFringe(page.raw(), page.width, page.height);
        EXPECT_EQ(page.at(x, 3) == kWhite, c.whitened) << c.name << " at column " << x;
        for (int column = 0; column < page.width; ++column) {
          if (column == x) continue;
          EXPECT_EQ(page.at(column, 3), beside) << c.name << " at column " << x;
        }
      }
    }
  }
}

TEST(FrameEdgeCorrection, FringeSeenWhitenedByTheRowsBelow) {
  // With 8 rows, row 3 is well above the two uncleaned rows at the bottom, so it keeps its grey
  // because of the pixel above it and not because of where it lies.
  Page page(1, 8);
  page.at(0, 1) = grey(18);
  page.at(0, 2) = grey(187);  // whitened first...
  page.at(0, 3) = grey(187);  // ...so this one has a white pixel above, not a dark one
  frame::cleanGreyFringe(page.raw(), 1, 8);
  EXPECT_EQ(page.at(0, 2), kWhite);
  EXPECT_EQ(page.at(0, 3), grey(187));
}

TEST(FrameEdgeCorrection, FringeCleanedTheSameOnAnyNumberOfWorkers) {
  // Every column a dark line with grey under it, one row lower a column further on: fringes and pixels that
  // see a whitened fringe above them fall on every row, across wherever the workers' stretches meet.
  const auto fringedPage = [] {
    Page page(48, 61);
    for (int x = 0; x < page.width; ++x) {
      // With 48 columns and 61 rows the remainder is x itself, so the dark pixel is in row x + 1.
      // Column 4 has 18 in row 5 and 187 in rows 6 and 7; cleaning whitens row 6 and leaves row 7.
      const int line = 1 + x % (page.height - 3);
      page.at(x, line) = x % 3 == 0 ? Rgba8{35, 31, 32, 255} : grey(18);
      page.at(x, line + 1) = x % 3 == 0 ? Rgba8{182, 181, 181, 255} : grey(187);
      if (line + 2 < page.height) page.at(x, line + 2) = grey(187);
    }
    return page;
  };
  // This result is checked against the rule before it serves as the reference. Otherwise every
  // worker count could agree on a page that nobody had cleaned.
  Page serial = fringedPage();
  frame::cleanGreyFringe(serial.raw(), serial.width, serial.height);
  int whitened = 0;
  for (int x = 0; x < serial.width; ++x) {
    const int line = 1 + x % (serial.height - 3);
    if (line + 1 < serial.height - 2) {
      EXPECT_EQ(serial.at(x, line + 1), kWhite) << x;
    }
    if (line + 2 < serial.height - 2) {
      EXPECT_EQ(serial.at(x, line + 2), grey(187)) << x;
    }
    whitened += serial.at(x, line + 1) == kWhite;
  }
  EXPECT_GT(whitened, 40);
  // The last two counts exceed the page's 61 rows, so having more workers than rows must give the
  // same pixels too.
  for (int workers : {2, 3, 7, 64, 200}) {
    Page page = fringedPage();
    frame::cleanGreyFringe(page.raw(), page.width, page.height, workers);
    EXPECT_TRUE(page.pixels == serial.pixels) << workers << " workers";
  }
}

TEST(FrameEdgeCorrection, CancellationBetweenEdgesKeepsTheFirstRepairOnly) {
  Page page(400, 300);
  page.add({10, 12});
  page.mirrorToBottom();
  // Drawn after the mirroring, which would have overwritten rows 150 and 151.
  page.at(200, 150) = grey(18);  // a fringe the clean-up would whiten
  page.at(200, 151) = grey(187);
  int polls = 0;
  const auto cancelAtBottom = [&] { return ++polls >= 3; };  // the pass's start, top, then bottom
  const std::optional<raster::RasterImage> out = frame::apply(page.image(), Edges::top() | Edges::bottom(),
                                                              cancelAtBottom, 2);
  // Cancelling at the first poll gives no image, but once an edge is repaired the copy is returned
  // as it stands: the top line is repainted, while the bottom line and the fringe are untouched.
  ASSERT_TRUE(out);
  EXPECT_EQ(pixelOf(*out, 100, 15), kNearBlack);
  EXPECT_EQ(pixelOf(*out, 100, 299 - 15), kBlack);
  EXPECT_EQ(pixelOf(*out, 200, 151), grey(187));
}

TEST(FrameEdgeCorrection, SecondApplicationChangesNothing) {
  Page page(400, 300);
  page.add({9, 1, grey(200)});
  page.add({10, 12});
  page.add({22, 1, grey(200)});
  page.mirrorToBottom();
  // The side bars are drawn last and run across the horizontal bands, in columns 16 to 29 and 370
  // to 383, so the repairs of neighbouring edges meet at the corners.
  for (int y = 0; y < 300; ++y)
    for (int d = 16; d < 30; ++d) page.at(d, y) = page.at(399 - d, y) = kBlack;
  const std::optional<raster::RasterImage> once = frame::apply(page.image(), Edges::all(), kNeverCancelled, 2);
  ASSERT_TRUE(once);
  const std::optional<raster::RasterImage> twice = frame::apply(*once, Edges::all(), kNeverCancelled, 2);
  ASSERT_TRUE(twice);
  // Compares whole buffers, so a change anywhere fails, corners included. This form of std::equal
  // takes its length from the first image, and both have the same size.
  EXPECT_TRUE(std::equal(once->bytes().begin(), once->bytes().end(), twice->bytes().begin()));
}

}  // namespace
