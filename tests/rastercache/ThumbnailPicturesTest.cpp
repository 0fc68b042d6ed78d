// What thumbnails look like: real pages through both paths against poppler's rendering of the same page at
// the same pixel size, and a small page drawn at its own size. The images are left as PNG files under the
// build folder's test-tmp/thumbnails to be looked at.

#include <QDir>

#include <cstdio>

#include "platform/pdf/Page.h"
#include "platform/text/FontService.h"
#include "rastercache/MatchedPageRenderer.h"
#include "rastercache/ThumbnailFixture.h"
#include "support/TestSupport.h"

namespace rastercache::testing {
namespace {

// One folder per screen scale: the suite runs at scale 2 too, at the same time.
QString picturesFolder() {
  const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR");
  const QString folder = QStringLiteral(RAVAVIDIR_TEST_TMP) + "/thumbnails" + (scale.isEmpty() ? "" : "-scale-" + scale);
  QDir().mkpath(folder);
  return folder;
}

// pdftoppm's rendering of the page at exactly that pixel size. Its sizes are those of the page before
// /Rotate: a page turned by a quarter is asked for with the sides swapped. Lines thinner than a pixel are
// drawn with their true coverage ("shape"), as the thumbnail draws them, not widened to a solid pixel.
QImage popplerImage(const std::string& file, int pageNumber, bool quarterTurned, QSize pixels, const std::string& out) {
  const std::string page = std::to_string(pageNumber);
  const QSize asked = quarterTurned ? pixels.transposed() : pixels;
  const auto result = testsupport::run({"pdftoppm", "-f", page, "-l", page, "-scale-to-x", std::to_string(asked.width()),
                                        "-scale-to-y", std::to_string(asked.height()), "-thinlinemode", "shape", "-png", "-singlefile",
                                        file, out});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  return QImage(QString::fromStdString(out + ".png"));
}

class ThumbnailPicturesTest : public ThumbnailTest {
 protected:
  // The store renders through the real matched rasteriser; the cache's own renderer stays the fake.
  ThumbnailStore::Environment withRasteriser() {
    ThumbnailStore::Environment real = environment();
    real.renderer = std::make_shared<MatchedPageRenderer>();
    return real;
  }
  void openFile(const std::string& path) {
    const auto bytes = testsupport::readBytes(path);
    document = pdf::Document::open(core::ByteView(bytes.data(), bytes.size()));
    store = std::make_unique<ThumbnailStore>(withRasteriser());
    store->link(document, nullptr);
  }
};

struct PictureCase {
  const char* file;
  int pageIndex;
  const char* name;
  bool turned;  // drawn on the main thread
};

TEST_F(ThumbnailPicturesTest, RealPagesLookAsPopplerDrawsThem) {
  RAV_REQUIRE_CORPUS();
  if (!testsupport::haveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm not installed";
  const PictureCase cases[] = {
      {"gen-lo-form.pdf", 0, "lo-form-p1", false},
      {"gen-rl-pages-rotated.pdf", 1, "rl-rotated-p2", true},
  };
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = testsupport::corpusFile(c.file);
    openFile(path);
    const int before = static_cast<int>(renderer->recordedCalls().size());
    store->pageAppeared(c.pageIndex);
    ASSERT_TRUE(settle());
    const QImage image = store->image(c.pageIndex);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(static_cast<int>(renderer->recordedCalls().size()), before) << "the store's own renderer drew it";
    const QSize fit = store->fitSize(*document->page(c.pageIndex));
    EXPECT_EQ(image.size(), store->pixelSize(fit));
    const int rotation = document->page(c.pageIndex)->rotation();
    EXPECT_EQ(c.turned, rotation != 0);
    const QString base = picturesFolder() + "/" + c.name;
    ASSERT_TRUE(image.save(base + ".png"));
    const QImage reference = popplerImage(path, c.pageIndex + 1, rotation % 180 != 0, image.size(), (base + "-pdftoppm").toStdString());
    const double difference = meanDifference(image, reference);
    RecordProperty(std::string(c.name) + "_mean_difference", std::to_string(difference));
    std::printf("%s: %dx%d px, mean difference %.2f of 255\n", c.name, image.width(), image.height(), difference);
    EXPECT_LT(difference, 8);
  }
}

TEST_F(ThumbnailPicturesTest, ASmallPageIsDrawnAtItsOwnSizeInTheMiddle) {
  matched = false;
  open(barPagesPdf({30}, 100, 100));
  store->pageAppeared(0);
  ASSERT_TRUE(settle());
  const QImage image = store->image(0).convertToFormat(QImage::Format_RGB888);
  ASSERT_EQ(image.size(), QSize(240, 240));
  ASSERT_TRUE(image.save(picturesFolder() + "/small-100pt.png"));
  // The 100 x 100 point page lands on 100 x 100 pixels at (70, 70): its 30-point bar fills rows 140 ... 169 of
  // columns 70 ... 169 only.
  const auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 64; };
  const auto white = [&](int x, int y) { return qGray(image.pixel(x, y)) > 250; };
  EXPECT_TRUE(dark(71, 141));
  EXPECT_TRUE(dark(168, 168));
  EXPECT_TRUE(white(68, 155));
  EXPECT_TRUE(white(171, 155));
  EXPECT_TRUE(white(120, 138));
  EXPECT_TRUE(white(120, 171));
  EXPECT_TRUE(white(5, 5));
  EXPECT_TRUE(white(234, 234));
}

TEST_F(ThumbnailPicturesTest, APageWithoutItsObjectShowsItsOverlaysOnWhite) {
  matched = false;
  open(barPagesPdf({30}, 612, 792));
  ThumbnailStore::Environment noObject = environment();
  noObject.hasPageObject = [](pdf::Page&) { return false; };
  store = std::make_unique<ThumbnailStore>(std::move(noObject));
  forms::FieldChrome blueField;
  blueField.background = gfx::Rgba{0, 0, 1, 1};
  const forms::NameDrawOp op{.pageIndex = 0,
                             .text = QStringLiteral("Zażółć"),
                             .bounds = {100, 400, 300, 40},
                             .font = text::FontService::systemFont(30),
                             .chrome = blueField};
  store->link(document, [op](int) { return std::vector<forms::NameDrawOp>{op}; });
  store->pageAppeared(0);
  ASSERT_TRUE(settle());
  const QImage image = store->image(0).convertToFormat(QImage::Format_RGB888);
  ASSERT_EQ(image.size(), QSize(240, 310));
  ASSERT_TRUE(image.save(picturesFolder() + "/no-page-object.png"));
  // The bar of the contents is not drawn; the overlay's blue field is, where the page puts it.
  const auto at = [&](double x, double y) {
    return image.pixelColor(int(x * 240 / 612), int((792 - y) * 310 / 792));
  };
  EXPECT_EQ(at(300, 10).rgb(), QColor(Qt::white).rgb());
  EXPECT_GT(at(110, 405).blue(), 200);
  EXPECT_LT(at(110, 405).red(), 60);
}

}  // namespace
}  // namespace rastercache::testing
