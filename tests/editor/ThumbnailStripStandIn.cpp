/*
 * Builds what the strip tests share: a small two-page document with a text box, and a shown,
 * active window whose thumbnail steps and beeps are recorded. SetUp must run first, as it routes
 * beeps to the counter.
 */
#include "ThumbnailStripStandIn.h"

#include <QTest>

#include "platform/ui/SystemBeep.h"
#include "support/PdfFromObjects.h"

namespace editor::testing {

std::shared_ptr<pdf::Document> textBoxDocument() {
  // Objects are numbered by their place in the list, from 1: the pages are 3 and 4, the text box
  // 5.
  const std::string bytes = testsupport::pdfFromObjects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Count 2 /Kids [3 0 R 4 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [5 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] >>",
      "<< /Type /Annot /Subtype /FreeText /F 4 /Rect [20 330 220 370] /Contents (Old) /DA (/Helv 12 Tf 0 g) >>",
  });
  return pdf::Document::open(core::ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

void StripWindowTest::SetUp() {
  ui::SystemBeep::setHandler([this] { ++beeps; });
  EditorPDFView::thumbnailStripFocused = false;  // one flag for the process: no test inherits another's
}

// The handler captures this fixture, so it must be gone before the fixture is.
void StripWindowTest::TearDown() { ui::SystemBeep::setHandler({}); }

std::unique_ptr<StripWindow> StripWindowTest::stripWindow(std::shared_ptr<pdf::Document> document) {
  auto made = std::make_unique<StripWindow>(std::make_unique<EditorPDFView>(*cache), document);
  made->window.show();
  made->window.activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&made->window));
  // Replaces the callback set by the StripWindow constructor, so it has to move the strip's row as
  // well as record the index.
  made->view->onThumbnailNavigate = [this, strip = made->strip](int index) {
    navigated.push_back(index);
    strip->setCurrentRow(index);
  };
  return made;
}

}  // namespace editor::testing
