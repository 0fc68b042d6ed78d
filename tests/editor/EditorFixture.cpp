/*
 * Sets up editor views over a raster cache whose clock, memory figures and renderer the test
 * controls, and draws single pages through them outside a paint event. The fixture makes the cache
 * first, and makeView builds views on whichever cache exists then. Drawing records the page and
 * then replays the recording into an image. The grid helpers round the page size exactly as that
 * drawing does, so a raster stored under such a grid is the one the drawing looks up.
 */
#include "EditorFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/ui/BackingRenderer.h"
#include "platform/ui/PageDisplayLists.h"
#include "platform/ui/PageDrawing.h"
#include "platform/ui/PageGeometry.h"
#include "raster/RasterOwnedImage.h"
#include "rastercache/MatchedRasterCacheTestPeek.h"
#include "support/PdfFromObjects.h"

namespace editor::testing {

raster::RasterImage solidImage(int pixelWidth, int pixelHeight, QRgb color) {
  namespace owned = raster::RasterOwnedImage;
  // The byte count is dereferenced unchecked, so the size must be one that pixelByteCount accepts.
  const std::size_t bytes = *owned::pixelByteCount(pixelWidth, pixelHeight);
  std::uint8_t* pixels = owned::allocateBySizeRule(bytes);
  // On a little-endian machine the word 0xffff0000 lies in memory as 00 00 ff ff, that is blue,
  // green, red, alpha, which matches the bgra order given below.
  auto* words = reinterpret_cast<std::uint32_t*>(pixels);
  std::fill_n(words, bytes / 4, std::uint32_t(color));  // blue-first bytes: ARGB32 on this machine
  return *owned::wrapPixels(pixels, bytes, pixelWidth, pixelHeight, gfx::PixelOrder::bgra);
}

// Calls are counted on entry, so a render that is cancelled later counts too. While held, it polls
// every 2 ms and leaves early only on cancellation.
std::optional<raster::RasterImage> SolidRenderer::renderPage(const rastercache::RenderCall& call) {
  ++calls;
  while (held) {
    if (call.flag->isCancelled()) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Checked again because the hold may end, or never have been on, with the call already
  // cancelled.
  if (call.flag->isCancelled()) return std::nullopt;
  return solidImage(call.pixelWidth, call.pixelHeight);
}

namespace {
// Qt takes a plain function pointer as handler, so the lambda can capture nothing and its state
// lives here. The mutex is needed because messages may come from any thread. There is one prefix
// and one list, so only one LoggedLines should be alive at a time.
std::mutex loggedMutex;
QString loggedPrefix;
std::vector<QString> logged;
}  // namespace

LoggedLines::LoggedLines(QString prefix) {
  {
    // Set before the handler is installed, so the first message already meets the new prefix and
    // an empty list.
    std::lock_guard guard(loggedMutex);
    loggedPrefix = std::move(prefix);
    logged.clear();
  }
  QLoggingCategory::setFilterRules("*.info=true");
  previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
    std::lock_guard guard(loggedMutex);
    if (message.startsWith(loggedPrefix)) logged.push_back(message);
  });
}

LoggedLines::~LoggedLines() {
  qInstallMessageHandler(previous_);
  QLoggingCategory::setFilterRules("");
}

std::vector<QString> LoggedLines::lines() const {
  std::lock_guard guard(loggedMutex);
  return logged;
}

// The condition is tested before any events run, so one that already holds returns at once. The
// time limit is looked at only between rounds.
bool waitUntil(const std::function<bool()>& condition) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > 20000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::string pagesPdf(const std::vector<PageSpec>& pages) {
  const int n = int(pages.size());
  // 1 catalog, 2 pages, then per page: page, contents, annotation.
  std::vector<std::string> objects;
  std::string kids;
  // Page i owns objects 3 + 3i to 5 + 3i: the second page is object 6, its contents 7 and its
  // annotation 8. The pushes below must keep that order.
  for (int i = 0; i < n; ++i) kids += std::to_string(3 + 3 * i) + " 0 R ";
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  objects.push_back("<< /Type /Pages /Count " + std::to_string(n) + " /Kids [" + kids + "] >>");
  for (int i = 0; i < n; ++i) {
    const PageSpec& spec = pages[size_t(i)];
    const int page = 3 + 3 * i;
    const std::string box = "[0 0 " + std::to_string(spec.width) + " " + std::to_string(spec.height) + "]";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox " + box + " /Rotate " + std::to_string(spec.rotate) +
                      " /Contents " + std::to_string(page + 1) + " 0 R /Annots [" + std::to_string(page + 2) +
                      " 0 R] >>");
    // The bar spans x 20 to 60 and stops 20 points short of the top and bottom: on a page 300 high
    // it runs from y 20 to 280.
    const std::string content = "0 g 20 20 40 " + std::to_string(int(spec.height) - 40) + " re f";
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    objects.push_back("<< /Type /Annot /Subtype /Square /Rect [100 100 150 150] /C [1 1 0] /IC [1 1 0] /F 4 >>");
  }
  return testsupport::pdfFromObjects(objects);
}

