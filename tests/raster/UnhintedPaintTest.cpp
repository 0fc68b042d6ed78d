// The unhinted coverage paint: its levels and ramps, the whitening of touched pixels and what it spares,
// the row split, the cancel polls, the log line, and on random outlines the pass's invariants.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>

#include <QRegularExpression>

#include "platform/gfx/RandomOutlines.h"
#include "raster/RasterFixtures.h"
#include "raster/RasterOwnedImage.h"
#include "raster/UnhintedPaint.h"

namespace raster::UnhintedCoverage {
namespace {

using rastertest::Rgba8;

constexpr int kSide = 100;     // image pixels each way
constexpr double kScale = 2;   // pixels per point: the page is 50 x 50 points
constexpr double kPage = kSide / kScale;

// The image is a tile in the middle of a large page unless the test says otherwise: page edges are far.
PaintInputs inputsAt(double scale = kScale, bool fullFrame = false) {
  PaintInputs in;
  in.fullFrame = fullFrame;
  in.rect = {0, 0, kSide / scale, kSide / scale};
  in.bounds = fullFrame ? in.rect : gfx::Rect{-1000, -1000, 2050, 2050};
  in.scaleX = in.scaleY = in.scale = scale;
  return in;
}

// A stamp covering the device pixels [x0, x1) x [y0, y1) (rows from the top) at kScale.
Stamp pixelSquare(double x0, double y0, double x1, double y1, Ink ink = Ink::deviceBlack) {
  Stamp stamp;
  stamp.outline = std::make_shared<const gfx::Path>(
      gfx::Path::rect(gfx::Rect::fromEdges(x0 / kScale, kPage - y1 / kScale, x1 / kScale, kPage - y0 / kScale)));
  stamp.ink = ink;
  return stamp;
}

RasterImage filled(Rgba8 colour) {
  return rastertest::makeRaster(kSide, kSide, [=](int, int) { return colour; });
}

Rgba8 pixelAt(const RasterImage& image, int x, int y) {
  const std::uint8_t* p = image.bytes().data() + y * image.bytesPerRow() + x * 4;
  return {p[0], p[1], p[2], p[3]};
}

Rgba8 grey(std::uint8_t v) { return {v, v, v, 255}; }
const Rgba8 kWhite = grey(255);

RasterImage painted(const std::vector<Stamp>& stamps, const RasterImage& image, const PaintInputs& in = inputsAt()) {
  std::optional<RasterImage> result = paint(stamps, image, in);
  EXPECT_TRUE(result);
  return result ? *result : RasterImage();
}

TEST(UnhintedPaint, LevelsRampsMarginsAndGrowth) {
  EXPECT_EQ(coverageLevel(1), 1);
  EXPECT_EQ(coverageLevel(8), 8);  // 7.5 rounds away from zero
  EXPECT_EQ(coverageLevel(9), 8);  // 8.4375
  EXPECT_EQ(coverageLevel(16), 15);
  struct Ramp {
    int c;
    std::uint8_t grey;
    std::array<std::uint8_t, 3> processBlack;
  };
  const Ramp ramps[] = {{1, 238, {241, 241, 241}}, {2, 221, {226, 226, 226}}, {3, 204, {211, 211, 211}},
                        {4, 187, {197, 196, 196}}, {5, 170, {182, 181, 181}}, {6, 153, {167, 166, 166}},
                        {7, 136, {153, 151, 151}}, {8, 120, {138, 136, 137}}, {9, 103, {123, 121, 122}},
                        {10, 86, {109, 106, 107}}, {11, 69, {94, 91, 92}},    {12, 52, {79, 76, 77}},
                        {13, 35, {65, 61, 62}},    {14, 18, {50, 46, 47}},    {15, 2, {35, 31, 32}}};
  for (const Ramp& r : ramps) {
    EXPECT_EQ(rampColour(r.c, false), (std::array<std::uint8_t, 3>{r.grey, r.grey, r.grey})) << "c " << r.c;
    EXPECT_EQ(rampColour(r.c, true), r.processBlack) << "c " << r.c;
  }
  EXPECT_EQ(rampColour(0, true), (std::array<std::uint8_t, 3>{255, 255, 255}));
  EXPECT_EQ(edgeMargin(2), 40);
  EXPECT_EQ(edgeMargin(2.0015), 40);
  EXPECT_EQ(edgeMargin(3), 60);
  EXPECT_EQ(edgeMargin(1.025), 21);  // 20.5 rounds away from zero
  EXPECT_EQ(edgeMargin(0.02), 1);    // nearest(0.4) is 0
  EXPECT_EQ(edgeMargin(-1), 1);
  EXPECT_DOUBLE_EQ(boxGrowth(2), 1.5);
  EXPECT_DOUBLE_EQ(boxGrowth(4), 0.75);
  EXPECT_DOUBLE_EQ(boxGrowth(0), 1.5);
}

TEST(UnhintedPaint, CoveredPixelsTakeTheRampAndTouchedNeutralOnesTurnWhite) {
  // Left half light grey, right half red, a grey square in the middle of the left half.
  const RasterImage image = rastertest::makeRaster(kSide, kSide, [](int x, int y) {
    if (x >= 50) return Rgba8{255, 0, 0, 255};
    if (x >= 20 && x < 30 && y >= 20 && y < 30) return grey(60);
    return Rgba8{200, 200, 205, 255};
  });
  const RasterImage out = painted({pixelSquare(20, 20, 30, 30), pixelSquare(60, 20, 61, 30),
                                   pixelSquare(20, 60, 20.5, 61, Ink::processBlack)},
                                  image);
  EXPECT_EQ(pixelAt(out, 25, 25), grey(2));                       // fully covered
  EXPECT_EQ(pixelAt(out, 18, 25), kWhite);                        // touched, uncovered, near neutral
  EXPECT_EQ(pixelAt(out, 10, 25), (Rgba8{200, 200, 205, 255}));   // outside every box
  EXPECT_EQ(pixelAt(out, 60, 25), (Rgba8{255, 0, 0, 255}));       // red keeps its colour even where covered
  EXPECT_EQ(pixelAt(out, 20, 60), (Rgba8{138, 136, 137, 255}));   // half a pixel: 8 hits, process black
  EXPECT_EQ(pixelAt(out, 21, 60), kWhite);
}

TEST(UnhintedPaint, PageEdgesKeepTheirPixelsButStillTakeLevels) {
  const RasterImage image = filled(grey(200));
  for (const bool fullFrame : {true, false}) {
    // The whole page in the image, told either way: M is 40 at 2 pixels per point.
    PaintInputs whole = inputsAt(kScale, fullFrame);
    whole.bounds = whole.rect;
    // The glyph 10 pixels from the left edge.
    const RasterImage out = painted({pixelSquare(10, 50, 14, 54)}, image, whole);
    EXPECT_EQ(pixelAt(out, 12, 52), grey(2)) << fullFrame;
    EXPECT_EQ(pixelAt(out, 8, 52), grey(200)) << fullFrame;  // in the box, within M of the edge
    const RasterImage middle = painted({pixelSquare(50, 50, 54, 54)}, image, whole);
    EXPECT_EQ(pixelAt(middle, 48, 52), kWhite) << fullFrame;
  }
  // Without a full frame the page's bounds decide: a tile in the page's middle whitens up to its own edges.
  const RasterImage out = painted({pixelSquare(10, 50, 14, 54)}, image, inputsAt());
  EXPECT_EQ(pixelAt(out, 8, 52), kWhite);
  // At 3 pixels per point M is 60: a pixel 50 pixels in is still spared.
  // Its box reaches from pixel 51 across; pixel 52 lies 48 pixels from the right edge.
  Stamp atThree;
  atThree.outline = std::make_shared<const gfx::Path>(gfx::Path::rect(gfx::Rect::fromEdges(55 / 3.0, 16, 20, 17.33)));
  EXPECT_EQ(pixelAt(painted({atThree}, image, inputsAt(3, true)), 52, 50), grey(200));
  EXPECT_EQ(pixelAt(painted({atThree}, image, inputsAt(3, false)), 52, 50), kWhite);
}

TEST(UnhintedPaint, GrowDownCountsSamplesJustBelowTheOutline) {
  // The outline's bottom edge lies on the top of pixel row 40; 0.24 pixels at 2 pixels per point lift each
  // sample by 0.12 points, which brings the first of the row's four sample rows (0.0625 points down) inside.
  Stamp stamp = pixelSquare(20, 30, 30, 40);
  EXPECT_EQ(pixelAt(painted({stamp}, filled(kWhite)), 25, 40), kWhite);
  stamp.growDownPixels = 0.24;
  EXPECT_EQ(pixelAt(painted({stamp}, filled(kWhite)), 25, 40), grey(187));  // 4 hits: level 4
  EXPECT_EQ(pixelAt(painted({stamp}, filled(kWhite)), 25, 41), kWhite);
}

TEST(UnhintedPaint, ClipLimitsLevelsNotWhitening) {
  Stamp stamp = pixelSquare(20, 20, 40, 40);
  stamp.clip = gfx::Rect::fromEdges(0, 0, 15, kPage);  // the left half: x below 30 pixels
  const RasterImage out = painted({stamp}, filled(grey(230)));
  EXPECT_EQ(pixelAt(out, 25, 30), grey(2));
  EXPECT_EQ(pixelAt(out, 35, 30), kWhite);
}

// Eight map bytes merged at once must do what the rule does to each byte alone, whatever the neighbours hold.
TEST(UnhintedPaint, MergingEightPixelsAtOnceFollowsTheRulePerPixel) {
  std::mt19937 random(815);
  std::uniform_int_distribution<int> mapByte(0, 63), hitCount(0, 16), coin(0, 1);
  for (int round = 0; round < 20000; ++round) {
    const std::uint8_t flag = coin(random) ? kProcessBlackFlag : 0;
    std::uint64_t map = 0, hits = 0, touched = 0, expected = 0;
    for (int b = 0; b < 8; ++b) {
      // Every map byte and hit count turns up in every lane over the rounds.
      const auto m = static_cast<std::uint8_t>(round < 64 * 17 ? (b == round % 8 ? round % 64 : mapByte(random)) : mapByte(random));
      const int h = round < 64 * 17 && b == round % 8 ? round / 64 : hitCount(random);
      const std::uint8_t t = coin(random) ? kTouchedFlag : 0;
      std::uint8_t want = m;
      if (h > 0 && coverageLevel(h) > (m & kLevelBits))
        want = static_cast<std::uint8_t>((m & kTouchedFlag) | coverageLevel(h) | flag);
      want |= t;
      map |= std::uint64_t{m} << (8 * b);
      hits |= std::uint64_t(h) << (8 * b);
      touched |= std::uint64_t{t} << (8 * b);
      expected |= std::uint64_t{want} << (8 * b);
    }
    ASSERT_EQ(mergedLevels(map, hits, 0x0101010101010101 * flag, touched), expected) << "round " << round;
  }
}

TEST(UnhintedPaint, OverlappingStampsKeepTheHigherLevelWithItsFlag) {
  const RasterImage image = filled(kWhite);
  // A half-covered process-black pixel under a fully covered device-black one, in both orders.
  for (const bool fullFirst : {true, false}) {
    std::vector<Stamp> stamps = {pixelSquare(30, 30, 30.5, 31, Ink::processBlack), pixelSquare(30, 30, 31, 31)};
    if (fullFirst) std::swap(stamps[0], stamps[1]);
    EXPECT_EQ(pixelAt(painted(stamps, image), 30, 30), grey(2)) << fullFirst;
  }
  // An equal level later changes nothing.
  const RasterImage same = painted({pixelSquare(30, 30, 30.5, 31, Ink::processBlack), pixelSquare(30, 30, 30.5, 31)}, image);
  EXPECT_EQ(pixelAt(same, 30, 30), (Rgba8{138, 136, 137, 255}));
}

TEST(UnhintedPaint, RowWorkersSplitTheBoxAsGiven) {
  const Stamp stamp = pixelSquare(10, 10, 20, 20);
  const gfx::PathCrossings crossings(stamp.path());
  const StampOutline outline{&stamp, &crossings, nullptr, {}, {}};
  PaintInputs in = inputsAt();
  in.bounds = {-1000, -1000, 2000, 2000};
  const PixelBox box{5, 5, 12, 49};
  std::vector<int> rows;
  for (std::size_t worker = 0; worker < 4; ++worker) {
    std::vector<std::uint8_t> map(kSide * kSide, 0);
    PaintTally tally;
    paintRows(worker, 4, outline, box, map.data(), kSide, kSide, in, tally);
    std::set<int> touched;
    for (int i = 0; i < kSide * kSide; ++i)
      if (map[i] & kTouchedFlag) touched.insert(i / kSide);
    rows.push_back(int(touched.size()));
    EXPECT_EQ(*touched.begin(), 5 + int(worker) * 12);
    EXPECT_EQ(tally.skipped, 0);
    EXPECT_EQ(tally.contains, 16 * 12 * rows.back());
  }
  EXPECT_EQ(rows, (std::vector<int>{12, 12, 12, 13}));
  // An empty range only stores zero counts.
  PaintTally tally{7, 7};
  std::vector<std::uint8_t> map(kSide * kSide, 0);
  paintRows(0, 4, outline, PixelBox{5, 5, 12, 3}, map.data(), kSide, kSide, in, tally);
  EXPECT_EQ(tally.contains, 0);
  EXPECT_EQ(tally.skipped, 0);
}

// Tall boxes go to four row workers at once: the image and the counts must be those of one worker doing
// every row, with masks and without.
TEST(UnhintedPaint, TallBoxesOverFourWorkersMatchOneWorker) {
  std::mt19937 random(49);
  for (int round = 0; round < 4; ++round) {
    Stamp stamp;
    // Made 40 points high: 80 pixel rows and more, well over the split.
    stamp.outline = std::make_shared<const gfx::Path>(gfxtest::randomOutline(random));
    const gfx::Rect o = *stamp.outline->controlBounds();
    const double k = 40 / o.height;
    stamp.placement = gfx::Affine{k / 2, 0, 0, k, 5 - o.minX() * k / 2, 5 - o.minY() * k};
    stamp.growDownPixels = round % 2 ? 0.3 : 0;
    const PaintInputs in = inputsAt();
    for (const bool useMasks : {true, false}) {
      PaintInputs split = in;
      split.useMasks = useMasks;
      PaintTotals totals;
      split.totals = &totals;
      const RasterImage out = painted({stamp}, filled(kWhite), split);
      ASSERT_EQ(totals.stamps, 1) << round;

      // The same box, every row on this thread.
      const gfx::Rect b = stamp.path().controlBounds()->insetBy(-boxGrowth(kScale), -boxGrowth(kScale));
      const std::int64_t x0 = std::max<std::int64_t>(std::floor(b.minX() * kScale) - 1, 0);
      const std::int64_t x1 = std::min<std::int64_t>(std::ceil(b.maxX() * kScale) + 1, kSide);
      const std::int64_t y0 = std::max<std::int64_t>(std::floor((kPage - b.maxY()) * kScale) - 1, 0);
      const std::int64_t y1 = std::min<std::int64_t>(std::ceil((kPage - b.minY()) * kScale) + 1, kSide);
      const PixelBox box{x0, y0, x1 - x0, y1 - y0};
      ASSERT_GE(box.h, 49) << round;
      const gfx::Path path = stamp.path();
      const gfx::PathCrossings crossings(path);
      const SampleGrid grid{in.rect, in.scaleX, in.scaleY};
      const auto mask = useMasks ? makeSampleMask(path, crossings, box, grid) : nullptr;
      std::vector<std::uint8_t> map(kSide * kSide, 0);
      PaintTally tally;
      paintRows(0, 1, StampOutline{&stamp, &crossings, mask.get(), {}, {}}, box, map.data(), kSide, kSide, in, tally);
      EXPECT_EQ(totals.contains, tally.contains) << round << useMasks;
      EXPECT_EQ(totals.skipped, tally.skipped) << round << useMasks;
      for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
          const std::uint8_t m = map[y * kSide + x];
          const Rgba8 expected = (m & kLevelBits) ? grey(rampColour(m & kLevelBits, false)[0]) : kWhite;
          ASSERT_EQ(pixelAt(out, x, y), expected) << round << useMasks << " at " << x << ", " << y;
        }
      }
    }
  }
}

