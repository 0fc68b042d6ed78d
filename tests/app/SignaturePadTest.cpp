// Drawing a signature on the pad: strokes from the mouse, "Clear", "Cancel" and "Save Signature" against
// the stored signature, the pad's y-down points stored y-up, and an "L" drawn on the pad, placed on a page
// by the signature tool, coming out upright.

#include <gtest/gtest.h>

#include <QDir>
#include <QPushButton>
#include <QTest>

#include <array>
#include <functional>

#include "AppFixtures.h"
#include "app/SignatureDrawView.h"
#include "app/SignaturePad.h"
#include "document/PDFFileDocument.h"
#include "editor/StoredSignature.h"
#include "editor/ToolTestView.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Pixmap.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/PageDrawing.h"

namespace {

using Stroke = std::vector<QPoint>;

// Plays a stroke as real mouse events: press on the first point, a move to each later one, release
// on the last. The stroke must hold at least one point, because front() and back() are used
// unchecked. The release repeats the last position, which the pad must not record a second time.
void draw(app::SignatureDrawView* view, const Stroke& stroke) {
  QTest::mousePress(view, Qt::LeftButton, {}, stroke.front());
  for (std::size_t i = 1; i < stroke.size(); ++i) QTest::mouseMove(view, stroke[i]);
  QTest::mouseRelease(view, Qt::LeftButton, {}, stroke.back());
}

gfx::Path line(gfx::Point from, gfx::Point to) {
  gfx::Path path;
  path.moveTo(from);
  path.lineTo(to);
  return path;
}

// An open pad with its own settings and a count of its save callbacks. Members are built in this
// order and destroyed in reverse, so the settings and the counter are there before the pad and
// outlive it; the callback writes to the counter through `this`.
struct Pad {
  apptest::FreshSettings settings;
  int saved = 0;
  app::SignaturePad pad{[this] { ++saved; }};
  Pad() {
    pad.open();
    (void)QTest::qWaitForWindowExposed(&pad);
  }
  app::SignatureDrawView* view() const { return pad.drawView(); }
};

TEST(SignaturePad, PressMoveAndReleaseDrawStrokes) {
  Pad pad;
  EXPECT_EQ(pad.pad.windowModality(), Qt::WindowModal);
  EXPECT_EQ(pad.pad.width(), app::SignaturePad::kWidth);
  EXPECT_EQ(pad.view()->height(), app::SignaturePad::kPadHeight);
  // Three events with a position give three stored points: the press, two moves, and a release
  // that adds nothing.
  draw(pad.view(), {{40, 60}, {120, 60}, {200, 100}});
  // With one point the move loop doesn't run, so press and release alone must leave a stroke of a
  // single point.
  draw(pad.view(), {{300, 30}});  // a click alone
  const auto& strokes = pad.view()->canvas()->strokes();
  ASSERT_EQ(strokes.size(), 2u);
  EXPECT_EQ(strokes[0], (std::vector<QPointF>{{40, 60}, {120, 60}, {200, 100}}));
  EXPECT_EQ(strokes[1], std::vector<QPointF>{QPointF(300, 30)});
  // The release ended the stroke: it was moved to the finished strokes and nothing is still being
  // drawn.
  EXPECT_FALSE(pad.view()->canvas()->current());
  EXPECT_TRUE(pad.pad.saveButton()->isEnabled());

  // Black on white, about 2.2 wide: the middle of the first stroke is dark, a little beside it is white.
  const QImage image = pad.view()->grab().toImage();
  // (80, 60) lies on the level segment from x 40 to 120. Four pixels lower is well outside half
  // the line's width of about 1.1, and (400, 150) is far from both strokes. Using view positions
  // as pixel positions needs a device pixel ratio of 1.
  EXPECT_LT(qGray(image.pixel(80, 60)), 60);
  EXPECT_EQ(qGray(image.pixel(80, 64)), 255);
  EXPECT_EQ(qGray(image.pixel(400, 150)), 255);
}

// What the stored signature holds after a sequence on the pad.
struct SaveCase {
  const char* name;
  std::vector<Stroke> before;  // strokes drawn, then "Clear" when `clear`
  bool clear;
  std::vector<Stroke> after;
  bool cancel;
  // A cancel leaves this at 1, a save replaces the old strokes with the new ones instead of adding
  // to them: two strokes saved over one give 2, not 3.
  std::size_t storedStrokes;  // after the sheet closed; a stored signature of one stroke was there first
  int saves;
};

TEST(SignaturePad, SaveClearAndCancelAgainstTheStoredSignature) {
  const SaveCase cases[] = {
      {"two strokes, clear, one stroke, save", {{{20, 20}, {80, 40}}, {{100, 20}, {160, 80}}}, true,
       {{{30, 90}, {200, 120}, {260, 60}}}, false, 1, 1},
      {"two strokes saved", {{{20, 20}, {80, 40}}, {{100, 20}, {160, 80}}}, false, {}, false, 2, 1},
      {"cancel keeps the stored one", {{{20, 20}, {80, 40}}, {{100, 20}, {160, 80}}}, false, {}, true, 1, 0},
  };
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    Pad pad;
    // A two-point line unlike any stroke drawn below, stored while the pad is already open, so a
    // later load can tell an untouched signature from a replaced one.
    const std::vector<gfx::Path> stored = {line({0, 0}, {40, 10})};
    editor::saveSignaturePaths(stored);
    for (const Stroke& stroke : c.before) draw(pad.view(), stroke);
    if (c.clear) {
      // Clearing also has to disable saving again, because the pad is back to having nothing to
      // store.
      QTest::mouseClick(pad.pad.clearButton(), Qt::LeftButton);
      EXPECT_TRUE(pad.view()->canvas()->strokes().empty());
      EXPECT_FALSE(pad.pad.saveButton()->isEnabled());
    }
    for (const Stroke& stroke : c.after) draw(pad.view(), stroke);
    QTest::mouseClick(c.cancel ? pad.pad.cancelButton() : pad.pad.saveButton(), Qt::LeftButton);
    EXPECT_FALSE(pad.pad.isVisible());
    EXPECT_EQ(pad.pad.result(), c.cancel ? QDialog::Rejected : QDialog::Accepted);
    EXPECT_EQ(pad.saved, c.saves);
    const std::vector<gfx::Path> loaded = editor::loadSignaturePaths();
    EXPECT_EQ(loaded.size(), c.storedStrokes);
    if (c.cancel) {
      // A cancel must keep the paths themselves, so they are compared whole and not just counted.
      EXPECT_EQ(loaded, stored);
    } else if (!c.after.empty()) {
      // In the clear case one stroke was stored before and one after, so the count proves nothing.
      // The point count does: the new stroke has three points, the old line two.
      EXPECT_EQ(editor::signaturePoints(loaded.front()).size(), c.after.front().size());
    }
  }
}

