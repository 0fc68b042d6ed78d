// Pages drawn on the view's workers: the same pixels as a drawing on the main thread, stand-ins while they
// draw, cancelling what is no longer wanted, failures, closing mid-draw, select all and copy off the main
// thread, and letting go of hidden pages.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>

#include <atomic>
#include <thread>

#include "TestDocuments.h"
#include "ViewFixtures.h"
#include "platform/core/MemoryPressureSource.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/Annotation.h"
#include "platform/ui/BackingRenderer.h"
#include "support/TestSupport.h"

namespace {

using uitest::CountingView;

// The view's pixels of a page, as grabbed: the backing copied 1:1 onto whole device pixels.
QImage shownPage(ui::PageView& view, const pdf::Page& page) {
  const QImage shown = uitest::grabViewport(view);
  const double r = view.backingScaleFactor();
  const QRectF area = view.pageToView(view.pageBounds(page), page);
  return shown.copy(QRect(QPoint(int(std::lround(area.left() * r)), int(std::lround(area.top() * r))),
                          QSize(int(std::ceil(area.width() * r - 1e-6)), int(std::ceil(area.height() * r - 1e-6)))));
}

// The same page drawn here, on the main thread, from the live page's own recording.
QImage drawnOnMainThread(ui::PageView& view, pdf::Page& page) {
  const ui::PageGeometry geometry = ui::pageGeometry(page, pdf::Box::crop);
  const double pixelScale = view.scaleFactor() * view.backingScaleFactor();
  const gfx::Size size = geometry.displaySize();
  const QRect region(0, 0, int(std::ceil(size.width * pixelScale - 1e-6)), int(std::ceil(size.height * pixelScale - 1e-6)));
  const auto recording = ui::PageDisplayLists::record(page);
  return ui::renderPageRegion(geometry, pixelScale, region, [&](gfx::Context& context) {
           context.clipToRect(geometry.box);
           context.drawDisplayList(recording->contents);
           for (const auto& annotation : recording->annotations) context.drawDisplayList(annotation.list);
           for (const auto& overlay : recording->overlays) context.drawDisplayList(overlay.list);
         })
      .convertToFormat(QImage::Format_RGB32);
}

using uitest::countColour;

// Shows each page in turn: its image, drawn on a worker from contents the worker read from its reader copy
// (none recorded here), equals the main thread's drawing of the live page.
void expectWorkersDrawAsTheMainThread(CountingView& view) {
  view.setScaleFactor(0.55);
  for (int i = 0; i < view.pageCount(); ++i) {
    view.goToPage(i);
    const auto page = view.page(i);
    const QImage shown = shownPage(view, *page);
    const QImage expected = drawnOnMainThread(view, *page);
    ASSERT_EQ(shown.size(), expected.size()) << "page " << i;
    EXPECT_EQ(shown, expected) << "page " << i;
  }
  ASSERT_FALSE(view.drawnOn.empty());
  for (std::size_t k = 0; k < view.drawnOn.size(); ++k) {
    EXPECT_NE(view.drawnOn[k], std::this_thread::get_id());
    EXPECT_FALSE(view.contentsRecordedHere[k]) << "drawing " << k << " had its contents recorded on the main thread";
  }
}

TEST(PageViewBackground, WorkerDrawsWhatTheMainThreadDraws) {
  // Turned and cropped pages included: the worker reads them from its reader copy.
  std::vector<uitest::FixturePage> pages(5);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    pages[i].runs = {{72, 700, 30, "Worker page " + std::to_string(i + 1)}, {100, 300, 14, "Zażółć gęślą jaźń"}};
    pages[i].drawing = uitest::manyTriangles(300);
  }
  pages[1].rotate = 90;
  pages[2].rotate = 180;
  pages[3].rotate = 270;
  pages[4].cropBox = gfx::Rect{50, 250, 400, 500};
  pages[4].rotate = 90;
  CountingView view;
  uitest::showAt(view, 500, 500);
  view.setDocument(uitest::makeDocument(pages));
  expectWorkersDrawAsTheMainThread(view);
}