TEST(UnhintedPaint, CancellationGivesNothingAndUnreadableImagesComeBack) {
  const RasterImage image = filled(kWhite);
  struct Case {
    const char* label;
    int cancelOnCall;  // 1: before the first stamp; 3: the composite's row 32 (after the stamp and row 0)
  };
  for (const Case& c : {Case{"before the stamp", 1}, Case{"at composite row 32", 3}}) {
    int calls = 0;
    PaintInputs in = inputsAt();
    in.isCancelled = [&] { return ++calls == c.cancelOnCall; };
    const auto before = RasterOwnedImage::pixelSetSizes();
    EXPECT_FALSE(paint({pixelSquare(10, 10, 20, 20)}, image, in)) << c.label;
    EXPECT_EQ(calls, c.cancelOnCall) << c.label;
    EXPECT_EQ(RasterOwnedImage::pixelSetSizes().mapped, before.mapped) << c.label;
  }
  rastertest::RasterMemoryLog log;
  const RasterImage blueFirst = RasterOwnedImage::displayCopy(image);
  ASSERT_EQ(blueFirst.order(), gfx::PixelOrder::bgra);
  const std::optional<RasterImage> back = paint({pixelSquare(10, 10, 20, 20)}, blueFirst, inputsAt());
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->sharesPixelsWith(blueFirst));
  EXPECT_TRUE(log.lines().filter("unhinted-paint").isEmpty());
}