TEST(SignaturePad, AnEmptyPadSavesNothingNotEvenOnReturn) {
  Pad pad;
  EXPECT_FALSE(pad.pad.saveButton()->isEnabled());
  EXPECT_TRUE(pad.pad.saveButton()->isDefault());
  // Return in a dialog clicks its default button, and an auto-default button becomes the default
  // when it gets the focus. Trying each focus shows that Return doesn't reach "Cancel" in that
  // way, which would close the pad, and that the disabled save button ignores it.
  for (QWidget* focus : std::array<QWidget*, 3>{pad.view(), pad.pad.clearButton(), pad.pad.cancelButton()}) {
    focus->setFocus();
    QTest::keyClick(&pad.pad, Qt::Key_Return);
    QTest::keyClick(&pad.pad, Qt::Key_Enter);
  }
  EXPECT_TRUE(pad.pad.isVisible());
  EXPECT_EQ(pad.saved, 0);
  EXPECT_TRUE(editor::loadSignaturePaths().empty());

  // Drawn on, Return saves.
  draw(pad.view(), {{20, 20}, {60, 60}});
  // The same key with the same focus as before now saves, so the drawn stroke is what makes the
  // difference.
  pad.view()->setFocus();
  QTest::keyClick(&pad.pad, Qt::Key_Return);
  EXPECT_EQ(pad.saved, 1);
  EXPECT_EQ(editor::loadSignaturePaths().size(), 1u);
}

// Storing turns y into the pad's height minus y and keeps x. A point 10 below the top edge gets
// height - 10, one at 170 gets height - 170, so the upper stroke ends up with the larger y. The
// strokes keep the order they were drawn in, which is why index 0 is the top one.
TEST(SignaturePad, TheTopOfThePadIsStoredWithTheLargerY) {
  Pad pad;
  draw(pad.view(), {{50, 10}, {150, 10}});    // near the top
  draw(pad.view(), {{50, 170}, {150, 170}});  // near the bottom
  QTest::mouseClick(pad.pad.saveButton(), Qt::LeftButton);
  const std::vector<gfx::Path> loaded = editor::loadSignaturePaths();
  ASSERT_EQ(loaded.size(), 2u);
  const auto top = editor::signaturePoints(loaded[0]);
  const auto bottom = editor::signaturePoints(loaded[1]);
  ASSERT_EQ(top.size(), 2u);
  ASSERT_EQ(bottom.size(), 2u);
  EXPECT_EQ(top[0].y, app::SignaturePad::kPadHeight - 10);
  EXPECT_EQ(bottom[0].y, app::SignaturePad::kPadHeight - 170);
  EXPECT_EQ(top[1].x, 150);
}

