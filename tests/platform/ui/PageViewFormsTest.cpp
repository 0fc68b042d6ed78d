// Filling the form in the page: check boxes, radio buttons, list boxes and combo boxes answer a click on
// upright and turned pages at any zoom, Space toggles the check box clicked last, and read-only fields,
// locked files and files without the fill-forms permission keep their values.

#include <QComboBox>
#include <QLineEdit>

#include <string>
#include <vector>

#include "support/PdfFromObjects.h"
#include "support/QtTestChecks.h"
#include "support/TestSupport.h"
#include "ViewFixtures.h"
#include "platform/core/Bytes.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/Widget.h"

namespace {

std::string streamObject(const std::string& dictionary, const std::string& data) {
  return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// One page of fields: a check box, a radio group of three, a combo box of /Opt pairs, one that can be typed
// in, a list box and a read-only check box.
std::string formPdf(int rotate) {
  const std::string on = " /AP << /N << /%s 12 0 R /Off 13 0 R >> >> /P 3 0 R";
  const auto widget = [&](const std::string& body, const std::string& state) {
    std::string appearance = on;
    appearance.replace(appearance.find("%s"), 2, state);
    return "<< /Type /Annot /Subtype /Widget " + body + appearance + " >>";
  };
  return testsupport::pdfFromObjects({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 9 0 R 10 0 R 11 0 R 14 0 R] "
      "/DA (/Helv 10 Tf 0 g) /DR << /Font << /Helv 15 0 R >> >> >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Rotate " + std::to_string(rotate) +
          " /Annots [4 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R 11 0 R 14 0 R] >>",
      widget("/FT /Btn /T (Agree) /Rect [100 700 120 720] /V /Off /AS /Off", "Yes"),
      "<< /FT /Btn /Ff 49152 /T (Colour) /V /Green /Kids [6 0 R 7 0 R 8 0 R] >>",
      widget("/Parent 5 0 R /Rect [100 650 115 665] /AS /Off", "Red"),
      widget("/Parent 5 0 R /Rect [130 650 145 665] /AS /Green", "Green"),
      widget("/Parent 5 0 R /Rect [160 650 175 665] /AS /Off", "Blue"),
      "<< /Type /Annot /Subtype /Widget /FT /Ch /Ff 131072 /T (City) /Rect [100 600 250 620] /P 3 0 R "
      "/Opt [[(b) (Berlin)] [(p) (Paris)] [(r) (Rome)]] /V (p) /DA (/Helv 10 Tf 0 g) >>",
      "<< /Type /Annot /Subtype /Widget /FT /Ch /Ff 393216 /T (Town) /Rect [300 600 450 620] /P 3 0 R "
      "/Opt [(Oslo) (Lima)] /V (Oslo) /DA (/Helv 10 Tf 0 g) >>",
      "<< /Type /Annot /Subtype /Widget /FT /Ch /T (Fruit) /Rect [100 450 250 550] /P 3 0 R "
      "/Opt [(Apple) (Banana) (Cherry)] /V (Banana) /DA (/Helv 10 Tf 0 g) /MK << /BG [1 1 0.8] /BC [0 0 1] >> >>",
      streamObject("/Type /XObject /Subtype /Form /BBox [0 0 20 20]", "0 g 3 3 10 10 re f"),
      streamObject("/Type /XObject /Subtype /Form /BBox [0 0 20 20]", ""),
      widget("/FT /Btn /Ff 1 /T (Locked) /Rect [300 700 320 720] /V /Off /AS /Off", "Yes"),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
  });
}

std::shared_ptr<pdf::Widget> widgetNamed(pdf::Page& page, const std::string& name, int nth = 0) {
  for (const auto& annotation : page.annotations().all()) {
    auto widget = std::dynamic_pointer_cast<pdf::Widget>(annotation);
    if (widget && widget->fieldName() == name && nth-- == 0) return widget;
  }
  return nullptr;
}

class FormView : public ::testing::TestWithParam<std::tuple<int, double>> {
 protected:
  void SetUp() override {
    const auto [rotate, scale] = GetParam();
    const std::string bytes = formPdf(rotate);
    document = pdf::Document::open(core::ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(document);
    view.setDisplayMode(ui::DisplayMode::continuous);
    uitest::showAt(view, 900, 900);
    view.setDocument(document);
    view.setScaleFactor(scale);
    page = view.page(0);
    ASSERT_TRUE(page);
  }
  void TearDown() override { view.stopDrawing(); }

  // Clicks the page point, scrolled into view first.
  void clickAt(gfx::Point point) {
    QPointF at = view.pageToView(point, *page);
    if (!view.viewport()->rect().contains(at.toPoint())) {
      view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() + int(at.y()) - 300);
      view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->value() + int(at.x()) - 300);
      at = view.pageToView(point, *page);
    }
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at.toPoint());
  }

  std::shared_ptr<pdf::Document> document;
  ui::PageView view;
  std::shared_ptr<pdf::Page> page;
};

