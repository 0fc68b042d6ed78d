// Whole matched renders through every pass: the log lines a render writes at the sizes where its plan changes,
// and what a render's size, rectangle and edges come to. Renders that stop after the coverage are held in
// CoverageRenderTest; these run to the end.
#include <gtest/gtest.h>

#include "raster/CoverageFixtures.h"
#include "raster/MemoryDiagnostics.h"
#include "raster/PageRasterizer.h"
#include "raster/RasterFixtures.h"

namespace raster::PageRasterizer {
namespace {

using rastertest::CoveragePage;
using rastertest::lineShapes;

const QString kFootprint = QStringLiteral(" footprint N MB malloc N MB allocated N MB purgeable N/N MB");
const QString kPlan = QStringLiteral("pass coverage-plan NxN N ms workers N footprint N MB projected N MB primed N");
const QString kBands = QStringLiteral("pass coverage-bands NxN N ms bands N rows N workers N");

QString pass(const char* name, const char* detail = "") {
  return QStringLiteral("pass %1 NxN N ms %2").arg(QLatin1String(name), QLatin1String(detail));
}
QString phase(const char* name) { return QStringLiteral("phase ") + QLatin1String(name) + kFootprint; }

TEST(RenderDriver, LogLinesOfWholeRendersAtTheSizesWherePlansChange) {
  struct Case {
    const char* name;
    std::int64_t width, height;
    std::optional<gfx::Rect> renderRect;  // with no pixel size given: the size follows from it at 144 dpi
    QStringList shapes;
    QString planStart;  // how the plan line begins
  };
  const QStringList passes = {pass("print"),    pass("text"),  pass("tracing"), pass("unhinted-layout", "stamps N"),
                              pass("unhinted"), pass("frame")};
  const Case cases[] = {
      // Too narrow for the text and glyph passes: they are skipped, yet logged, and the glyph pass lays out
      // nothing.
      {"799,999 pixels",
       1,
       799'999,
       std::nullopt,
       {kPlan, kBands, pass("print"), pass("text"), pass("tracing"), pass("unhinted"), pass("frame")},
       "pass coverage-plan 1x799999 0 ms workers 1 "},
      {"800,000 pixels", 800, 1000, std::nullopt,
       QStringList{kPlan, phase("coverage-open"), kBands, phase("coverage-released")} + passes,
       "pass coverage-plan 800x1000 0 ms workers "},
      {"999,999 pixels", 999, 1001, std::nullopt,
       QStringList{kPlan, phase("coverage-open"), kBands, phase("coverage-released")} + passes,
       "pass coverage-plan 999x1001 0 ms workers "},
      {"1,000,000 pixels",
       1000,
       1000,
       std::nullopt,
       {phase("before-coverage"), kPlan, phase("coverage-open"), kBands, phase("coverage-released"), pass("print"),
        phase("print"), pass("text"), phase("text"), pass("tracing"), phase("tracing"), pass("unhinted-layout", "stamps N"), pass("unhinted"),
        phase("unhinted"), pass("frame"), phase("frame"), pass("page", "total"), phase("page-done")},
       "pass coverage-plan 1000x1000 0 ms workers "},
      // 100.25 points at 2 pixels a point: 200.5 pixels, rounded away from zero.
      {"a rectangle 100.25 points wide", 0, 0, gfx::Rect{10, 10, 100.25, 50}, QStringList{kPlan, kBands} + passes,
       "pass coverage-plan 201x100 0 ms workers 1 "},
  };
  const RasterPageSnapshot snapshot = rastertest::pageSnapshot(rastertest::coveragePagePdf(CoveragePage::rectangles));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RenderRequest request;
    request.dpi = 144;
    request.renderRect = c.renderRect;
    if (c.width) request.pixelWidth = c.width;
    if (c.height) request.pixelHeight = c.height;
    CancelFlag cancel;
    rastertest::RasterMemoryLog log;
    const std::optional<RasterImage> image = render(snapshot, request, cancel);
    ASSERT_TRUE(image);
    const QStringList lines = log.lines();
    EXPECT_EQ(lineShapes(lines), c.shapes) << lines.join("\n").toStdString();
    ASSERT_FALSE(lines.filter("coverage-plan").isEmpty());
    EXPECT_TRUE(lines.filter("coverage-plan").first().startsWith(c.planStart)) << lines.join("\n").toStdString();
  }
}

TEST(RenderDriver, SecondWorkerFrom800000PixelsWhenThereIsAWorkerCopy) {
  struct Case {
    std::int64_t width, height;
    bool twoWorkers;  // when the memory projection allows them
  };
  for (const Case& c : {Case{1, 799'999, false}, Case{800, 1000, true}}) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    const RasterPageSnapshot snapshot =
        rastertest::pageSnapshot(rastertest::coveragePagePdf(CoveragePage::rectangles), true);
    RenderRequest request;
    request.dpi = 144;
    request.pixelWidth = c.width;
    request.pixelHeight = c.height;
    const bool roomForTwo = projectMemoryFootprint(false, 0, true).ok;
    CancelFlag cancel;
    rastertest::RasterMemoryLog log;
    ASSERT_TRUE(render(snapshot, request, cancel));
    const QString plan = log.lines().filter("coverage-plan").value(0);
    const QString bands = log.lines().filter("coverage-bands").value(0);
    const bool two = c.twoWorkers && roomForTwo;
    EXPECT_TRUE(plan.contains(two ? " workers 2 " : " workers 1 ")) << plan.toStdString();
    EXPECT_TRUE(plan.endsWith(" primed 0")) << plan.toStdString();
    EXPECT_TRUE(bands.endsWith(two ? " workers 2" : " workers 1")) << bands.toStdString();
    EXPECT_EQ(snapshot.document->workerGate->isPrimed(), two);
    EXPECT_EQ(log.lines().filter("phase coverage-open").size(), c.twoWorkers ? 1 : 0);
  }
}

TEST(RenderDriver, RectangleEqualToTheBoundsRendersAsTheWholePage) {
  // Within 0.4 point on each side the rectangle is taken for the page (its frame and margins are the page's),
  // so a render of the page's own bounds, however written, gives the whole-page image byte for byte.
  const RasterPageSnapshot snapshot = rastertest::pageSnapshot(rastertest::coveragePagePdf(CoveragePage::text));
  CancelFlag cancel;
  RenderRequest whole;
  whole.dpi = 144;
  const std::optional<RasterImage> reference = render(snapshot, whole, cancel);
  ASSERT_TRUE(reference);
  const gfx::Rect b = snapshot.bounds;
  for (const gfx::Rect rect : {b, gfx::Rect{b.maxX(), b.maxY(), -b.width, -b.height}}) {
    RenderRequest request = whole;
    request.renderRect = rect;
    const std::optional<RasterImage> image = render(snapshot, request, cancel);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->bytes().size(), reference->bytes().size());
    EXPECT_TRUE(std::equal(image->bytes().begin(), image->bytes().end(), reference->bytes().begin()));
  }
}

}  // namespace
}  // namespace raster::PageRasterizer
