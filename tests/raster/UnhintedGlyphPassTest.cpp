// The unhinted glyph pass inside a render: on a generated page the pixels of everything that is not
// restamped text (underlines, rules, boxes, white text on black, invisible text, glyphs without stamps, text
// of a font without a face) stay byte for byte as the render before the pass drew them, while plain black
// text on white is repainted; and the pass's log lines. Pictures before and after are written to the test
// folder (raster-unhinted-before.png, raster-unhinted-after.png) for a look by eye.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "raster/CoverageFixtures.h"
#include "raster/PageFixture.h"
#include "raster/PageRasterizer.h"
#include "raster/RasterFixtures.h"
#include "raster/UnhintedFixture.h"

namespace raster {
namespace {

constexpr double kScale = 2;
constexpr int kWidth = 600, kHeight = 400;  // the 300 x 200 point crop box at 2 pixels per point

// Page-space rectangles of what must keep its pixels.
struct Element {
  const char* name;
  gfx::Rect rect;
};
const Element kKept[] = {
    {"underline", {30, 168.5, 40, 0.6}},
    {"rule 1 pt under a line", {30, 138.5, 60, 0.5}},
    {"grey box with text on it", {150, 130, 100, 30}},
    {"black box with white text", {150, 85, 100, 30}},
    {"grey box under invisible text", {30, 95, 60, 20}},
    {"left curly quote", {29.6 + 10, 64.8, 2.4, 2.4}},
    {"en dash", {39.8 + 10, 62.4, 6, 1.2}},
    {"right curly quote", {56.0 + 10, 64.8, 2.4, 2.4}},
    {"text of a font without a face", {45, 30, 14, 8}},
};
// Plain black text on white: each of these triangles is repainted (where the aliased text pass has already
// given the squares' straight edges the very levels the glyph pass gives them, a slanted edge differs).
const Element kRepainted[] = {
    {"underlined text", {38.4, 170, 6, 7.2}},
    {"text above the rule", {38.4, 140, 6, 7.2}},
    {"text beside the black box", {145.4, 100, 4, 7.2}},
    {"text between the quotes", {43.2, 60, 6, 7.2}},
    {"text beside the faceless font", {38.4, 30, 6, 7.2}},
};

RasterImage renderFixture(PageRasterizer::RenderStep stopAfter, bool thumbnail = false) {
  // Never destroyed: MuPDF's contexts may be gone by the time static objects are.
  static const RasterPageSnapshot& snapshot = *new RasterPageSnapshot(rastertest::pageSnapshot(rastertest::unhintedFixturePdf()));
  PageRasterizer::RenderRequest request;
  request.dpi = kScale * 72;
  request.edges = 0;  // no frame pass: the two renders differ by the glyph pass alone
  request.isThumbnail = thumbnail;
  request.allowWorkerDocument = !thumbnail;
  PageRasterizer::RenderTuning tuning;
  tuning.stopAfter = stopAfter;
  CancelFlag cancel;
  std::optional<RasterImage> image = PageRasterizer::render(snapshot, request, cancel, tuning);
  EXPECT_TRUE(image);
  return image ? *image : RasterImage();
}

// The pixels whose centres lie in the rectangle.
template <class F>
void forPixelsIn(const gfx::Rect& r, F&& f) {
  for (int y = int(std::ceil((200 - r.maxY()) * kScale - 0.5)); (y + 0.5) / kScale < 200 - r.minY(); ++y)
    for (int x = int(std::ceil(r.minX() * kScale - 0.5)); (x + 0.5) / kScale < r.maxX(); ++x) f(x, y);
}

const std::uint8_t* pixel(const RasterImage& image, int x, int y) {
  return image.bytes().data() + y * image.bytesPerRow() + x * 4;
}

TEST(UnhintedGlyphPass, KeepsEverythingButTheRestampedText) {
  const RasterImage before = renderFixture(PageRasterizer::RenderStep::text);
  const RasterImage after = renderFixture(PageRasterizer::RenderStep::frame);
  ASSERT_EQ(after.width(), kWidth);
  ASSERT_EQ(after.height(), kHeight);
  EXPECT_TRUE(before.image().save(QString(RAVAVIDIR_TEST_TMP) + "/raster-unhinted-before.png"));
  EXPECT_TRUE(after.image().save(QString(RAVAVIDIR_TEST_TMP) + "/raster-unhinted-after.png"));
  for (const Element& element : kKept) {
    int pixels = 0, inked = 0;
    forPixelsIn(element.rect, [&](int x, int y) {
      ++pixels;
      const std::uint8_t *b = pixel(before, x, y), *a = pixel(after, x, y);
      inked += b[0] < 250;
      EXPECT_TRUE(std::equal(b, b + 4, a)) << element.name << " at " << x << ", " << y;
    });
    EXPECT_GT(pixels, 0) << element.name;
    EXPECT_GT(inked, 0) << element.name << " drew nothing to keep";
  }
  for (const Element& element : kRepainted) {
    int changed = 0;
    forPixelsIn(element.rect, [&](int x, int y) { changed += !std::equal(pixel(before, x, y), pixel(before, x, y) + 4, pixel(after, x, y)); });
    EXPECT_GT(changed, 0) << element.name;
  }
}

QStringList unhintedLines(const QStringList& lines) {
  QStringList shapes;
  for (const QString& line : lines) {
    if (!line.startsWith("pass unhinted") && !line.startsWith("pass text")) continue;
    shapes << QString(line).replace(QRegularExpression(" \\d+ ms"), " N ms");
  }
  return shapes;
}

TEST(UnhintedGlyphPass, LogsLayoutPaintAndThePass) {
  const int stamps = rastertest::kUnhintedFixtureStamps;
  rastertest::RasterMemoryLog log;
  renderFixture(PageRasterizer::RenderStep::frame);
  const QStringList lines = unhintedLines(log.lines());
  ASSERT_EQ(lines.size(), 4) << lines.join("\n").toStdString();
  EXPECT_EQ(lines[0], "pass text 600x400 N ms ");
  EXPECT_EQ(lines[1], QString("pass unhinted-layout 600x400 N ms stamps %1").arg(stamps));
  EXPECT_TRUE(QRegularExpression(QString("^pass unhinted-paint 600x400 N ms stamps %1 contains [1-9]\\d* mask-skip [1-9]\\d* map 240000$").arg(stamps))
                  .match(lines[2]).hasMatch()) << lines[2].toStdString();
  EXPECT_EQ(lines[3], "pass unhinted 600x400 N ms ");

  rastertest::RasterMemoryLog thumbnailLog;
  renderFixture(PageRasterizer::RenderStep::frame, true);
  EXPECT_EQ(unhintedLines(thumbnailLog.lines()), QStringList{"pass text 600x400 N ms "});
}

TEST(UnhintedGlyphPass, PageWithoutFacesLogsNoStampsAndNoPaint) {
  const RasterPageSnapshot snapshot = rastertest::pageSnapshot(rastertest::coveragePagePdf(rastertest::CoveragePage::rectangles));
  rastertest::RasterMemoryLog log;
  PageRasterizer::RenderRequest request;
  request.dpi = 72;
  CancelFlag cancel;
  ASSERT_TRUE(PageRasterizer::render(snapshot, request, cancel));
  const QStringList lines = unhintedLines(log.lines());
  ASSERT_EQ(lines.size(), 3) << lines.join("\n").toStdString();
  EXPECT_TRUE(lines[1].startsWith("pass unhinted-layout ") && lines[1].endsWith(" ms stamps 0")) << lines[1].toStdString();
  EXPECT_TRUE(lines[2].startsWith("pass unhinted ")) << lines[2].toStdString();
}

}  // namespace
}  // namespace raster
