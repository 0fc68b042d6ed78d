/*
 * Writes a three-page PDF as text, opens it and shows it in an EditorPDFView inside a real window.
 * WindowMouse turns viewport points into window points and sends the events to the window's native
 * handle, so Qt picks the widget that receives them. SetUp therefore shows the window before a
 * test uses the mouse, and selectBox scrolls to a page before it clicks there. The edit and
 * visual-change callbacks count into fixture fields that tests read and reset.
 */
#include "FreeTextDragFixture.h"

#include <QGuiApplication>

#include <string>

#include "platform/core/Bytes.h"
#include "support/PdfFromObjects.h"

namespace editor::testing {
namespace {

// PDF rectangles hold two corners, not an origin and a size: kBox goes out as 150 250 250 290.
std::string rectText(const gfx::Rect& r) {
  return "[" + std::to_string(r.minX()) + " " + std::to_string(r.minY()) + " " + std::to_string(r.maxX()) + " " +
         std::to_string(r.maxY()) + "]";
}

// /Length counts the bytes of the text alone, without the newline put before endstream.
std::string stream(const std::string& text) {
  return "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream";
}

// The contents go into a PDF literal string unescaped, so they must not hold backslashes or
// unbalanced parentheses. No /AP is written: the box has no appearance of its own.
std::string freeText(int pageObject, const gfx::Rect& rect, const std::string& contents) {
  return "<< /Type /Annot /Subtype /FreeText /F 4 /P " + std::to_string(pageObject) + " 0 R /Rect " + rectText(rect) +
         " /Contents (" + contents + ") /DA (/Helv 12 Tf 0 0 1 rg) >>";
}

}  // namespace

std::shared_ptr<pdf::Document> dragDocument() {
  const std::string page = "/Type /Page /Parent 2 0 R /MediaBox [0 0 400 500] /Resources << /Font << /F1 10 0 R >> >> ";
  // The references go by position in this list, counted from 1: the boxes are 6 to 9, the font 10,
  // the streams 11 and 12. An object inserted in the middle shifts those after it.
  const std::string bytes = testsupport::pdfFromObjects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Count 3 /Kids [3 0 R 4 0 R 5 0 R] >>",
      "<< " + page + "/Contents 11 0 R /Annots [6 0 R] >>",
      "<< " + page + "/Contents 11 0 R /Rotate 90 /Annots [7 0 R] >>",
      "<< " + page + "/Contents 12 0 R /Annots [8 0 R 9 0 R] >>",
      freeText(3, kBox, "Moved box"),
      freeText(4, kBox, "Turned box"),
      freeText(5, kBox, "Lined box"),
      freeText(5, kOther, "Other"),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      stream("BT /F1 12 Tf 40 450 Td (Lines far above the box) Tj 0 -30 Td (and another one) Tj ET"),
      stream("BT /F1 12 Tf 30 262 Td (Margin text runs under the box and on past it) Tj ET"),
  });
  return pdf::Document::open(core::ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

QPoint WindowMouse::inWindow(QPointF viewportPoint) const {
  return view_.viewport()->mapTo(&window_, viewportPoint.toPoint());
}

void WindowMouse::press(QPointF at, Qt::KeyboardModifiers modifiers) {
  QTest::mouseEvent(QTest::MousePress, handle(), Qt::LeftButton, modifiers, inWindow(at));
}

void WindowMouse::move(QPointF to, Qt::KeyboardModifiers modifiers) {
  QTest::mouseEvent(QTest::MouseMove, handle(), Qt::NoButton, modifiers, inWindow(to));
}

void WindowMouse::release(QPointF at, Qt::KeyboardModifiers modifiers) {
  QTest::mouseEvent(QTest::MouseRelease, handle(), Qt::LeftButton, modifiers, inWindow(at));
}

void WindowMouse::click(QPointF at) {
  press(at);
  release(at);
}

void WindowMouse::doubleClick(QPointF at) { QTest::mouseDClick(handle(), Qt::LeftButton, {}, inWindow(at)); }

void WindowMouse::drag(QPointF from, QPointF to, int steps, Qt::KeyboardModifiers modifiers) {
  press(from, modifiers);
  // The cast keeps the division from truncating to 0. The last step lands on `to`, so the release
  // adds no travel.
  for (int i = 1; i <= steps; ++i) move(from + (to - from) * (double(i) / steps), modifiers);
  release(to, modifiers);
}

void FreeTextDragTest::SetUp() {
  document = dragDocument();
  ASSERT_TRUE(document);
  window.resize(620, 820);
  view = new EditorPDFView(*cache, &window);
  view->setGeometry(0, 0, 600, 800);
  view->fitToWindow = false;
  view->setDocument(document);
  view->setUndoManager(&undo);
  view->onEdit = [this](std::shared_ptr<pdf::Page>) { ++edits; };
  view->onPageVisualChange = [this](std::shared_ptr<pdf::Page>) { ++visualChanges; };
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QApplication::setActiveWindow(&window);
  view->setScaleFactor(1);
  mouse = std::make_unique<WindowMouse>(*view, window);
}

// Override cursors form a stack shared by the whole application, hence the loop.
void FreeTextDragTest::TearDown() {
  // Nothing a test left pressed or pushed carries over.
  while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
}

void FreeTextDragTest::selectBox(int pageIndex) {
  view->clearFreeTextSelection();  // a chrome left from before may be over a box the test has moved
  view->goToPage(pageIndex);
  QCoreApplication::processEvents();
  // The present bounds, not kBox, since a test may have moved the box.
  const gfx::Rect bounds = boxOn(pageIndex)->bounds();
  mouse->click(at(pageIndex, bounds.midX(), bounds.midY()));
  QCoreApplication::processEvents();  // the queued raise
}

}  // namespace editor::testing