TEST(PageViewBackground, HighlightAndOverlayFromTheMainThreadsRecordingShowInTheWorkersImage) {
  CountingView view;
  uitest::showAt(view, 400, 500);
  auto document = uitest::makeDocument({uitest::FixturePage{}});
  auto page = document->page(0);
  auto highlight = pdf::Annotation::create("Highlight", gfx::Rect::fromEdges(100, 500, 300, 540));
  page->annotations().add(highlight);
  highlight->setQuadPoints({gfx::Quad{{0, 40}, {200, 40}, {0, 0}, {200, 0}}});
  highlight->setColor(gfx::Rgba{1, 1, 0, 1});
  page->annotations().addOverlay(uitest::greenOverlay(gfx::Rect::fromEdges(100, 100, 300, 200)));
  view.setDocument(document);
  view.setScaleFactor(0.5);
  const QImage shown = shownPage(view, *page);
  EXPECT_GT(countColour(shown, qRgb(0, 255, 0)), 1000);
  EXPECT_GT(countColour(shown, qRgb(255, 255, 0)), 500);
  EXPECT_EQ(shown, drawnOnMainThread(view, *page));
  ASSERT_EQ(view.drawnOn.size(), 1u);
  EXPECT_NE(view.drawnOn[0], std::this_thread::get_id());
}

// Draws the default page, noting when a drawing starts and whether it ended cancelled.
class WatchedView : public ui::PageView {
 public:
  ~WatchedView() override { stopDrawing(); }
  std::atomic<int> started{0};
  std::atomic<int> endedCancelled{0};
  std::atomic<bool> throwOnDraw{false};

 protected:
  void drawPage(pdf::Page& page, gfx::Context& context, const ui::PageDrawing& drawing) override {
    ++started;
    if (throwOnDraw) {
      context.setFillColor({1, 0, 0, 1});
      context.fillRect(drawing.bounds());
      throw mupdf::Error(FZ_ERROR_GENERIC, "broken on purpose");
    }
    ui::PageView::drawPage(page, context, drawing);
    if (drawing.isCancelled()) ++endedCancelled;
  }
};

