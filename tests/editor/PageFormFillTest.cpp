// A field filled in the editor's page, with any tool, goes to the document's form state as one "Fill Form"
// step, and only when the view is told where to send it; without, the widget itself takes it.

#include <QCoreApplication>
#include <QTest>

#include "EditorFixture.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/Widget.h"
#include "platform/ui/UndoManager.h"
#include "support/PdfFromObjects.h"

namespace editor::testing {
namespace {

// Builds a one-page PDF with a single check box, "Agree", that starts at /Off. Objects are
// numbered by their place in the list: the widget is 4 and its appearance stream 5. Both states
// share that stream, so a tick shows in the field's state and not in pixels.
std::shared_ptr<pdf::Document> checkBoxDocument() {
  const std::string on = "0 g 2 2 10 10 re f";
  const std::string bytes = testsupport::pdfFromObjects({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>",
      "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [4 0 R] >>",
      "<< /Type /Annot /Subtype /Widget /FT /Btn /T (Agree) /V /Off /AS /Off /F 4 /Rect [50 200 70 220] /P 3 0 R"
      " /AP << /N << /Yes 5 0 R /Off 5 0 R >> >> >>",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Length " + std::to_string(on.size()) + " >>\nstream\n" +
          on + "\nendstream",
  });
  return pdf::Document::open(core::ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// Each tool gets a fresh document, view and undo manager, so no fill or undo step carries over
// from the tool before.
TEST_F(EditorTest, AFieldFilledInThePageGoesToTheFormStateAsOneFillFormStep) {
  for (const EditorTool tool : {EditorTool::select, EditorTool::draw, EditorTool::eraser}) {
    SCOPED_TRACE(static_cast<int>(tool));
    auto document = checkBoxDocument();
    auto view = makeView(document);
    ui::UndoManager undo;
    view->setUndoManager(&undo);
    view->setTool(tool);
    std::vector<std::pair<QString, QString>> fills;
    view->onFieldFill = [&](const QString& name, const QString& value) { fills.emplace_back(name, value); };
    const auto page = view->page(0);
    // The point (60, 210) is the centre of the widget's /Rect, which runs from (50, 200) to (70,
    // 220).
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->pageToView(gfx::Point{60, 210}, *page).toPoint());
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0], std::pair(QStringLiteral("Agree"), QStringLiteral("1")));
    // The undo step is examined only once pending events have been handled.
    QCoreApplication::processEvents();
    EXPECT_TRUE(undo.canUndo());
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Fill Form"));
    // The widget is still the page's one annotation: the draw tool added none and the eraser
    // removed none.
    EXPECT_EQ(page->annotations().all().size(), 1u) << "no tool made anything of the click";
  }
}

// With onFieldFill left unset, the same click has to turn the widget's own state from off to on.
TEST_F(EditorTest, WithoutAFormStateTheWidgetTakesTheClick) {
  auto document = checkBoxDocument();
  auto view = makeView(document);
  const auto page = view->page(0);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->pageToView(gfx::Point{60, 210}, *page).toPoint());
  EXPECT_TRUE(std::dynamic_pointer_cast<pdf::Widget>(page->annotations().all().front())->buttonState());
}

}  // namespace
}  // namespace editor::testing