TEST(UnhintedPaint, LogsStampsTestsMaskDecisionsAndTheMap) {
  rastertest::RasterMemoryLog log;
  const Stamp big = pixelSquare(10, 10, 40, 40), outside = pixelSquare(-50, -50, -40, -40);
  PaintInputs in = inputsAt();
  painted({big, outside}, filled(kWhite), in);
  in.useMasks = false;
  painted({big, outside}, filled(kWhite), in);
  const QStringList lines = log.lines().filter("unhinted-paint");
  ASSERT_EQ(lines.size(), 2);
  // The box: 30 pixels grown by 3 and 1 on every side, 38 x 38 pixels, 16 samples each.
  const QRegularExpression shape("^pass unhinted-paint 100x100 \\d+ ms stamps 2 contains (\\d+) mask-skip (\\d+) map 10000$");
  const auto masked = shape.match(lines[0]), exact = shape.match(lines[1]);
  ASSERT_TRUE(masked.hasMatch()) << lines[0].toStdString();
  ASSERT_TRUE(exact.hasMatch()) << lines[1].toStdString();
  EXPECT_EQ(masked.captured(1).toLongLong() + masked.captured(2).toLongLong(), 38 * 38 * 16);
  EXPECT_GT(masked.captured(2).toLongLong(), masked.captured(1).toLongLong());
  EXPECT_EQ(exact.captured(1).toLongLong(), 38 * 38 * 16);
  EXPECT_EQ(exact.captured(2).toLongLong(), 0);
}

