// How a text box's editor looks against its page: turned the way a rotated page shows, its glyphs where the
// page draws the box's own, its first line placed by the PDF face's metrics. Pictures of the editors are
// saved to test-tmp/inline-*.png for a look.

#include <QFontMetricsF>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include "InlineEditingFixture.h"
#include "forms/DrawingFonts.h"
#include "platform/ui/FontPanel.h"

namespace editor::testing {
namespace {

class InlineEditorLookTest : public InlineEditingTest {
 protected:
  void SetUp() override {
    InlineEditingTest::SetUp();
    view->acrobatMatchedRendering = false;  // the page as MuPDF draws it, not the test cache's solid rasters
  }
  std::shared_ptr<pdf::Annotation> boxOn(pdf::Page& on, const gfx::Rect& bounds = kBox) {
    for (const auto& annotation : on.annotations().all())
      if (std::abs(annotation->bounds().x - bounds.x) < 0.5 && annotation->type() == "FreeText") return annotation;
    return nullptr;
  }
  // The page at that zoom, scrolled sideways until the box is in sight.
  void show(int pageIndex, double zoom) {
    view->setScaleFactor(zoom);
    view->goToPage(pageIndex);
    QCoreApplication::processEvents();
    const QRectF shown = view->pageToView(kBox, *document->page(pageIndex));
    const double beyond = shown.right() + 20 - view->viewport()->width();
    if (beyond > 0) view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->value() + int(beyond));
    QCoreApplication::processEvents();
  }
  // Selected by a click, opened by Return; the caret hidden, so that only glyphs are ink.
  void openBox(pdf::Page& on, const gfx::Rect& bounds = kBox) {
    mouse->click(mouse->at(on, centreOf(bounds)));
    view->setFocus();
    key(view, Qt::Key_Return);
    if (boxEditor()) boxEditor()->setCursorWidth(0);
    QCoreApplication::processEvents();
  }
  QImage shot() {
    QCoreApplication::processEvents();
    EXPECT_TRUE(waitUntil([this] { return !view->isDrawing(); }));
    QCoreApplication::processEvents();
    return view->viewport()->grab().toImage();
  }
  void save(const QImage& image, const char* name) {
    image.save(QString(RAVAVIDIR_TEST_TMP) + "/inline-" + name + ".png");
  }
  // The bounds of the blue (the boxes' text colour) pixels inside `area`, less its border's `inset`.
  static std::optional<QRect> blueInk(const QImage& image, const QRectF& area, int inset) {
    const QRect near = area.toAlignedRect().adjusted(inset, inset, -inset, -inset).intersected(image.rect());
    QRect ink;
    for (int y = near.top(); y <= near.bottom(); ++y)
      for (int x = near.left(); x <= near.right(); ++x) {
        const QColor c = image.pixelColor(x, y);
        if (c.blue() > 140 && c.red() < 140 && c.green() < 140 && c.blue() - c.red() > 60) ink |= QRect(x, y, 1, 1);
      }
    return ink.isEmpty() ? std::nullopt : std::optional<QRect>(ink);
  }
};

// The editor's glyphs where the page drew the box's: same start, same baseline, same size, at each turn of
// the page. A turn the wrong way round puts the text at the other end of the box.
TEST_F(InlineEditorLookTest, ABoxEditorLiesOnThePagesGlyphsAtEachRotationAndZoom) {
  struct Case {
    const char* name;
    int pageIndex;
    int rotation;
    double zoom;
  };
  const Case cases[] = {{"box-rotate0", 0, 0, 1},     {"box-rotate90", 2, 90, 1},   {"box-rotate180", 3, 180, 1},
                        {"box-rotate270", 4, 270, 1}, {"box-rotate90-zoom2", 2, 90, 2}};
  for (const Case& c : cases) {
    const std::shared_ptr<pdf::Page> on = document->page(c.pageIndex);
    ASSERT_EQ(on->rotation(), c.rotation);
    show(c.pageIndex, c.zoom);
    // The box's appearance as the program writes it, which the editor is to match.
    boxOn(*on)->setContents("Old text");
    view->invalidatePage(*on);
    const QRectF shown = view->pageToView(kBox, *on);
    const QImage before = shot();
    openBox(*on);
    ASSERT_TRUE(boxEditor()) << c.name;
    const QImage during = shot();
    save(before, (std::string(c.name) + "-page").c_str());
    save(during, c.name);
    // The page draws the box's border too; the glyphs stand 3 points inside it.
    const int border = int(std::ceil(2 * c.zoom));
    const std::optional<QRect> painted = blueInk(before, shown, border);
    const std::optional<QRect> edited = blueInk(during, shown, border);
    ASSERT_TRUE(painted && edited) << c.name;
    const double slack = c.zoom;  // a pixel of rounding per zoom step
    EXPECT_NEAR(edited->left(), painted->left(), slack) << c.name;
    EXPECT_NEAR(edited->right(), painted->right(), slack) << c.name;
    EXPECT_NEAR(edited->top(), painted->top(), slack) << c.name;
    EXPECT_NEAR(edited->bottom(), painted->bottom(), slack) << c.name;
    // Before the turn the editor has the box's unturned size.
    const bool swapped = c.rotation % 180 != 0;
    EXPECT_NEAR(boxEditor()->width(), swapped ? shown.height() : shown.width(), 1) << c.name;
    EXPECT_NEAR(boxEditor()->height(), swapped ? shown.width() : shown.height(), 1) << c.name;
    key(boxEditor(), Qt::Key_Escape);
    EXPECT_EQ(view->inlineEditor(), nullptr) << c.name;
  }
}

// The turned editor is the same editor inside a graphics view: keys typed at the focused widget reach it, and
// Return, Tab, Escape, the page keys and the focus rule do what they do upright.
TEST_F(InlineEditorLookTest, KeysAndFocusOnATurnedEditorWorkAsUpright) {
  const std::shared_ptr<pdf::Page> on = document->page(2);
  const std::shared_ptr<pdf::Annotation> box = boxOn(*on);
  struct Case {
    Qt::Key key;
    bool committed;
    int pageAfter;
  };
  const Case cases[] = {{Qt::Key_Return, true, 2}, {Qt::Key_Tab, true, 2}, {Qt::Key_Enter, true, 2},
                        {Qt::Key_Escape, false, 2}, {Qt::Key_PageDown, true, 3}};
  for (const Case& c : cases) {
    box->setContents("Old text");
    show(2, 1);
    openBox(*on);
    ASSERT_TRUE(boxEditor()) << c.key;
    EXPECT_NE(boxEditor()->parentWidget(), view->viewport()) << "held by the turning view";
    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(focused) << c.key;
    boxEditor()->moveCursor(QTextCursor::End);
    type(focused, QStringLiteral(" żółw"));
    key(focused, c.key);
    EXPECT_EQ(view->inlineEditor(), nullptr) << c.key;
    EXPECT_EQ(box->contents(), c.committed ? "Old text żółw" : "Old text") << c.key;
    EXPECT_EQ(view->currentPageIndex(), c.pageAfter) << c.key;
    EXPECT_EQ(view->selectedFreeText.lock() == box, !c.committed) << "Escape keeps the box selected";
  }

  box->setContents("Old text");
  show(2, 1);
  openBox(*on);
  ASSERT_TRUE(boxEditor());
  type(QApplication::focusWidget(), QStringLiteral("Ξ"));
  QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);  // another window
  QApplication::sendEvent(QApplication::focusWidget(), &away);
  ASSERT_TRUE(boxEditor()) << "another window took the focus";
  QFocusEvent back(QEvent::FocusIn, Qt::ActiveWindowFocusReason);  // and gave it back
  QApplication::sendEvent(QApplication::focusWidget(), &back);
  other->setFocus(Qt::MouseFocusReason);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(view->inlineEditor(), nullptr);
  EXPECT_NE(box->contents(), "Old text") << "another widget took the focus: committed";
}

