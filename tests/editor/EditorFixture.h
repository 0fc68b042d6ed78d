#pragma once
// Editor views on a raster cache of their own: a manual clock, fixed memory figures and a renderer that hands
// back solid red rasters, plus small generated PDFs and a way to draw one page the way a drawing worker does.

#include <gtest/gtest.h>

#include <QImage>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/EditorPDFView.h"
#include "platform/core/ManualClock.h"
#include "platform/core/MemoryFigures.h"
#include "raster/RasterImage.h"
#include "rastercache/MatchedRasterCache.h"
#include "rastercache/PageRenderer.h"

namespace editor::testing {

inline constexpr QRgb kRasterRed = 0xffff0000;

class FixedFigures : public core::MemoryFigures {
 public:
  std::optional<std::int64_t> footprint() const override { return 200 << 20; }
  core::MallocUsage mallocUsage() const override { return {50 << 20, 60 << 20}; }
  std::optional<core::MallocUsage> purgeable() const override { return core::MallocUsage{}; }
  std::int64_t relieve() override { return 0; }
};

// A raster of one colour (premultiplied, opaque), in memory of its own like the rasteriser's display copies.
raster::RasterImage solidImage(int pixelWidth, int pixelHeight, QRgb color = kRasterRed);

class SolidRenderer : public rastercache::PageRenderer {
 public:
  std::optional<raster::RasterImage> renderPage(const rastercache::RenderCall& call) override;
  std::atomic<int> calls{0};
  std::atomic<bool> held{false};  // renders wait until let go, or give up once cancelled
};

// Collects the log lines that start with a prefix while alive, with every info line switched on.
class LoggedLines {
 public:
  explicit LoggedLines(QString prefix);
  ~LoggedLines();
  LoggedLines(const LoggedLines&) = delete;
  LoggedLines& operator=(const LoggedLines&) = delete;
  std::vector<QString> lines() const;

 private:
  QtMessageHandler previous_;
};

// Runs the main thread's events until the condition holds; false when it still fails after 20 s.
bool waitUntil(const std::function<bool()>& condition);

struct PageSpec {
  double width = 200;
  double height = 300;
  int rotate = 0;
};
// A PDF whose pages each show a black bar and carry one yellow square annotation.
std::string pagesPdf(const std::vector<PageSpec>& pages);

class EditorTest : public ::testing::Test {
 protected:
  EditorTest();
  ~EditorTest() override;

  // Makes the cache anew around the matched rasteriser.
  void useMatchedRasteriser();
  std::shared_ptr<pdf::Document> open(const std::vector<PageSpec>& pages);
  // A view of the given viewport size showing the document, laid out and published.
  std::unique_ptr<EditorPDFView> makeView(const std::shared_ptr<pdf::Document>& document, QSize size = {400, 500});
  // Draws the page at `pixelsPerPoint` through the view's drawPage, as a worker would; `drawnPart` gets the
  // part the drawing said it drew, when only a part.
  QImage draw(EditorPDFView& view, pdf::Page& page, double pixelsPerPoint,
              std::optional<gfx::Rect>* drawnPart = nullptr);
  // The two halves of draw: the page recorded on the main thread (it reads the live page), then drawn from
  // that recording on any thread.
  static ui::PageDrawing record(EditorPDFView& view, pdf::Page& page, std::optional<gfx::Rect>* drawnPart = nullptr);
  static QImage drawRecorded(EditorPDFView& view, pdf::Page& page, const ui::PageDrawing& drawing,
                             double pixelsPerPoint);
  // The page's grid at that scale, as the drawing computes it; none for a turned page, which has no axis-aligned
  // grid of its unturned bounds.
  std::optional<raster::RasterScale::DeviceGrid> maybeGridOf(EditorPDFView& view, pdf::Page& page, double pixelsPerPoint);
  // The same for a page that has one.
  raster::RasterScale::DeviceGrid gridOf(EditorPDFView& view, pdf::Page& page, double pixelsPerPoint);
  // Stores a raster for the page's whole-page key.
  void storeWhole(const core::Uuid& page, const raster::RasterScale::DeviceGrid& grid, raster::RasterImage image);
  // Runs the main thread's posted work.
  static void settle();
  // Waits for the view's drawing workers, whose misses reach the view from their threads, then settles.
  static void settleDrawing(const EditorPDFView& view);

  core::ManualClock clock;
  FixedFigures figures;
  std::shared_ptr<SolidRenderer> renderer = std::make_shared<SolidRenderer>();
  std::unique_ptr<rastercache::MatchedRasterCache> cache;
};

}  // namespace editor::testing