TEST(UnhintedPaint, RepaintsOnlyWhereTheReferenceIsWhite) {
  PaintableArea paintable(kSide, kSide);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      if (y != 35) paintable.set(y * kSide + x);  // all but a rule under the glyph
  PaintInputs in = inputsAt();
  in.paintable = &paintable;
  const RasterImage image = rastertest::makeRaster(kSide, kSide, [](int, int y) { return y == 35 ? grey(0) : kWhite; });
  const RasterImage out = painted({pixelSquare(20, 20, 30, 36)}, image, in);
  EXPECT_EQ(pixelAt(out, 25, 35), grey(0));
  EXPECT_EQ(pixelAt(out, 25, 34), grey(2));
  EXPECT_EQ(pixelAt(out, 25, 30), grey(2));
}

// Random outlines on a random page of neutral and coloured pixels: masks change no byte, and only pixels in
// a stamp's box that were near neutral change, each to white or a ramp value; with a full frame none turns
// white within M of the image's edges.
TEST(UnhintedPaint, InvariantsOnRandomOutlines) {
  std::mt19937 random(115);
  std::uniform_int_distribution<int> byte(0, 255), kind(0, 3);
  std::set<std::array<std::uint8_t, 3>> allowed = {{255, 255, 255}};
  for (int c = 1; c <= 15; ++c) {
    allowed.insert(rampColour(c, false));
    allowed.insert(rampColour(c, true));
  }
  for (int round = 0; round < 12; ++round) {
    const RasterImage image = rastertest::makeRaster(kSide, kSide, [&](int, int) {
      switch (kind(random)) {
        case 0: return kWhite;
        case 1: return grey(static_cast<std::uint8_t>(byte(random)));
        case 2: return Rgba8{static_cast<std::uint8_t>(byte(random)), static_cast<std::uint8_t>(byte(random)), 10, 255};
        default: { const auto v = static_cast<std::uint8_t>(byte(random) / 2 + 100); return Rgba8{v, v, static_cast<std::uint8_t>(v + 10), 255}; }
      }
    });
    std::vector<Stamp> stamps;
    std::vector<gfx::Rect> boxes;
    for (int s = 0; s < 4; ++s) {
      Stamp stamp;
      // Outlines about 100 units across, made 5 to 20 points and placed anywhere on the 50-point page.
      std::uniform_real_distribution<double> size(0.05, 0.2), at(-10, 50);
      const double k = size(random);
      stamp.outline = std::make_shared<const gfx::Path>(gfxtest::randomOutline(random));
      stamp.placement = gfx::Affine{k, 0, 0, k, at(random), at(random)};
      stamp.ink = s % 2 ? Ink::processBlack : Ink::deviceBlack;
      stamp.growDownPixels = s == 3 ? 0.3 : 0;
      boxes.push_back(stamp.path().controlBounds()->insetBy(-boxGrowth(kScale) - 1.5, -boxGrowth(kScale) - 1.5));
      stamps.push_back(std::move(stamp));
    }
    for (const bool fullFrame : {true, false}) {
      PaintInputs in = inputsAt(kScale, fullFrame);
      const RasterImage masked = painted(stamps, image, in);
      in.useMasks = false;
      const RasterImage exact = painted(stamps, image, in);
      ASSERT_TRUE(std::equal(masked.bytes().begin(), masked.bytes().end(), exact.bytes().begin())) << round;
      for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
          const Rgba8 was = pixelAt(image, x, y), now = pixelAt(masked, x, y);
          if (was == now) continue;
          EXPECT_LE(std::max({was.r, was.g, was.b}) - std::min({was.r, was.g, was.b}), 18) << x << ", " << y;
          EXPECT_TRUE(allowed.count({now.r, now.g, now.b})) << x << ", " << y;
          const gfx::Point centre{(x + 0.5) / kScale, kPage - (y + 0.5) / kScale};
          EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [&](const gfx::Rect& b) { return b.contains(centre); }))
              << x << ", " << y;
          const bool nearEdge = x < 40 || y < 40 || x >= kSide - 40 || y >= kSide - 40;
          if (fullFrame && nearEdge) {
            EXPECT_NE(now, kWhite) << x << ", " << y;
          }
        }
      }
    }
  }
}