// A double click on a turned box opens it with the word under the pointer selected: the click is mapped into
// the turned editor.
TEST_F(InlineEditorLookTest, ADoubleClickOnATurnedBoxSelectsTheWordUnderIt) {
  for (const int pageIndex : {0, 2, 3, 4}) {
    const std::shared_ptr<pdf::Page> on = document->page(pageIndex);
    boxOn(*on)->setContents("Old text");
    show(pageIndex, 1);
    // Inside "text", the second word of the first line, in page space.
    const QPointF at = mouse->at(*on, {kBox.minX() + 38, kBox.maxY() - 8});
    mouse->click(at);
    mouse->doubleClick(at);
    mouse->release(at);
    ASSERT_TRUE(boxEditor()) << pageIndex;
    EXPECT_EQ(boxEditor()->textCursor().selectedText(), "text") << "rotation " << on->rotation();
    key(boxEditor(), Qt::Key_Escape);
  }
}

// A box with nothing painted has its first line centred by the PDF face's ascender and descender, not by
// those of the Qt font standing in for it; the face's size follows the zoom.
TEST_F(InlineEditorLookTest, ACentredFirstLineSitsByThePdfFacesMetrics) {
  const std::shared_ptr<pdf::Page> on = document->page(1);
  const std::vector<text::Font> faces = forms::DocumentFont::candidateFonts("Helvetica", 20);
  ASSERT_FALSE(faces.empty());
  for (const double zoom : {1.0, 2.0}) {
    show(1, zoom);
    openBox(*on, kCentredBox);
    ASSERT_TRUE(boxEditor()) << zoom;
    QTextEdit& editor = *boxEditor();
    EXPECT_NEAR(editor.font().pointSizeF() * editor.logicalDpiY() / 72, 20 * zoom, 0.05) << zoom;

    const double height = editor.height();
    const double ascender = faces.front().ascender() * zoom;
    const double descender = faces.front().descender() * zoom;
    const double expected = height - ((height - (ascender - descender)) / 2 - descender);  // from the top
    const QTextLayout* layout = editor.document()->firstBlock().layout();
    ASSERT_TRUE(layout && layout->lineCount() > 0);
    const QTextLine line = layout->lineAt(0);
    const double drawn = editor.viewport()->y() + layout->position().y() + line.y() + line.ascent();
    const QFontMetricsF qt(editor.font());
    SCOPED_TRACE(::testing::Message() << "zoom " << zoom << ": face " << ascender << "/" << descender << ", Qt "
                                      << qt.ascent() << "/" << -qt.descent());
    EXPECT_NEAR(drawn, expected, 0.75);
    // The glyphs the editor draws stand on that baseline.
    const QImage shown = shot();
    save(shown, zoom == 1 ? "box-centred-zoom1" : "box-centred-zoom2");
    const QRectF frame = view->pageToView(kCentredBox, *on);
    QRect ink;
    for (int y = int(frame.top()); y < int(frame.bottom()); ++y)
      for (int x = int(frame.left()); x < int(frame.right()); ++x)
        if (qGray(shown.pixel(x, y)) < 100) ink |= QRect(x, y, 1, 1);
    ASSERT_FALSE(ink.isEmpty()) << zoom;
    EXPECT_NEAR(ink.bottom() + 1, frame.top() + expected, 1.5 * zoom) << "\"Centred\" has no descender";
    key(boxEditor(), Qt::Key_Escape);
  }
}

