// The corrective passes inside a matched render: which pixels each one may change on real pages, their log
// lines, and renders on several threads at once. PNGs of each step land under the build folder.
#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>
#include <set>

#include "raster/AliasedLevels.h"
#include "raster/ConcurrentRenders.h"
#include "raster/CoverageFixtures.h"
#include "raster/PageRasterizer.h"
#include "raster/RasterFixtures.h"

namespace raster::PageRasterizer {
namespace {

using rastertest::CoveragePage;

// With edges at 0 the frame pass does not run; the default of 15 asks for it.
RenderRequest at(double dpi, std::int64_t edges = 15) {
  RenderRequest request;
  request.dpi = dpi;
  request.edges = edges;
  return request;
}

// Renders the page from the start and stops after the given step, so two calls with neighbouring
// steps show what the later one changed. A failed render is recorded as a test failure and gives
// an empty raster, which lets the caller go on.
RasterImage renderedUpTo(const RasterPageSnapshot& snapshot, const RenderRequest& request, RenderStep step) {
  CancelFlag cancel;
  RenderTuning tuning;
  tuning.stopAfter = step;
  std::optional<RasterImage> image = render(snapshot, request, cancel, tuning);
  EXPECT_TRUE(image) << static_cast<int>(step);
  return image.value_or(RasterImage{});
}

// Rows are found through bytesPerRow, and a pixel is four bytes. The coordinates are not checked,
// so they must lie inside the image.
const std::uint8_t* px(const RasterImage& image, int x, int y) {
  return image.bytes().data() + y * image.bytesPerRow() + x * 4;
}
// Zero means a pure grey, and 100,100,112 gives 12. Alpha is left out here, while samePixel
// compares it too.
int spread(const std::uint8_t* p) { return std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}); }
bool samePixel(const std::uint8_t* a, const std::uint8_t* b) { return std::equal(a, a + 4, b); }

// Calls fn(x, y, before, after) for every pixel that differs.
template <class Fn>
int forEachChange(const RasterImage& before, const RasterImage& after, Fn&& fn) {
  EXPECT_EQ(before.width(), after.width());
  EXPECT_EQ(before.height(), after.height());
  int changed = 0;
  for (int y = 0; y < before.height(); ++y)
    for (int x = 0; x < before.width(); ++x)
      if (!samePixel(px(before, x, y), px(after, x, y))) {
        ++changed;
        fn(x, y, px(before, x, y), px(after, x, y));
      }
  return changed;
}

void save(const RasterImage& image, const std::string& name) {
  const QString folder = QStringLiteral(RAVAVIDIR_TEST_TMP "/passes");
  QDir().mkpath(folder);
  image.image().save(folder + "/" + QString::fromStdString(name) + ".png");
}

