// What moving and resizing leave behind: the saved file as qpdf reads it and as MuPDF and poppler draw it,
// the text lines a page offers to snap to, and pictures of the chrome and guides to look at.

#include <QDir>
#include <QGuiApplication>
#include <QTextEdit>

#include <cmath>
#include <string>

#include "FreeTextDragFixture.h"
#include "SavedFile.h"
#include "editor/AlignmentGuideOverlay.h"
#include "platform/gfx/Affine.h"
#include "support/PdfFromObjects.h"
#include "support/TestSupport.h"

namespace editor::testing {
namespace {

using editortest::SavedFile;

// The blue of the boxes' text, as the readers draw it at 72 dpi.
bool blue(QRgb pixel) { return qBlue(pixel) > 150 && qRed(pixel) < 110 && qGreen(pixel) < 110; }

TEST_F(FreeTextDragTest, MovedAndResizedBoxesAreWhereTheSavedFileSays) {
  if (!testsupport::haveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  const gfx::Rect final = gfx::Rect{150 + 30, 250 - 20, 100 + 40, 40};
  for (const int pageIndex : {kUprightPage, kTurnedPage}) {
    selectBox(pageIndex);
    const gfx::Rect b = boxOn(pageIndex)->bounds();
    // Move by (30, -20) in page space, then pull the right side 40 out.
    const QPointF from = at(pageIndex, b.midX(), b.midY());
    mouse->press(from);
    mouse->move(at(pageIndex, b.midX() - 5, b.midY()));
    mouse->move(at(pageIndex, b.midX() - 5 + 15, b.midY() - 10));
    mouse->move(at(pageIndex, b.midX() - 5 + 30, b.midY() - 20));
    mouse->release(at(pageIndex, b.midX() - 5 + 30, b.midY() - 20));
    mouse->drag(at(pageIndex, final.maxX() - 40, final.midY()), at(pageIndex, final.maxX(), final.midY()), 4);
    ASSERT_EQ(boxOn(pageIndex)->bounds(), final) << pageIndex;
  }

  testsupport::TempDir dir;
  const SavedFile saved(dir, "dragged.pdf", document->writeIncremental());
  EXPECT_TRUE(saved.checks());
  for (const int pageIndex : {kUprightPage, kTurnedPage}) {
    SCOPED_TRACE(pageIndex == kTurnedPage ? "turned page" : "upright page");
    const std::vector<QJsonObject> annotations = saved.annotations(pageIndex);
    ASSERT_EQ(annotations.size(), 1u);
    const gfx::Rect rect = editortest::rectOf(annotations[0].value("/Rect"));
    EXPECT_NEAR(rect.minX(), final.minX(), 0.01);
    EXPECT_NEAR(rect.minY(), final.minY(), 0.01);
    EXPECT_NEAR(rect.maxX(), final.maxX(), 0.01);
    EXPECT_NEAR(rect.maxY(), final.maxY(), 0.01);

    // Both readers draw the text inside the new rectangle and nothing of it anywhere else.
    const gfx::Rect pixels = page(pageIndex)->userToPage().apply(final);
    const QRect inside = QRectF(pixels.minX(), pixels.minY(), pixels.width, pixels.height).toAlignedRect();
    for (const auto renderer : {SavedFile::Renderer::mupdf, SavedFile::Renderer::poppler}) {
      SCOPED_TRACE(renderer == SavedFile::Renderer::mupdf ? "mutool draw" : "pdftoppm");
      const std::optional<QImage> image = saved.render(pageIndex, renderer);
      if (!image) continue;
      int within = 0, outside = 0;
      for (int y = 0; y < image->height(); ++y)
        for (int x = 0; x < image->width(); ++x)
          if (blue(image->pixel(x, y))) (inside.adjusted(-1, -1, 1, 1).contains(x, y) ? within : outside) += 1;
      EXPECT_GT(within, 20);
      EXPECT_EQ(outside, 0);
    }
  }
}

TEST_F(FreeTextDragTest, TextLinesOfferAtMostFiveHundredTargetsCachedForOnePage) {
  // A page without text offers none.
  EXPECT_TRUE(EditorPDFView::textLineSnapTargets(open({{}})->page(0)).empty());

  // 600 lines of 8-point text, 12 points apart.
  std::string text = "BT /F1 8 Tf 20 7280 Td";
  for (int i = 1; i <= 600; ++i) text += " (Wiersz " + std::to_string(i) + ") Tj 0 -12 Td";
  text += " ET";
  const std::string bytes = testsupport::pdfFromObjects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 7300] /Resources << /Font << /F1 4 0 R >> >> "
      "/Contents 5 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream",
  });
  const auto tall = pdf::Document::open(core::ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  ASSERT_TRUE(tall);
  const auto lines = EditorPDFView::textLineSnapTargets(tall->page(0));
  ASSERT_EQ(lines.size(), 500u);
  EXPECT_TRUE(lines.front().baselineOnly);
  EXPECT_NEAR(*lines.front().baseline, 7280, 1.5) << "the first line, its baseline near the glyphs'";
  EXPECT_NEAR(*lines.back().baseline, 7280 - 499 * 12, 1.5) << "in reading order, the 500th last";

  // The page's lines are read once and kept by the page's identity.
  const std::shared_ptr<pdf::Page> lined = page(kLinedPage);
  view->alignmentSnapTargets(boxOn(kLinedPage), lined);
  ASSERT_TRUE(view->cachedTextLineSnaps);
  EXPECT_EQ(view->cachedTextLineSnaps->page, lined->stableID());
  const std::size_t withLines = view->alignmentTargets.size();
  EXPECT_EQ(withLines, 1 + view->cachedTextLineSnaps->targets.size()) << "the other box, then the lines";
  view->cachedTextLineSnaps->targets.clear();  // were they read again, they would be back
  view->alignmentSnapTargets(boxOn(kLinedPage), lined);
  EXPECT_EQ(view->alignmentTargets.size(), 1u);
  view->alignmentSnapTargets(boxOn(kUprightPage), page(kUprightPage));
  EXPECT_EQ(view->cachedTextLineSnaps->page, page(kUprightPage)->stableID());
  EXPECT_EQ(view->cachedTextLineSnaps->targets.size(), 2u) << "the two lines far above the box";
}

// Pictures to look at (test-tmp/freetext-*.png): the chrome over a selected box, a move held where a column
// guide and a baseline guide show, and the chrome around a box being edited. Under a display with
// QT_SCALE_FACTOR=2 the names end in "@2x".
TEST_F(FreeTextDragTest, PicturesOfTheChromeAndTheGuides) {
  const QString suffix = QGuiApplication::primaryScreen()->devicePixelRatio() > 1.5 ? "@2x" : "";
  const auto settle = [&] {
    QCoreApplication::processEvents();
    waitUntil([&] { return !view->isDrawing(); });
    view->viewport()->repaint();
  };
  const auto save = [&](const QString& name, int pageIndex) {
    settle();
    const QRect area = QRectF(at(pageIndex, 20, 340), at(pageIndex, 380, 120)).normalized().toAlignedRect();
    const QImage shot = window.grab(QRect(view->viewport()->mapTo(&window, area.topLeft()), area.size())).toImage();
    EXPECT_TRUE(shot.save(QString(RAVAVIDIR_TEST_TMP) + "/freetext-" + name + suffix + ".png"));
  };
  QDir().mkpath(RAVAVIDIR_TEST_TMP);

  selectBox(kLinedPage);
  save("chrome", kLinedPage);

  const QPointF from = at(kLinedPage, kBox.midX(), kBox.midY());
  mouse->press(from);
  mouse->move(from + QPointF(-4, 0));
  mouse->move(from + QPointF(-4 - 107, 9));
  ASSERT_TRUE(view->alignmentGuideOverlay);
  EXPECT_EQ(view->alignmentGuideOverlay->guides().size(), 2u);
  save("guides", kLinedPage);
  mouse->release(from + QPointF(-4 - 107, 9));

  const gfx::Rect moved = boxOn(kLinedPage)->bounds();
  mouse->doubleClick(at(kLinedPage, moved.midX(), moved.midY()));
  ASSERT_TRUE(qobject_cast<QTextEdit*>(view->inlineEditor()));
  save("editing", kLinedPage);

  selectBox(kTurnedPage);
  save("chrome-turned", kTurnedPage);
}

}  // namespace
}  // namespace editor::testing