std::shared_ptr<pdf::Document> heavyThenLight() {
  uitest::FixturePage heavy, light;
  heavy.drawing = uitest::manyTriangles(400'000);
  light.runs = {{72, 700, 24, "Light"}};
  return uitest::makeDocument({heavy, light});
}

void waitUntil(const std::function<bool()>& done) {
  QDeadlineTimer deadline(20000);
  while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

TEST(PageViewBackground, PaperShowsWhileThePageDrawsAndTurningAwayCancelsIt) {
  WatchedView view;
  uitest::showAt(view, 400, 500);
  view.setDocument(heavyThenLight());
  view.setScaleFactor(0.5);
  const QImage drawing = uitest::grabNow(view);
  ASSERT_TRUE(view.isDrawing());
  // White paper with a grey frame stands in for the page; nothing of it is drawn yet.
  const auto page = view.page(0);
  const double r = view.backingScaleFactor();
  const QRectF area = view.pageToView(view.pageBounds(*page), *page);
  EXPECT_EQ(drawing.pixel((area.center() * r).toPoint()), qRgb(255, 255, 255));
  EXPECT_NE(drawing.pixel(QPoint(int(std::lround(area.left() * r)), int((area.center() * r).y()))), qRgb(255, 255, 255));

  waitUntil([&] { return view.started > 0; });
  view.goToPage(1);  // single-page display: the heavy page is no longer shown
  uitest::grabViewport(view);
  waitUntil([&] { return view.endedCancelled > 0 || view.started > 1; });
  view.stopDrawing();
  EXPECT_EQ(view.endedCancelled.load(), 1);
  // Only the light page keeps an image.
  EXPECT_EQ(view.backingCount(), 1u);
}

TEST(PageViewBackground, AnOlderImageStandsInScaledUntilTheNewOneArrives) {
  CountingView view;
  uitest::showAt(view, 400, 500);
  uitest::FixturePage page;
  page.drawing = "0 0 1 rg 0 0 612 792 re f\n";
  view.setDocument(uitest::makeDocument({page}));
  view.setScaleFactor(0.4);
  uitest::grabViewport(view);
  view.setScaleFactor(0.5);
  const QImage standIn = uitest::grabNow(view);
  ASSERT_TRUE(view.isDrawing());
  const auto shown = view.page(0);
  const QRectF area = view.pageToView(view.pageBounds(*shown), *shown);
  const double r = view.backingScaleFactor();
  // The blue page at 0.4 stretched over the page's place at 0.5, before the new image came.
  EXPECT_EQ(standIn.pixel((area.center() * r).toPoint()), qRgb(0, 0, 255));
  EXPECT_EQ(standIn.pixel(((area.bottomRight() - QPointF(3, 3)) * r).toPoint()), qRgb(0, 0, 255));
}

TEST(PageViewBackground, APageWhoseDrawingThrowsShowsItsPaperAndIsNotKept) {
  WatchedView view;
  view.throwOnDraw = true;
  uitest::showAt(view, 400, 500);
  view.setDocument(uitest::letterPages(1));
  view.setScaleFactor(0.5);
  const auto page = view.page(0);
  const QImage shown = shownPage(view, *page);
  EXPECT_EQ(countColour(shown, qRgb(255, 0, 0)), 0);
  EXPECT_GT(countColour(shown, qRgb(255, 255, 255)), shown.width() * shown.height() * 9 / 10);
  EXPECT_EQ(view.backingCount(), 0u);
  // Not tried again until the page changes.
  const int tries = view.started;
  uitest::grabViewport(view);
  EXPECT_EQ(view.started.load(), tries);
  view.throwOnDraw = false;
  view.invalidatePage(*page);
  uitest::grabViewport(view);
  EXPECT_EQ(view.started.load(), tries + 1);
  EXPECT_EQ(view.backingCount(), 1u);
}

// Closing while a worker is inside the heavy page: the view or the document goes at once, nothing freed is
// touched afterwards (run under ASan and TSan).
TEST(PageViewBackground, ClosingTheDocumentOrTheViewMidDrawIsClean) {
  for (const bool closeView : {false, true}) {
    auto view = std::make_unique<WatchedView>();
    uitest::showAt(*view, 400, 500);
    auto document = heavyThenLight();
    view->setDocument(document);
    uitest::grabNow(*view);
    waitUntil([&] { return view->started > 0; });
    if (closeView) {
      view.reset();
      document.reset();
    } else {
      view->setDocument(nullptr);
      document.reset();
      waitUntil([&] { return !view->isDrawing(); });
      EXPECT_EQ(view->backingCount(), 0u);
    }
    // What the workers still post is dropped.
    QCoreApplication::processEvents();
  }
}

// Every page's text, selected page by page and joined as one selection joins pages.
std::string selectedPageByPage(ui::PageView& view) {
  std::string text;
  for (int i = 0; i < view.pageCount(); ++i) {
    const auto page = view.page(i);
    const gfx::Rect bounds = view.pageBounds(*page);
    const std::string pageText =
        view.selectionBetween(*page, {bounds.minX(), bounds.maxY()}, *page, {bounds.maxX(), bounds.minY()}).string();
    if (pageText.empty()) continue;
    if (!text.empty()) text += '\n';
    text += pageText;
  }
  return text;
}

TEST(PageViewBackground, SelectAllThenCopyGivesWhatSelectingPageByPageGives) {
  std::vector<uitest::FixturePage> pages(30);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    pages[i].runs = {{72, 720, 14, "Strona " + std::to_string(i + 1) + " - Zażółć gęślą jaźń"},
                     {72, 690, 14, "Σελίδα αλφα βήτα, Příliš žluťoučký kůň"}};
    if (i % 7 == 3) pages[i].runs.clear();  // pages without text are left out
  }
  CountingView view;
  uitest::showAt(view, 400, 500);
  view.setDocument(uitest::makeDocument(pages));
  QGuiApplication::clipboard()->clear();
  QSignalSpy copied(&view, &ui::PageView::copyFinished);
  view.setFocus();
  QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
  EXPECT_TRUE(view.selectsAllPages());
  QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
  ASSERT_TRUE(copied.count() == 1 || copied.wait(20000));
  EXPECT_FALSE(view.isCopying());
  const std::string expected = selectedPageByPage(view);
  EXPECT_NE(expected.find("Strona 30"), std::string::npos);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), expected);

  // A copy cancelled before it completes leaves the clipboard alone.
  QGuiApplication::clipboard()->setText("before");
  view.copy();
  ASSERT_TRUE(view.isCopying());
  QTest::keyClick(&view, Qt::Key_Escape);
  EXPECT_FALSE(view.isCopying());
  QTest::qWait(50);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
}

