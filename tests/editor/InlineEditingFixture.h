#pragma once
// The inline-editing tests' window: an editor view beside another widget, on a generated form document,
// with a value overlay over one field, the beeps counted and an undo manager.

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "EditorFixture.h"
#include "ToolTestView.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/OverlayAnnotation.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/Widget.h"
#include "platform/ui/SystemBeep.h"
#include "platform/ui/UndoManager.h"
#include "support/PdfFromObjects.h"

namespace editor::testing {

constexpr gfx::Rect kBox{20, 330, 200, 40};
constexpr gfx::Rect kSmallField{50, 280, 30, 10};
constexpr gfx::Rect kWideField{50, 230, 200, 30};
constexpr gfx::Rect kCheckBox{50, 100, 12, 12};
constexpr gfx::Rect kChoice{100, 100, 60, 15};
constexpr gfx::Rect kSignature{180, 100, 80, 30};

inline std::string rectOf(const gfx::Rect& r) {
  return "[" + std::to_string(r.minX()) + " " + std::to_string(r.minY()) + " " + std::to_string(r.maxX()) + " " +
         std::to_string(r.maxY()) + "]";
}

// A box with an empty appearance on the second page: nothing painted, so its editor centres the line.
constexpr gfx::Rect kCentredBox{30, 200, 220, 60};
// Value overlays that an earlier save left in the file, by name.
inline constexpr const char* kFileOverlayOverTown = "fendry.visible.Town@50x230";
inline constexpr const char* kFileOverlayOverCheckBox = "ravavidir.visible.Agree@50x100";

// 300 x 400 pages. The first holds a text box, two text fields, a check box, a choice and a signature field,
// value overlays from the file over the wide field and the check box, and a square note over the wide field;
// the second the centred box; the third to fifth, turned by 90, 180 and 270, a text box each.
inline std::shared_ptr<pdf::Document> formDocument() {
  const std::string widget = "/Type /Annot /Subtype /Widget /F 4 /P 3 0 R /DA (/Helv 12 Tf 0 g) /Rect ";
  const std::string box = "/Type /Annot /Subtype /FreeText /F 4 /Contents (Old text) /DA (/Helv 12 Tf 0 0 1 rg) ";
  const std::string fileOverlay = "/Type /Annot /Subtype /FreeText /F 4 /P 3 0 R /DA (/Helv 9 Tf 0 g) /NM ";
  const auto turnedPage = [](int rotate, int annotation) {
    return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Rotate " + std::to_string(rotate) + " /Annots [" +
           std::to_string(annotation) + " 0 R] >>";
  };
  const std::string bytes = testsupport::pdfFromObjects({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [6 0 R 7 0 R 8 0 R 9 0 R 10 0 R] "
      "/DR << /Font << /Helv 11 0 R >> >> >> >>",
      "<< /Type /Pages /Count 5 /Kids [3 0 R 4 0 R 15 0 R 16 0 R 17 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] "
      "/Annots [5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R 12 0 R 13 0 R 14 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [21 0 R] >>",
      "<< " + box + "/P 3 0 R /Rect " + rectOf(kBox) + " >>",
      "<< " + widget + rectOf(kSmallField) + " /FT /Tx /T (Name) /V (Ada) >>",
      "<< " + widget + rectOf(kWideField) + " /FT /Tx /T (Town) >>",
      "<< " + widget + rectOf(kCheckBox) + " /FT /Btn /T (Agree) /V /Off /AS /Off >>",
      "<< " + widget + rectOf(kChoice) + " /FT /Ch /Ff 131072 /T (Pick) /Opt [(One) (Two)] /V (One) >>",
      "<< " + widget + rectOf(kSignature) + " /FT /Sig /T (Signed) >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< " + fileOverlay + "(" + kFileOverlayOverTown + ") /Contents (Kraków) /Rect " + rectOf(kWideField) + " >>",
      "<< /Type /Annot /Subtype /Square /F 4 /P 3 0 R /NM (Town note) /C [1 0 0] /Rect [40 225 90 265] >>",
      "<< " + fileOverlay + "(" + kFileOverlayOverCheckBox + ") /Contents (X) /Rect " + rectOf(kCheckBox) + " >>",
      turnedPage(90, 18),
      turnedPage(180, 19),
      turnedPage(270, 20),
      "<< " + box + "/P 15 0 R /Rect " + rectOf(kBox) + " >>",
      "<< " + box + "/P 16 0 R /Rect " + rectOf(kBox) + " >>",
      "<< " + box + "/P 17 0 R /Rect " + rectOf(kBox) + " >>",
      "<< /Type /Annot /Subtype /FreeText /F 4 /P 4 0 R /Contents (Centred) /DA (/Helv 20 Tf 0 g) /Rect " +
          rectOf(kCentredBox) + " /AP << /N 22 0 R >> >>",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 220 60] /Length 0 >>\nstream\n\nendstream",
  });
  return pdf::Document::open(core::ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

inline gfx::Point centreOf(const gfx::Rect& r) { return {r.midX(), r.midY()}; }

class InlineEditingTest : public EditorTest {
 protected:
  void SetUp() override {
    ui::SystemBeep::setHandler([this] { ++beeps; });
    document = formDocument();
    ASSERT_TRUE(document);
    page = document->page(0);
    overlay = std::make_shared<pdf::OverlayAnnotation>("ravavidir.visible.Name@50x280", kSmallField,
                                                        [](fz_device*, const gfx::Affine&) {});
    page->annotations().addOverlay(overlay);
    window.resize(700, 800);
    view = new EditorPDFView(*cache, &window);
    view->setGeometry(0, 0, 600, 800);
    other = new QLineEdit(&window);
    other->setGeometry(610, 0, 80, 24);
    view->fitToWindow = false;
    view->setDocument(document);
    mouse.emplace(*view);
    view->setUndoManager(&undo);
    view->onWidgetEditEnded = [this] { ++editsEnded; };
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    view->setScaleFactor(1);
    view->publishDrawState();
    QApplication::setActiveWindow(&window);
  }
  void TearDown() override { ui::SystemBeep::setHandler({}); }

  std::shared_ptr<pdf::Annotation> annotationAt(const gfx::Rect& bounds) {
    for (const auto& annotation : page->annotations().all())
      if (std::abs(annotation->bounds().x - bounds.x) < 0.5 && std::abs(annotation->bounds().y - bounds.y) < 0.5)
        return annotation;
    return nullptr;
  }
  std::string fieldValue(const gfx::Rect& bounds) {
    auto* widget = dynamic_cast<pdf::Widget*>(annotationAt(bounds).get());
    return widget ? widget->stringValue().value_or("") : "<none>";
  }
  std::string boxText() { return annotationAt(kBox)->contents().value_or(""); }
  bool overlayShown() const {
    const auto& overlays = page->annotations().overlays();
    return std::find(overlays.begin(), overlays.end(), overlay) != overlays.end();
  }
  // Whether the first page lists a file annotation of that name.
  bool fileAnnotationNamed(const std::string& name) {
    for (const auto& annotation : page->annotations().all())
      if (annotation->name() == name) return true;
    return false;
  }
  void click(const gfx::Rect& on) { mouse->click(mouse->at(*page, centreOf(on))); }
  void doubleClick(const gfx::Rect& on) {
    const QPointF at = mouse->at(*page, centreOf(on));
    mouse->click(at);
    mouse->doubleClick(at);
    mouse->release(at);
  }
  QLineEdit* fieldEditor() const { return qobject_cast<QLineEdit*>(view->inlineEditor()); }
  QTextEdit* boxEditor() const { return qobject_cast<QTextEdit*>(view->inlineEditor()); }
  // Typed letter by letter as a keyboard layout sends them (QTest's key clicks know ASCII only).
  static void type(QWidget* to, const QString& text) {
    for (const QChar letter : text) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(letter));
      QApplication::sendEvent(to, &press);
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(letter));
      QApplication::sendEvent(to, &release);
    }
  }
  static void key(QWidget* to, Qt::Key key) {
    QTest::keyClick(to, key);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  QWidget window;
  EditorPDFView* view = nullptr;
  QLineEdit* other = nullptr;
  ui::UndoManager undo;
  std::shared_ptr<pdf::Document> document;
  std::shared_ptr<pdf::Page> page;
  std::shared_ptr<pdf::OverlayAnnotation> overlay;
  std::optional<editortest::Mouse> mouse;
  int beeps = 0;
  int editsEnded = 0;
};

}  // namespace editor::testing