TEST(CorrectivePasses, EachPassChangesOnlyItsOwnPixels) {
  struct Case {
    const char* name;
    std::string pdf;
  };
  const Case cases[] = {{"text", rastertest::textPagePdf(2500)},
                        {"fills", rastertest::coveragePagePdf(CoveragePage::fills)},
                        {"image", rastertest::coveragePagePdf(CoveragePage::image)}};
  // The grey values for coverage counts 0 to 15, which are the values the text pass may write.
  std::set<int> levels;
  for (int n = 0; n <= 15; ++n) levels.insert(aliasedCoverageLevel(n));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RasterPageSnapshot snapshot = rastertest::pageSnapshot(c.pdf);
    const RenderRequest request = at(144);
    // The steps are listed in the order they run, and they share one snapshot and request, so a
    // difference between two neighbours comes from the later step.
    const RasterImage coverage = renderedUpTo(snapshot, request, RenderStep::coverage);
    const RasterImage print = renderedUpTo(snapshot, request, RenderStep::colour);
    const RasterImage text = renderedUpTo(snapshot, request, RenderStep::text);
    const RasterImage frame = renderedUpTo(snapshot, request, RenderStep::frame);
    // The first element is written as std::pair so that the type of the list can be deduced.
    // Pointers avoid copying the images.
    for (const auto& [image, step] : {std::pair{&coverage, "coverage"}, {&print, "print"}, {&text, "text"},
                                      {&frame, "frame"}}) {
      save(*image, std::string(c.name) + "-" + step);
    }

    // Grey and nearly grey pixels, up to a spread of 11, must come through the colour step as they
    // were. An ASSERT in this lambda leaves the lambda alone, so the scan goes on and further bad
    // pixels are reported too.
    forEachChange(coverage, print, [](int x, int y, const std::uint8_t* before, const std::uint8_t*) {
      ASSERT_GT(spread(before), 11) << x << "," << y;
    });
    const int margin = 48;
    const int textChanges = forEachChange(print, text, [&](int x, int y, const std::uint8_t* before,
                                                           const std::uint8_t* after) {
      // Text is corrected on pixels that were close to grey, with a spread of at most 18, and not
      // within 48 pixels of the page edge.
      ASSERT_LE(spread(before), 18) << x << "," << y;
      ASSERT_TRUE(x >= margin && y >= margin && x < text.width() - margin && y < text.height() - margin)
          << x << "," << y;
      // A corrected pixel must be opaque, have three equal channels and hold one of the levels
      // collected above.
      ASSERT_TRUE(after[0] == after[1] && after[1] == after[2] && after[3] == 255 && levels.count(after[0]))
          << x << "," << y;
    });
    if (std::string(c.name) == "text") {
      // The checks above run on changed pixels, so a text pass that did nothing would satisfy
      // them. The page full of text must show real work.
      EXPECT_GT(textChanges, 1000);
    }
    // Frame lines begin within 48 pixels and run at most 28 more; elsewhere only grey fringes go white.
    const int reach = 48 + 28 + 2;
    forEachChange(text, frame, [&](int x, int y, const std::uint8_t* before, const std::uint8_t* after) {
      // The reach is 48 + 28 + 2 = 78 pixels, measured from all four sides.
      const bool nearEdge = x < reach || y < reach || x >= frame.width() - reach || y >= frame.height() - reach;
      // The test covers four bytes, so the fringe pixel must end up opaque as well as white.
      const bool fringe = spread(before) <= 18 && std::all_of(after, after + 4, [](int v) { return v == 255; });
      ASSERT_TRUE(nearEdge || fringe) << x << "," << y;
    });
  }
}

// Pass lines of one render, in order.
QStringList passLines(const QStringList& lines) {
  QStringList passes;
  // The second word of the line is the name of the pass, so a line starting with "pass print" adds
  // "print". Lines of other kinds are left out.
  for (const QString& line : lines)
    if (line.startsWith(QLatin1String("pass "))) passes << line.section(' ', 1, 1);
  return passes;
}

TEST(CorrectivePasses, PageWithoutFontsIsLoggedAsTextAndLeftAsItWas) {
  const RasterPageSnapshot snapshot = rastertest::pageSnapshot(rastertest::coveragePagePdf(CoveragePage::rectangles));
  const RasterImage print = renderedUpTo(snapshot, at(144), RenderStep::colour);
  // The log is made after the first render, so the lines compared below come from the second one.
  rastertest::RasterMemoryLog log;
  const RasterImage text = renderedUpTo(snapshot, at(144), RenderStep::text);
  // The text pass is logged even though it finds nothing to change, so its line does not prove
  // that pixels were altered.
  EXPECT_EQ(forEachChange(print, text, [](int, int, auto, auto) {}), 0);
  EXPECT_EQ(passLines(log.lines()), (QStringList{"coverage-plan", "coverage-bands", "print", "text", "page"}));
}

TEST(CorrectivePasses, FrameIsLoggedOnlyWhenEdgesAreAsked) {
  const RasterPageSnapshot snapshot = rastertest::pageSnapshot(rastertest::coveragePagePdf(CoveragePage::rectangles));
  for (const std::int64_t edges : {std::int64_t{0}, std::int64_t{5}}) {
    // A new log for each round keeps the lines of one render apart from those of the next.
    rastertest::RasterMemoryLog log;
    renderedUpTo(snapshot, at(72, edges), RenderStep::frame);
    QStringList expected{"coverage-plan", "coverage-bands", "print", "text", "tracing", "unhinted-layout", "unhinted"};
    // The frame line comes last, and the other passes are the same with and without edges.
    if (edges) expected << "frame";
    EXPECT_EQ(passLines(log.lines()), expected) << edges;
  }
}

TEST(CorrectivePasses, ConcurrentRendersGiveTheSameImage) {
  const RasterPageSnapshot snapshot = rastertest::pageSnapshot(rastertest::coveragePagePdf(CoveragePage::text), true);
  const RasterImage reference = renderedUpTo(snapshot, at(144), RenderStep::frame);
  // The reference stops after the frame step while the threads use the default tuning, so a
  // default render must also end with the pixels of that step.
  rastertest::expectConcurrentRendersEqual(snapshot, at(144), RenderTuning{}, reference);
}

}  // namespace
}  // namespace raster::PageRasterizer