// A protected file unlocked by either password: the workers draw its pages from reader copies unlocked alike,
// to the pixel of the main thread's drawing of the live pages, and select all then copy reads it on workers.
TEST(PageViewBackground, AnUnlockedFileIsDrawnAndCopiedOnWorkersAsTheMainThreadWould) {
  std::vector<uitest::FixturePage> pages(3);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    pages[i].runs = {{72, 700, 28, "Tajne " + std::to_string(i + 1)}, {100, 300, 14, "Zażółć gęślą jaźń"}};
    pages[i].drawing = uitest::manyTriangles(200);
  }
  pages[1].rotate = 90;
  pages[2].cropBox = gfx::Rect{50, 250, 400, 500};
  const core::Bytes plain = uitest::makePdf(pages);
  struct Case {
    const char* name;
    std::vector<std::string> encryption;
    std::string password;
    bool unlockedWhileShown;  // shown locked, then unlocked and laid out again
  };
  const std::vector<Case> cases = {
      {"AES-256, user password", {"user", "owner", "256"}, "user", false},
      {"AES-256, owner password", {"user", "owner", "256"}, "owner", false},
      {"RC4-128, user password, unlocked while shown", {"user", "owner", "128", "--use-aes=n"}, "user", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments{"--allow-weak-crypto", "--encrypt"};
    arguments.insert(arguments.end(), c.encryption.begin(), c.encryption.end());
    arguments.push_back("--");
    auto document = pdf::Document::open(testsupport::qpdfTransformed(plain, arguments));
    ASSERT_TRUE(document && document->isLocked());
    CountingView view;
    uitest::showAt(view, 500, 500);
    if (!c.unlockedWhileShown) {
      ASSERT_TRUE(document->unlock(c.password));
    }
    view.setDocument(document);
    if (c.unlockedWhileShown) {
      ASSERT_TRUE(document->unlock(c.password));
      view.layoutDocumentView();
    }
    ASSERT_EQ(view.pageCount(), 3);
    expectWorkersDrawAsTheMainThread(view);

    QSignalSpy copied(&view, &ui::PageView::copyFinished);
    view.selectAll();
    view.copy();
    EXPECT_TRUE(view.isCopying());  // gathered on workers, not read here
    ASSERT_TRUE(copied.count() == 1 || copied.wait(20000));
    const std::string text = QGuiApplication::clipboard()->text().toStdString();
    EXPECT_NE(text.find("Tajne 3"), std::string::npos) << text;
    EXPECT_EQ(text, selectedPageByPage(view));
  }
}

TEST(PageViewBackground, SelectAllMarksTheShownPagesOnceTheWorkersReadThem) {
  CountingView view;
  view.setDisplayMode(ui::DisplayMode::continuous);
  uitest::showAt(view, 400, 500);
  view.setDocument(uitest::letterPages(40));
  view.setScaleFactor(0.3);
  const QImage plain = uitest::grabViewport(view);
  view.selectAll();
  QImage marked = uitest::grabNow(view);
  waitUntil([&] {
    marked = uitest::grabNow(view);
    return marked != plain;
  });
  EXPECT_NE(marked, plain);
}

TEST(PageViewBackground, HiddenPagesLetGoAtMemoryPressureButTheNeighbours) {
  core::MemoryPressureSource pressure(core::MemoryPressureSource::Watch::none);
  CountingView view;
  view.setMemoryPressureSource(&pressure);
  uitest::showAt(view, 400, 500);
  view.setDocument(uitest::letterPages(12));
  view.setScaleFactor(0.4);
  for (int i = 0; i < 12; ++i) {
    view.goToPage(i);
    uitest::grabViewport(view);
  }
  view.goToPage(5);
  uitest::grabViewport(view);
  ASSERT_GT(view.backingCount(), 3u);
  pressure.feed(core::MemoryPressure::critical);
  // Page 5 shows; 4 and 6 stay for the next turn.
  EXPECT_LE(view.backingCount(), 3u);
  const int before = view.drawPageCalls;
  view.goToPage(6);
  uitest::grabViewport(view);
  EXPECT_EQ(view.drawPageCalls, before);
}

}  // namespace