// The font panel beside an edited box, saved for a look (test-tmp/inline-font-panel.png): it shows the box's
// face at the box's size in points whatever the zoom, and showing it leaves the edit open.
TEST_F(InlineEditorLookTest, TheFontPanelShowsTheEditedBoxsFontBesideIt) {
  ui::FontPanel& panel = ui::FontPanel::shared();
  boxOn(*page)->setContents("Zażółć gęślą jaźń");
  show(0, 2);
  openBox(*page);
  ASSERT_TRUE(boxEditor());
  panel.show();
  QCoreApplication::processEvents();
  ASSERT_TRUE(boxEditor()) << "showing the panel keeps the edit";
  EXPECT_EQ(panel.target(), view);
  EXPECT_NEAR(panel.dialog()->currentFont().pointSizeF(), 12, 0.01) << "the box's /DA size, not the zoomed one";

  const QImage left = window.grab().toImage();
  const QImage right = panel.dialog()->grab().toImage();
  QImage both(left.width() + right.width() + 8, std::max(left.height(), right.height()), QImage::Format_RGB32);
  both.fill(Qt::darkGray);
  {
    QPainter painter(&both);
    painter.drawImage(0, 0, left);
    painter.drawImage(left.width() + 8, 0, right);
  }
  save(both, "font-panel");
  panel.dialog()->hide();
  key(boxEditor(), Qt::Key_Escape);
  EXPECT_EQ(panel.target(), nullptr);
}

}  // namespace
}  // namespace editor::testing