EditorTest::EditorTest() {
  // The environment takes the addresses of clock and figures, so the cache must be gone before
  // those members are.
  rastercache::MatchedRasterCache::Environment environment;
  environment.clock = &clock;
  environment.figures = &figures;
  environment.renderer = renderer;
  cache = std::make_unique<rastercache::MatchedRasterCache>(std::move(environment));
}

// Leaves the environment's renderer unset, so SolidRenderer takes no part. Call it before
// makeView, since views are built on the cache being replaced here.
void EditorTest::useMatchedRasteriser() {
  cache.reset();
  rastercache::MatchedRasterCache::Environment environment;
  environment.clock = &clock;
  environment.figures = &figures;
  cache = std::make_unique<rastercache::MatchedRasterCache>(std::move(environment));
}

EditorTest::~EditorTest() {
  // Posted work runs while the cache still exists.
  settle();
  cache.reset();
}

void EditorTest::settle() {
  // Several rounds, because handling one event may post another. This does not wait for worker
  // threads.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void EditorTest::settleDrawing(const EditorPDFView& view) {
  settle();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !view.isDrawing(); }));
  // Work the workers posted just before finishing is handled here.
  settle();
}

std::shared_ptr<pdf::Document> EditorTest::open(const std::vector<PageSpec>& pages) {
  const std::string bytes = pagesPdf(pages);
  return pdf::Document::open(core::ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::unique_ptr<EditorPDFView> EditorTest::makeView(const std::shared_ptr<pdf::Document>& document, QSize size) {
  auto view = std::make_unique<EditorPDFView>(*cache);
  view->resize(size);
  view->setDocument(document);
  view->publishDrawState();
  return view;
}

QImage EditorTest::draw(EditorPDFView& view, pdf::Page& page, double pixelsPerPoint,
                        std::optional<gfx::Rect>* drawnPart) {
  return drawRecorded(view, page, record(view, page, drawnPart), pixelsPerPoint);
}

ui::PageDrawing EditorTest::record(EditorPDFView& view, pdf::Page& page, std::optional<gfx::Rect>* drawnPart) {
  ui::PageDrawing drawing;
  // Only the pointer is kept, so the caller's optional must outlive the drawing made from this
  // recording.
  drawing.drawnPart = drawnPart;
  drawing.pageIndex = page.index();
  drawing.pageID = page.stableID();
  drawing.geometry = ui::pageGeometry(page, view.displayBox());
  drawing.displaysAnnotations = view.displaysAnnotations(page);
  drawing.recording = ui::PageDisplayLists::record(page, {true, nullptr});
  // Hands back the list recorded above, so drawing does not have to read the live page again.
  drawing.contents = [list = drawing.recording->contents](fz_cookie*) { return list; };
  return drawing;
}

QImage EditorTest::drawRecorded(EditorPDFView& view, pdf::Page& page, const ui::PageDrawing& drawing,
                                double pixelsPerPoint) {
  const gfx::Size size = drawing.geometry.displaySize();
  // The small subtraction keeps rounding noise from adding a pixel: 300.0000001 gives 300, while a
  // real fraction such as 300.2 still gives 301.
  const QRect region(0, 0, int(std::ceil(size.width * pixelsPerPoint - 1e-6)),
                     int(std::ceil(size.height * pixelsPerPoint - 1e-6)));
  return ui::renderPageRegion(drawing.geometry, pixelsPerPoint, region,
                              [&](gfx::Context& context) { view.drawPage(page, context, drawing); });
}

raster::RasterScale::DeviceGrid EditorTest::gridOf(EditorPDFView& view, pdf::Page& page, double pixelsPerPoint) {
  const auto grid = maybeGridOf(view, page, pixelsPerPoint);
  EXPECT_TRUE(grid);
  // A turned page fails the expectation above and gets an empty grid, so the test goes on without
  // reading an empty optional.
  return grid.value_or(raster::RasterScale::DeviceGrid{});
}

std::optional<raster::RasterScale::DeviceGrid> EditorTest::maybeGridOf(EditorPDFView& view, pdf::Page& page,
                                                                       double pixelsPerPoint) {
  const ui::PageGeometry geometry = ui::pageGeometry(page, view.displayBox());
  const gfx::Size size = geometry.displaySize();
  // Must match the region in drawRecorded, or the grid would differ from the one the drawing uses.
  const QRect region(0, 0, int(std::ceil(size.width * pixelsPerPoint - 1e-6)),
                     int(std::ceil(size.height * pixelsPerPoint - 1e-6)));
  return raster::RasterScale::deviceGrid(view.pageBounds(page),
                                          ui::userToRegionPixels(geometry, pixelsPerPoint, region));
}

void EditorTest::storeWhole(const core::Uuid& page, const raster::RasterScale::DeviceGrid& grid,
                            raster::RasterImage image) {
  rastercache::MatchedRasterCacheTestPeek peek(*cache);
  // Size and phase come from the grid, so take it at the scale the page will be drawn at. The cost
  // is four bytes a pixel: 300 by 450 counts as 540,000.
  const auto key = peek.currentKey(page, int(grid.pixelWidth), int(grid.pixelHeight), int(grid.phaseX),
                                   int(grid.phaseY), -1, -1, 1);
  peek.store(key, std::int64_t(image.width()) * image.height() * 4, std::move(image));
}

}  // namespace editor::testing