// A line of text repeats a few shapes on the pixel grid, and the paint shares one mask between the stamps of a
// shape: the image stays that of the exact test at every sample, whether copies sit a whole number of pixels
// apart (sharing) or a fraction (not), with corners on sample centres, grow-down and clips.
TEST(UnhintedPaint, SharedMasksChangeNoByte) {
  std::mt19937 random(2525);
  std::uniform_int_distribution<int> column(0, 60), quarter(0, 3);
  for (int round = 0; round < 6; ++round) {
    gfx::Path outline;
    if (round % 2) {
      outline = gfxtest::randomOutline(random).transformed(gfx::Affine{0.08, 0, 0, 0.08, 0, 0});
    } else {
      // Corners on sample centres at 2 pixels a point: eighths of a point and a sixteenth.
      const auto at = [&] { return gfx::Point{(column(random) % 50 * 2 + 1) / 16.0, (column(random) % 60 * 2 + 1) / 16.0}; };
      outline.moveTo(at());
      outline.lineTo(at());
      outline.quadTo(at(), at());
      outline.lineTo(at());
      outline.close();
    }
    const auto sharedOutline = std::make_shared<const gfx::Path>(outline);
    std::vector<Stamp> stamps;
    for (int copy = 0; copy < 12; ++copy) {
      Stamp stamp;
      // Whole pixels apart, but every fourth copy a quarter pixel off.
      const double x = column(random) / kScale + (copy % 4 == 3 ? quarter(random) * 0.125 : 0);
      const double y = column(random) / kScale;
      stamp.outline = sharedOutline;
      stamp.placement = gfx::Affine{1, 0, 0, 1, x, y};
      stamp.growDownPixels = copy % 5 == 1 ? 0.3 : 0;
      if (copy % 6 == 2) stamp.clip = gfx::Rect{x, y, 3, 40};
      stamps.push_back(std::move(stamp));
    }
    PaintInputs in = inputsAt();
    PaintTotals shared, exact;
    in.totals = &shared;
    const RasterImage masked = painted(stamps, filled(kWhite), in);
    in.useMasks = false;
    in.totals = &exact;
    const RasterImage tested = painted(stamps, filled(kWhite), in);
    ASSERT_TRUE(std::equal(masked.bytes().begin(), masked.bytes().end(), tested.bytes().begin())) << round;
    EXPECT_EQ(shared.contains + shared.skipped, exact.contains) << round;
    EXPECT_GT(shared.skipped, 0) << round;
  }
}

}  // namespace
}  // namespace raster::UnhintedCoverage
