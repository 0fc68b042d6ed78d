/*
 * Renders fixture pages up to the coverage step and checks the bytes, the refusals, the log lines
 * and the memory left behind. Most comparisons render one snapshot twice with different tunings
 * and expect equal bytes, so the band plan, the worker count, the skipping of empty pixels and the
 * palette must not show in the image. Other tests hold the result against known geometry or
 * against a plain render of the same size. Pixel positions in them are page points times 2, with
 * rows counted from the top. The log and cancellation tests depend on the order of events within
 * one render.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QRegularExpression>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "raster/ConcurrentRenders.h"
#include "raster/CoverageFixtures.h"
#include "raster/PageRasterizer.h"
#include "raster/RasterFixtures.h"
#include "raster/RasterOwnedImage.h"

namespace raster::PageRasterizer {
namespace {

using rastertest::CoveragePage;
using rastertest::lineShapes;
using rastertest::plainRender;

// 144 dpi is 2 pixels per point, so a Letter page becomes 1224 x 1584 pixels. The tests that
// multiply points by 2 rely on this value.
constexpr double kTwoPerPoint = 144;
// Band and worker invariance holds at any scale; a smaller image keeps these many-render tests quick.
constexpr double kInvarianceDpi = 72;

RenderRequest at(double dpi) {
  RenderRequest request;
  request.dpi = dpi;
  return request;
}

// Overwrites stopAfter whatever the caller passed. A failed render is recorded as a test failure
// but still returns, with a null image, so a caller that goes on to read pixels should first
// assert the size.
RasterImage rendered(const RasterPageSnapshot& snapshot, const RenderRequest& request, RenderTuning tuning = {}) {
  tuning.stopAfter = RenderStep::coverage;  // the corrective passes are held by tests of their own
  CancelFlag cancel;
  std::optional<RasterImage> image = render(snapshot, request, cancel, tuning);
  EXPECT_TRUE(image);
  return image.value_or(RasterImage{});
}

// Pixels are four bytes each and rows follow one another without padding. In an image 1224 wide,
// channel 1 of pixel (10, 2) is byte (2 * 1224 + 10) * 4 + 1 = 9833. The position is not checked
// against the image.
std::uint8_t channel(const RasterImage& image, int x, int y, int c) {
  return image.bytes()[static_cast<std::size_t>((y * image.width() + x) * 4 + c)];
}
// Reads the first channel only, which is enough for pages whose ink is black or grey.
std::uint8_t grey(const RasterImage& image, int x, int y) { return channel(image, x, y, 0); }

QString outputFolder() {
  const QString folder = QStringLiteral(RAVAVIDIR_TEST_TMP "/coverage");
  QDir().mkpath(folder);
  return folder;
}

// Bytes that differ between two renders of the same size, and by how much at most.
struct Difference {
  std::int64_t bytes = 0;
  int largest = 0;
};
// Runs over the bytes of `a`, so `b` must hold at least as many. The subtraction is done in int,
// so 3 against 250 counts as 247 and does not wrap.
Difference difference(const RasterImage& a, const RasterImage& b) {
  Difference d;
  for (std::size_t i = 0; i < a.bytes().size(); ++i) {
    const int delta = std::abs(a.bytes()[i] - b.bytes()[i]);
    d.bytes += delta != 0;
    d.largest = std::max(d.largest, delta);
  }
  return d;
}

// A page rendered at each of a list of resolutions against a reference way of rendering it.
struct PageAtDpis {
  // Shown in the failure trace; `pdf` beside it holds the document's bytes, not a path.
  std::string name;
  std::string pdf;
  std::vector<double> dpis;
};

std::vector<PageAtDpis> everyFixtureAt(const std::vector<double>& dpis) {
  std::vector<PageAtDpis> pages;
  for (const CoveragePage fixture : rastertest::kAllCoveragePages)
    pages.push_back({rastertest::coveragePageName(fixture), rastertest::coveragePagePdf(fixture), dpis});
  return pages;
}

TEST(CoverageRenderTest, ImageDoesNotDependOnBandsOrWorkers) {
  // Bands of 16 MiB, of 1 MiB and of one output row, on one worker or two: every byte the same. Glyph edges
  // crossing a band's edge, images, shadings and patterns are where a band plan could show.
  std::vector<PageAtDpis> cases = everyFixtureAt({kInvarianceDpi, 36});
  cases.push_back({"far ink", rastertest::farInkPdf(), {kInvarianceDpi, 36}});
  cases.push_back({"text page", rastertest::textPagePdf(3000), {36}});
  for (const PageAtDpis& c : cases) {
    const RasterPageSnapshot snapshot = rastertest::pageSnapshot(c.pdf);
    // Bands of 1 row redraw many times their own samples: that plan is compared on a smaller image.
    for (const double dpi : c.dpis) {
      // One worker with the full budget gives the fewest bands and no sharing of them, which makes
      // it the plan to measure the others against.
      const RasterImage reference = rendered(snapshot, at(dpi), RenderTuning{kBandBudget, 1});
      ASSERT_FALSE(reference.isNull());
      // A sample row takes 32 bytes per output pixel, 8 samples of 4 bytes, and an output row
      // needs 8 sample rows. At 36 dpi a Letter page is 306 pixels wide, so the budget is 306 * 32
      // * 8 = 78,336 bytes.
      const std::int64_t oneRowBudget = reference.width() * 32 * 8;
      const std::vector<RenderTuning> tunings =
          dpi == kInvarianceDpi ? std::vector<RenderTuning>{{kBandBudget, 2}, {1 << 20, 1}, {1 << 20, 2}}
                                : std::vector<RenderTuning>{{1 << 20, 2}, {oneRowBudget, 1}, {oneRowBudget, 2}};
      for (const RenderTuning& tuning : tunings) {
        SCOPED_TRACE(testing::Message() << c.name << " at " << dpi << " dpi, budget " << tuning.bandBudget
                                        << ", workers " << *tuning.workers);
        const RasterImage image = rendered(snapshot, at(dpi), tuning);
        // The sizes must agree before the bytes are compared, since the comparison walks both
        // buffers by one index.
        ASSERT_EQ(image.width(), reference.width());
        ASSERT_EQ(image.height(), reference.height());
        EXPECT_EQ(difference(image, reference).bytes, 0);
      }
    }
  }
}

TEST(CoverageRenderTest, PixelsWithoutInkAreSkippedWithoutChangingAByte) {
  // Renders clear, draw and reduce only the pixels some drawing call may reach; drawing every sample of
  // every band is the reference.
  std::vector<PageAtDpis> cases = everyFixtureAt({36, kInvarianceDpi});
  cases.push_back({"far ink", rastertest::farInkPdf(), {36, kInvarianceDpi, kTwoPerPoint}});
  cases.push_back({"text page", rastertest::textPagePdf(3000), {kInvarianceDpi, kTwoPerPoint}});
  cases.push_back({"hairlines", rastertest::coveragePagePdf(CoveragePage::hairlines), {kTwoPerPoint}});
  for (const PageAtDpis& c : cases) {
    const RasterPageSnapshot snapshot = rastertest::pageSnapshot(c.pdf);
    for (const double dpi : c.dpis) {
      SCOPED_TRACE(testing::Message() << c.name << " at " << dpi << " dpi");
      // The third field asks for the reference drawing; budget and workers are the same in both
      // renders, so a differing byte can only come from the skipping.
      const RasterImage everySample = rendered(snapshot, at(dpi), RenderTuning{kBandBudget, 2, true});
      const RasterImage skipping = rendered(snapshot, at(dpi), RenderTuning{kBandBudget, 2});
      ASSERT_EQ(skipping.bytes().size(), everySample.bytes().size());
      EXPECT_EQ(difference(skipping, everySample).bytes, 0);
    }
  }
}

TEST(CoverageRenderTest, PaletteDrawingMatchesFullColour) {
  // Pages of opaque solid colours are drawn one byte a sample through a palette; drawing them in full colour
  // is the reference, and pages the palette cannot hold take the full-colour way anyway. Full colour draws
  // every glyph from its outline where it lies: so do both here (glyph stamps have tests of their own).
  std::vector<PageAtDpis> cases = everyFixtureAt({36, kInvarianceDpi});
  cases.push_back({"text page", rastertest::textPagePdf(3000), {kTwoPerPoint}});
  cases.push_back({"hairlines", rastertest::coveragePagePdf(CoveragePage::hairlines), {kTwoPerPoint}});
  // A pair on either side of the palette's limit: the page's other shapes add seven colours, so
  // 249 squares make 256 in all and 250 make one too many.
  cases.push_back({"249 colours", rastertest::manyColoursPdf(249), {kInvarianceDpi, kTwoPerPoint}});
  cases.push_back({"250 colours", rastertest::manyColoursPdf(250), {kInvarianceDpi}});
  cases.push_back({"translucent", rastertest::manyColoursPdf(10, true), {kInvarianceDpi}});
  cases.push_back({"far ink", rastertest::farInkPdf(), {kInvarianceDpi}});
  for (const PageAtDpis& c : cases) {
    const RasterPageSnapshot snapshot = rastertest::pageSnapshot(c.pdf);
    for (const double dpi : c.dpis) {
      SCOPED_TRACE(testing::Message() << c.name << " at " << dpi << " dpi");
      for (RenderTuning tuning : {RenderTuning{kBandBudget, 2}, RenderTuning{1 << 20, 1, true}}) {
        // Set before the first render so that it holds for both. fullColour is switched on only
        // between the two, which leaves it as the one difference.
        tuning.glyphMasks = false;
        const RasterImage image = rendered(snapshot, at(dpi), tuning);
        tuning.fullColour = true;
        const RasterImage fullColour = rendered(snapshot, at(dpi), tuning);
        ASSERT_EQ(image.bytes().size(), fullColour.bytes().size());
        EXPECT_EQ(difference(image, fullColour).bytes, 0) << tuning.bandBudget;
      }
    }
  }
}

TEST(CoverageRenderTest, WorkersDoNotChangeTheImage) {
  for (const CoveragePage fixture : rastertest::kAllCoveragePages) {
    SCOPED_TRACE(rastertest::coveragePageName(fixture));
    const RasterPageSnapshot snapshot = rastertest::pageSnapshot(rastertest::coveragePagePdf(fixture));
    // At 72 dpi a page 612 pixels wide has sample rows of 612 * 32 = 19,584 bytes. 1 MiB holds 53
    // of them, enough for 6 output rows a band, so there are over a hundred bands for two workers
    // to share.
    for (const std::int64_t budget : {std::int64_t{1} << 20}) {
      const RasterImage one = rendered(snapshot, at(kInvarianceDpi), RenderTuning{budget, 1});
      const RasterImage two = rendered(snapshot, at(kInvarianceDpi), RenderTuning{budget, 2});
      EXPECT_EQ(difference(one, two).bytes, 0) << budget;
    }
  }
}

TEST(CoverageRenderTest, WhitePageIsWhiteAndOpaque) {
  const RasterImage image =
      rendered(rastertest::pageSnapshot(rastertest::coveragePagePdf(CoveragePage::white)), at(kTwoPerPoint));
  // The size comes first because the check below is also true for an image without bytes.
  ASSERT_EQ(image.width(), 1224);
  ASSERT_EQ(image.height(), 1584);
  // Covers the alpha bytes too, so this one test shows both the white and the opacity.
  EXPECT_TRUE(std::all_of(image.bytes().begin(), image.bytes().end(), [](std::uint8_t b) { return b == 255; }));
}

TEST(CoverageRenderTest, EdgesOnWholePixelsAndPartialColumns) {
  const RasterImage image =
      rendered(rastertest::pageSnapshot(rastertest::coveragePagePdf(CoveragePage::rectangles)), at(kTwoPerPoint));
  ASSERT_EQ(image.height(), 1584);
  // The top edge at 216 pt is 432 pixels above the bottom, which is row 1152 counted from the top.
  const int top = 1584 - 432;  // rows of the square: 72 to 216 pt from the bottom
  // The square covers pixels 144 to 431 across and rows top to top + 287: exactly 0 inside, 255 around.
  for (int y = top - 2; y < top + 290; ++y)
    for (int x = 142; x < 434; ++x) {
      // The loops go two pixels past the square on each side, so an edge that spills over by a
      // pixel fails as surely as one that falls short.
      const bool inside = x >= 144 && x < 432 && y >= top && y < top + 288;
      ASSERT_EQ(grey(image, x, y), inside ? 0 : 255) << x << "," << y;
    }
  // Right edges at 632.5 and 832.375 px: 4 and 3 of 8 sample columns of the last pixel.
  const int row = 1584 - 200;
  // The row lies 100 pt above the bottom, inside both rectangles, which reach from 72 to 172 pt.
  // The pixels on either side of each partial one must be fully black and fully white.
  EXPECT_EQ(grey(image, 631, row), 0);
  EXPECT_EQ(grey(image, 632, row), 127);
  EXPECT_EQ(grey(image, 633, row), 255);
  EXPECT_EQ(grey(image, 831, row), 0);
  EXPECT_EQ(grey(image, 832, row), 127);
  EXPECT_EQ(grey(image, 833, row), 255);
}

TEST(CoverageRenderTest, HairlinesLeaveInkAlongTheirWholeLength) {
  const RasterImage image =
      rendered(rastertest::pageSnapshot(rastertest::coveragePagePdf(CoveragePage::hairlines)), at(kTwoPerPoint));
  const int height = image.height();
  for (int phase = 0; phase < 10; ++phase)
    for (const double width : {0.0, 0.05}) {
      SCOPED_TRACE(testing::Message() << "phase " << phase << " width " << width);
      // The cast drops the fraction: phase 3 at width 0 is at 380.3, so column 380. A line close
      // to a pixel's edge may put its ink in the neighbour, hence the three columns looked at
      // below.
      const int column = static_cast<int>(rastertest::hairlineAt(phase, width, false) * 2);
      // Down: every row between 100 and 300 pt holds ink in the line's pixel or the one it borders.
      for (int y = height - 598; y < height - 202; ++y) {
        const int darkest = std::min({grey(image, column - 1, y), grey(image, column, y), grey(image, column + 1, y)});
        ASSERT_LT(darkest, 255) << "row " << y;
      }
      // Counting from the top can land one row low. Phase 3 at width 0 is 940.3 pixels up, in row
      // 643 of 1584, while this gives 644; the row above is among the three checked.
      const int row = height - static_cast<int>(rastertest::hairlineAt(phase, width, true) * 2);
      for (int x = 82; x < 1118; ++x) {
        const int darkest = std::min({grey(image, x, row - 1), grey(image, x, row), grey(image, x, row + 1)});
        ASSERT_LT(darkest, 255) << "column " << x;
      }
    }
}

// True when the pixel and its neighbours are pure white, alpha aside. At the border the clamp
// repeats edge pixels, so only those inside the image count.
bool whiteAround(const QImage& image, int x, int y) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const int px = std::clamp(x + dx, 0, image.width() - 1), py = std::clamp(y + dy, 0, image.height() - 1);
      const QRgb c = image.pixel(px, py);
      if (qRed(c) != 255 || qGreen(c) != 255 || qBlue(c) != 255) return false;
    }
  return true;
}

TEST(CoverageRenderTest, AgreesWithAPlainRenderWhereEitherIsClearlyWhite) {
  for (const CoveragePage fixture : rastertest::kAllCoveragePages) {
    SCOPED_TRACE(rastertest::coveragePageName(fixture));
    const RasterPageSnapshot snapshot = rastertest::pageSnapshot(rastertest::coveragePagePdf(fixture));
    const RasterImage coverage = rendered(snapshot, at(kTwoPerPoint));
    const QImage plain = plainRender(snapshot, coverage.width(), coverage.height());
    const QImage ours = coverage.image().convertToFormat(QImage::Format_RGBA8888);
    QImage difference(ours.size(), QImage::Format_RGBA8888);
    std::int64_t disagreements = 0;
    for (int y = 0; y < ours.height(); ++y)
      for (int x = 0; x < ours.width(); ++x) {
        const QRgb a = ours.pixel(x, y), b = plain.pixel(x, y);
        // A picture for the eye: white where the two renders agree, darker in a channel the more
        // they differ in it.
        difference.setPixel(x, y, qRgb(255 - std::abs(qRed(a) - qRed(b)), 255 - std::abs(qGreen(a) - qGreen(b)),
                                       255 - std::abs(qBlue(a) - qBlue(b))));
        const bool oursWhite = qRed(a) == 255 && qGreen(a) == 255 && qBlue(a) == 255;
        const bool plainWhite = qRed(b) == 255 && qGreen(b) == 255 && qBlue(b) == 255;
        // Counts ink in one render where the other has none within a pixel, in either direction.
        // Edges shaded differently by the two are let through, because a shaded pixel next to the
        // point already makes it not clearly white.
        if ((whiteAround(plain, x, y) && !oursWhite) || (whiteAround(ours, x, y) && !plainWhite)) ++disagreements;
      }
    // An expectation rather than an assertion, so the three pictures below are still saved when it
    // fails.
    EXPECT_EQ(disagreements, 0);
    const QString name = outputFolder() + "/" + rastertest::coveragePageName(fixture);
    ours.save(name + "-coverage.png");
    plain.save(name + "-plain.png");
    difference.save(name + "-difference.png");
  }
}

TEST(CoverageRenderTest, SolidFillsMatchAPlainRenderAndHairlinesAreNotLighter) {
  const RasterPageSnapshot fills = rastertest::pageSnapshot(rastertest::coveragePagePdf(CoveragePage::fills));
  const RasterImage coverage = rendered(fills, at(kTwoPerPoint));
  const QImage plain = plainRender(fills, coverage.width(), coverage.height());
  // Points inside each fill, 2 pixels and more from its edges, in points from the bottom-left.
  const std::pair<int, int> inside[] = {{60, 60}, {290, 340}, {330, 60}, {550, 340}, {60, 410}, {550, 690}, {150, 500}};
  for (const auto& [px, py] : inside) {
    const int x = px * 2, y = coverage.height() - py * 2;
    const QRgb p = plain.pixel(x, y);
    // One level of difference per channel is allowed, as the two ways of drawing may round a
    // colour differently.
    EXPECT_LE(std::abs(channel(coverage, x, y, 0) - qRed(p)), 1) << px << "," << py;
    EXPECT_LE(std::abs(channel(coverage, x, y, 1) - qGreen(p)), 1) << px << "," << py;
    EXPECT_LE(std::abs(channel(coverage, x, y, 2) - qBlue(p)), 1) << px << "," << py;
  }

  const RasterPageSnapshot lines = rastertest::pageSnapshot(rastertest::coveragePagePdf(CoveragePage::hairlines));
  const RasterImage ours = rendered(lines, at(kTwoPerPoint));
  const QImage theirs = plainRender(lines, ours.width(), ours.height());
  std::int64_t oursInk = 0, theirsInk = 0;
  for (int y = 0; y < ours.height(); ++y)
    for (int x = 0; x < ours.width(); ++x) {
      oursInk += 255 - grey(ours, x, y);
      theirsInk += 255 - qRed(theirs.pixel(x, y));
    }
  // Compares the total darkness over the page, not where it lies: thin lines may come out heavier
  // than in the plain render but not fainter in sum.
  EXPECT_GE(oursInk, theirsInk);
}

TEST(CoverageRenderTest, RefusesWhatCannotBeRendered) {
  const RasterPageSnapshot snapshot = rastertest::pageSnapshot(rastertest::coveragePagePdf(CoveragePage::rectangles));
  CancelFlag cancel;
  // Takes the snapshot and request by value and opens a fresh log for each call, so a line from
  // one case cannot be counted in another.
  const auto refused = [&](RasterPageSnapshot s, RenderRequest request) {
    rastertest::RasterMemoryLog log;
    const bool none = !render(s, request, cancel);
    EXPECT_TRUE(log.lines().filter("pass ").isEmpty());  // refusals end the render before any line
    return none;
  };
  RenderRequest request = at(kTwoPerPoint);
  // At 1 dpi the page would still be about 9 x 11 pixels, so this is refused although the size is
  // not zero.
  EXPECT_TRUE(refused(snapshot, at(1)));
  EXPECT_TRUE(refused(snapshot, at(std::nan(""))));
  request.renderRect = gfx::Rect{611, 0, 100, 100};  // overlaps the page by 1 point
  EXPECT_TRUE(refused(snapshot, request));
  request.pixelWidth = 0;
  // Cleared so that the zero width is the only reason left for the refusal.
  request.renderRect.reset();
  EXPECT_TRUE(refused(snapshot, request));
  request.pixelWidth = 1LL << 40;
  EXPECT_TRUE(refused(snapshot, request));
  RasterPageSnapshot thin = snapshot;
  // Only the snapshot's bounds become 1 pt wide; the document behind it still has its Letter page.
  thin.bounds.width = 1;
  EXPECT_TRUE(refused(thin, at(kTwoPerPoint)));
  RasterPageSnapshot missing = snapshot;
  // The fixture has a single page, so page 2 does not exist.
  missing.pageNumber = 2;
  EXPECT_TRUE(refused(missing, at(kTwoPerPoint)));

  // 1.5 points of overlap: the whole rectangle is rendered, also where it lies outside the page.
  RenderRequest overlapping = at(72);
  overlapping.renderRect = gfx::Rect{610.5, 0, 100, 100};
  const RasterImage image = rendered(snapshot, overlapping);
  EXPECT_EQ(image.width(), 100);
  EXPECT_EQ(image.height(), 100);
}

TEST(CoverageRenderTest, LogLinesFollowThePageSize) {
  const RasterPageSnapshot snapshot = rastertest::pageSnapshot(rastertest::coveragePagePdf(CoveragePage::rectangles));
  // The pixel sizes given here take the place of those the resolution would lead to, which lets
  // the test choose pixel counts right at the thresholds. The log must exist before the render
  // starts to catch its lines.
  const auto linesFor = [&](std::int64_t width, std::int64_t height) {
    RenderRequest request = at(72);
    request.pixelWidth = width;
    request.pixelHeight = height;
    rastertest::RasterMemoryLog log;
    EXPECT_FALSE(rendered(snapshot, request).isNull());
    return log.lines();
  };
  const QStringList small = linesFor(799, 1001);  // 799,799 pixels
  ASSERT_EQ(lineShapes(small), (QStringList{"pass coverage-plan NxN N ms workers N footprint N MB projected N MB primed N",
                                            "pass coverage-bands NxN N ms bands N rows N workers N"}));
  EXPECT_TRUE(small[0].startsWith("pass coverage-plan 799x1001 0 ms workers 1 footprint ")) << small[0].toStdString();
  EXPECT_TRUE(small[0].endsWith(" MB primed 0"));
  // Sample rows of 799 * 32 = 25,568 bytes fit 656 times into 16 MiB, which is 82 output rows a
  // band, and 1001 rows then need 13 bands.
  EXPECT_TRUE(small.last().endsWith("bands 13 rows 82 workers 1")) << small.last().toStdString();

  // Exactly 800,000 pixels, where the two phase lines around the bands first appear.
  const QStringList coverageOpen = linesFor(800, 1000);
  EXPECT_EQ(lineShapes(coverageOpen),
            (QStringList{"pass coverage-plan NxN N ms workers N footprint N MB projected N MB primed N",
                         "phase coverage-open footprint N MB malloc N MB allocated N MB purgeable N/N MB",
                         "pass coverage-bands NxN N ms bands N rows N workers N",
                         "phase coverage-released footprint N MB malloc N MB allocated N MB purgeable N/N MB"}));
  const QStringList justBelow = linesFor(999, 1001);  // 999,999
  // The filter matches any part of a line, so it rules out both the "pass page" total and the
  // "page-done" phase.
  EXPECT_EQ(lineShapes(justBelow).filter("page").size(), 0);
  EXPECT_EQ(lineShapes(justBelow).filter("before-coverage").size(), 0);
  // One pixel more than the case above reaches a million, and the lines that frame the whole
  // render appear.
  const QStringList large = linesFor(1000, 1000);
  EXPECT_EQ(lineShapes(large).first(), "phase before-coverage footprint N MB malloc N MB allocated N MB purgeable N/N MB");
  EXPECT_TRUE(large.filter(QRegularExpression("^pass page 1000x1000 \\d+ ms total$")).size() == 1) << large.join("\n").toStdString();
  EXPECT_EQ(lineShapes(large).last(), "phase page-done footprint N MB malloc N MB allocated N MB purgeable N/N MB");
}

TEST(CoverageRenderTest, SecondWorkerPrimesTheGateAndThumbnailsNeverUseIt) {
  // One snapshot serves all three renders, because the gate that remembers the priming belongs to
  // its document.
  const RasterPageSnapshot snapshot =
      rastertest::pageSnapshot(rastertest::coveragePagePdf(CoveragePage::rectangles), true);
  RenderRequest request = at(72);
  request.pixelWidth = 1000;
  request.pixelHeight = 1000;
  {
    rastertest::RasterMemoryLog log;
    rendered(snapshot, request);
    const QStringList plan = log.lines().filter("coverage-plan");
    ASSERT_EQ(plan.size(), 1);
    // Whether a second worker is allowed depends on the memory free on the machine. Skipping
    // leaves the whole test, since the steps after it assume that two workers ran.
    if (!plan[0].contains("workers 2")) GTEST_SKIP() << "not enough memory for a second worker here";
    // The plan line is written before the gate is primed, so the first render still reports 0 and
    // only the next one reports 1.
    EXPECT_TRUE(plan[0].endsWith("primed 0"));
    EXPECT_TRUE(snapshot.document->workerGate->isPrimed());
  }
  {
    rastertest::RasterMemoryLog log;
    rendered(snapshot, request);
    EXPECT_TRUE(log.lines().filter("coverage-plan")[0].endsWith("primed 1"));
  }
  // The gate is already primed by now, so "primed 0" below shows that this render did not take the
  // worker document into account.
  request.allowWorkerDocument = false;
  request.isThumbnail = true;
  rastertest::RasterMemoryLog log;
  rendered(snapshot, request);
  const QString plan = log.lines().filter("coverage-plan")[0];
  EXPECT_TRUE(plan.contains("workers 1") && plan.endsWith("primed 0")) << plan.toStdString();
}

TEST(CoverageRenderTest, CancellationGivesNothingAndFreesEverything) {
  const RasterPageSnapshot snapshot = rastertest::pageSnapshot(rastertest::coveragePagePdf(CoveragePage::text));
  RenderRequest request = at(72);
  request.pixelWidth = 1224;
  request.pixelHeight = 1584;  // 1.9 million pixels: the "page" line is written however the render ends
  // One output row a band, 1224 * 32 * 8 = 313,344 bytes, makes 1584 bands, which leaves the
  // cancelling thread plenty of render to interrupt.
  const RenderTuning oneRowBands{1224 * 32 * 8, 2};
  // Later counts are compared with this one rather than with zero, as other images may be alive in
  // the process.
  const RasterOwnedImage::PixelSetSizes before = RasterOwnedImage::pixelSetSizes();
  const auto nothingHeld = [&] {
    const RasterOwnedImage::PixelSetSizes now = RasterOwnedImage::pixelSetSizes();
    EXPECT_EQ(now.mapped, before.mapped);
    EXPECT_EQ(now.malloced, before.malloced);
  };
  const QString footprint = QStringLiteral(" footprint N MB malloc N MB allocated N MB purgeable N/N MB");

  {  // Before the render: refused at once, nothing logged.
    CancelFlag cancel;
    cancel.cancel();
    rastertest::RasterMemoryLog log;
    EXPECT_FALSE(render(snapshot, request, cancel, oneRowBands));
    EXPECT_TRUE(log.lines().isEmpty());
  }
  {  // While the bands are drawn: cancelled as soon as the band buffers exist.
    CancelFlag cancel;
    std::atomic<bool> done = false;
    // Waits for the mapped count to change, the sign that buffers exist. `done` ends the wait if
    // the render returns without that being seen; without it the join below could hang.
    std::thread canceller([&] {
      while (!done && RasterOwnedImage::pixelSetSizes().mapped == before.mapped) std::this_thread::yield();
      cancel.cancel();
    });
    rastertest::RasterMemoryLog log;
    const bool gaveNothing = !render(snapshot, request, cancel, oneRowBands);
    // Must come before the join, and the join before the checks, so that the thread is finished
    // whatever the render gave.
    done = true;
    canceller.join();
    EXPECT_TRUE(gaveNothing);
    EXPECT_EQ(log.lines().filter("coverage-bands").size(), 0);
    EXPECT_EQ(log.lines().filter(QRegularExpression("^pass page 1224x1584 ")).size(), 1);
    EXPECT_EQ(log.lines().filter("phase coverage-released").size(), 1);
    // A cancelled render still writes its closing lines in the usual order; only the line for
    // finished bands is absent.
    EXPECT_EQ(lineShapes(log.lines()),
              (QStringList{"phase before-coverage" + footprint,
                           "pass coverage-plan NxN N ms workers N footprint N MB projected N MB primed N",
                           "phase coverage-open" + footprint, "phase coverage-released" + footprint,
                           "pass page NxN N ms total", "phase page-done" + footprint}));
    nothingHeld();
  }
  // After the bands, as the coverage image is made: the image is dropped. Once with output pixels mapped
  // (counted) and once from the heap (left to the leak checker), which writes no "page" line.
  struct AfterTheBands {
    std::int64_t width, height;
    QStringList shapes;
  };
  const AfterTheBands afterTheBands[] = {
      {1224, 1584,
       {"phase before-coverage" + footprint,
        "pass coverage-plan NxN N ms workers N footprint N MB projected N MB primed N",
        "phase coverage-open" + footprint, "pass coverage-bands NxN N ms bands N rows N workers N",
        "phase coverage-released" + footprint, "pass page NxN N ms total", "phase page-done" + footprint}},
      {600, 800,
       {"pass coverage-plan NxN N ms workers N footprint N MB projected N MB primed N",
        "pass coverage-bands NxN N ms bands N rows N workers N"}},
  };
  for (const AfterTheBands& c : afterTheBands) {
    SCOPED_TRACE(testing::Message() << "after the bands, " << c.width << "x" << c.height);
    RenderRequest sized = request;
    sized.pixelWidth = c.width;
    sized.pixelHeight = c.height;
    CancelFlag cancel;
    // Cancels from inside the log as the bands line arrives, which fixes the moment without a
    // second thread. The flag is declared before the log because the callback refers to it.
    rastertest::RasterMemoryLog log([&cancel](const QString& line) {
      if (line.startsWith(QLatin1String("pass coverage-bands"))) cancel.cancel();
    });
    EXPECT_FALSE(render(snapshot, sized, cancel, RenderTuning{kBandBudget, 2}));
    EXPECT_EQ(lineShapes(log.lines()), c.shapes);
    nothingHeld();
  }
}

TEST(CoverageRenderTest, ConcurrentRendersGiveTheSameImage) {
  const RasterPageSnapshot snapshot = rastertest::pageSnapshot(rastertest::coveragePagePdf(CoveragePage::text), true);
  // Drawn alone by one worker before the concurrent renders start, so it cannot be affected by
  // them.
  const RasterImage reference = rendered(snapshot, at(kInvarianceDpi), RenderTuning{1 << 20, 1});
  // This tuning does not pass through rendered(), so it has to stop at the coverage step itself;
  // otherwise the images would include later passes that the reference lacks.
  rastertest::expectConcurrentRendersEqual(snapshot, at(kInvarianceDpi), RenderTuning{1 << 20, 2, false, RenderStep::coverage},
                                           reference);
}

}  // namespace
}  // namespace raster::PageRasterizer