// Which cells of a 4 x 4 grid over the image's ink hold ink (darker than the pad's border), row by row
// from the top.
std::array<std::array<bool, 4>, 4> inkCells(const QImage& image) {
  // One byte per pixel after this, so constScanLine(y)[x] is the brightness of pixel x itself.
  const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
  // Starts empty and grows by a one-pixel rectangle for each dark pixel, ending as the bounding
  // box of the ink. The cells are measured within that box, so the size and position of the
  // drawing don't matter and a pad picture can be compared with a page picture.
  QRect ink;
  const auto dark = [&](int x, int y) { return gray.constScanLine(y)[x] < 100; };
  for (int y = 0; y < gray.height(); ++y)
    for (int x = 0; x < gray.width(); ++x)
      if (dark(x, y)) ink |= QRect(x, y, 1, 1);
  std::array<std::array<bool, 4>, 4> cells{};
  // A blank picture has no box to divide, and all its cells stay false.
  if (ink.isEmpty()) return cells;
  for (int y = ink.top(); y <= ink.bottom(); ++y)
    for (int x = ink.left(); x <= ink.right(); ++x)
      if (dark(x, y))
        cells[std::min(3, (y - ink.top()) * 4 / ink.height())][std::min(3, (x - ink.left()) * 4 / ink.width())] = true;
  return cells;
}

// Runs the whole way from mouse to page: a click with no signature opens the pad, saving picks the
// tool again, and a second click places the ink. The pad and the page are then both drawn to
// pictures and compared by their ink cells.
TEST(SignaturePad, AnLDrawnOnThePadIsPlacedUpright) {
  apptest::Application application;
  testsupport::TempDir dir;
  app::DocumentWindow* window = apptest::openWindow(application, apptest::writeFile(dir, "Podpis – Żółć.pdf", apptest::pagesPdf(1)));
  ASSERT_NE(window, nullptr);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  apptest::activate(window);
  QTest::qWait(50);
  QAction* signatureTool = apptest::menuAction(window, "Signature");
  ASSERT_NE(signatureTool, nullptr);
  signatureTool->trigger();
  ASSERT_EQ(window->tool(), editor::EditorTool::signature);
  // The canvas takes the window's tool on its next update.
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->canvas()->tool() == editor::EditorTool::signature; }, 2000));

  // No signature stored: a click on the page asks for one and adds nothing.
  pdf::Page& page = *window->document()->pdf()->page(0);
  editortest::Mouse mouse(*window->canvas());
  mouse.click(mouse.at(page, {100, 300}));
  app::SignaturePad* pad = window->signaturePad();
  ASSERT_NE(pad, nullptr);
  EXPECT_TRUE(pad->isVisible());
  EXPECT_EQ(pad->windowModality(), Qt::WindowModal);
  EXPECT_TRUE(page.annotations().all().empty());
  // Leaves the signature tool on purpose, so that finding it chosen after the save shows that
  // saving chose it.
  window->setTool(editor::EditorTool::select);

  // Down along x 60 from y 20 to 150, then right to x 170: an "L" in the pad's y-down coordinates.
  draw(pad->drawView(), {{60, 20}, {60, 80}, {60, 150}, {110, 150}, {170, 150}});
  // Taken before the save, because the save closes the pad and the window then lets go of it.
  const QImage drawn = pad->drawView()->grab().toImage();
  QTest::mouseClick(pad->saveButton(), Qt::LeftButton);
  EXPECT_EQ(window->tool(), editor::EditorTool::signature) << "saving picks the signature tool";
  QTest::qWait(10);
  // The window has dropped its pad once events have run, so `pad` must not be used from here on.
  EXPECT_EQ(window->signaturePad(), nullptr);

  ASSERT_TRUE(QTest::qWaitFor([&] { return window->canvas()->tool() == editor::EditorTool::signature; }, 2000));
  mouse.wait(1000);
  mouse.click(mouse.at(page, {100, 300}));
  ASSERT_EQ(page.annotations().all().size(), 1u);
  EXPECT_EQ(page.annotations().all().front()->type(), "Ink");
  EXPECT_TRUE(window->isWindowModified());

  constexpr double kPixelsPerPoint = 3;
  const gfx::Rect box = page.bounds(pdf::Box::media);
  gfx::Pixmap pixmap(int(box.width * kPixelsPerPoint), int(box.height * kPixelsPerPoint));
  pixmap.fill(gfx::Rgba::white());
  {
    gfx::Context context = gfx::Context::forPixmap(pixmap, kPixelsPerPoint);
    pdf::PageDrawOptions options;
    options.displayBox = pdf::Box::media;
    // Without the page's own contents, dark pixels in the picture can come only from the placed
    // signature.
    options.drawContents = false;
    pdf::drawPage(context, page, options);
    // Drawing is finished and the context gone at the end of this block, before the pixmap is read
    // as an image.
    context.finish();
  }
  const QImage placed = pixmap.image();
  // Both pictures are written out before the comparison, so they can be looked at when it fails.
  const QString folder = QString(RAVAVIDIR_TEST_TMP) + "/signature-pad";
  QDir().mkpath(folder);
  drawn.save(folder + "/pad-L.png");
  placed.save(folder + "/placed-L.png");

  using Cells = std::array<std::array<bool, 4>, 4>;
  // The upright of the letter fills the left column and its foot the bottom row. Turned upside
  // down, the full row would be at the top; mirrored, the column would be at the right.
  const Cells letterL = {{{true, false, false, false},
                          {true, false, false, false},
                          {true, false, false, false},
                          {true, true, true, true}}};
  EXPECT_EQ(inkCells(drawn), letterL);
  EXPECT_EQ(inkCells(placed), letterL) << "the placed signature is upside down or turned";
}

}  // namespace