TEST_P(FormView, ClicksFillButtonsAndChoices) {
  clickAt({110, 710});
  EXPECT_TRUE(widgetNamed(*page, "Agree")->buttonState());
  // Space toggles the check box clicked last.
  QTest::keyClick(&view, Qt::Key_Space);
  EXPECT_FALSE(widgetNamed(*page, "Agree")->buttonState());
  QTest::keyClick(&view, Qt::Key_Space);
  EXPECT_TRUE(widgetNamed(*page, "Agree")->buttonState());

  // Blue goes on, Green off; Red stays off.
  clickAt({167, 657});
  EXPECT_TRUE(widgetNamed(*page, "Colour", 2)->buttonState());
  EXPECT_FALSE(widgetNamed(*page, "Colour", 1)->buttonState());
  EXPECT_FALSE(widgetNamed(*page, "Colour", 0)->buttonState());
  EXPECT_EQ(widgetNamed(*page, "Colour")->stringValue(), "Blue");

  // The list box's rows run from its top: the third is Cherry.
  clickAt({150, 518});
  EXPECT_EQ(widgetNamed(*page, "Fruit")->stringValue(), "Cherry");

  // The combo box opens its list over the field, showing the options' texts; a choice writes its value.
  clickAt({150, 610});
  QComboBox* list = view.openChoiceList();
  ASSERT_TRUE(list);
  EXPECT_FALSE(list->isEditable());
  EXPECT_EQ(list->itemText(2), QStringLiteral("Rome"));
  EXPECT_EQ(list->currentText(), QStringLiteral("Paris"));
  emit list->textActivated(list->itemText(2));
  EXPECT_EQ(widgetNamed(*page, "City")->stringValue(), "r");
  QTRY_VERIFY(!view.openChoiceList());

  // One that can be typed in takes the text typed.
  clickAt({350, 610});
  list = view.openChoiceList();
  ASSERT_TRUE(list);
  ASSERT_TRUE(list->isEditable());
  QTest::keyClicks(list->lineEdit(), "Quito");
  QTest::keyClick(list->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(widgetNamed(*page, "Town")->stringValue(), "Quito");

  // A read-only check box does not change.
  clickAt({310, 710});
  EXPECT_FALSE(widgetNamed(*page, "Locked")->buttonState());
}

INSTANTIATE_TEST_SUITE_P(UprightAndTurned, FormView,
                         ::testing::Combine(::testing::Values(0, 90), ::testing::Values(1.0, 2.0)));

TEST(PageViewForms, WithoutTheFillPermissionOrUnlockedNothingChanges) {
  const std::string plain = formPdf(0);
  const std::vector<std::uint8_t> bytes(plain.begin(), plain.end());
  struct Case {
    const char* what;
    std::vector<std::string> encryption;
  };
  const Case cases[] = {
      {"no fill-forms permission", {"--encrypt", "", "owner", "256", "--form=n", "--modify-other=n", "--"}},
      {"locked", {"--encrypt", "user", "owner", "256", "--"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::uint8_t> encrypted = testsupport::qpdfTransformed(bytes, c.encryption);
    ASSERT_FALSE(encrypted.empty());
    auto document = pdf::Document::open(core::ByteView(encrypted.data(), encrypted.size()));
    ASSERT_TRUE(document);
    ui::PageView view;
    uitest::showAt(view, 900, 900);
    view.setDocument(document);
    EXPECT_FALSE(view.allowsFormFilling());
    if (const auto page = view.page(0)) {
      QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.pageToView(gfx::Point{110, 710}, *page).toPoint());
      EXPECT_FALSE(widgetNamed(*page, "Agree")->buttonState());
    }
    view.stopDrawing();
  }
}

TEST(PageViewForms, TextFieldsAndEmptyPlacesAreNotFilledHere) {
  const std::string plain = formPdf(0);
  auto document = pdf::Document::open(core::ByteView(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()));
  ASSERT_TRUE(document);
  ui::PageView view;
  uitest::showAt(view, 900, 900);
  view.setDocument(document);
  const auto page = view.page(0);
  ASSERT_TRUE(page);
  EXPECT_TRUE(view.fillAt(view.pageToView(gfx::Point{110, 710}, *page)));
  EXPECT_FALSE(view.fillAt(view.pageToView(gfx::Point{400, 400}, *page)));
  // Below the list box's last option.
  EXPECT_FALSE(view.fillAt(view.pageToView(gfx::Point{150, 455}, *page)));
  // The chosen radio button stays chosen.
  EXPECT_FALSE(view.fillAt(view.pageToView(gfx::Point{137, 657}, *page)));
  view.stopDrawing();
}

}  // namespace
