// The class list shown on a worksheet through overlays, as a page view shows filled values: one overlay of
// its own over every filled field, each painting its name inside the field, and a picture of the page.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "ClassWorksheet.h"
#include "FixturePdf.h"
#include "FormFixture.h"
#include "PaintedInk.h"
#include "PlacedGlyphs.h"
#include "PrivateFontFolder.h"
#include "forms/EmbeddedFontCollection.h"
#include "forms/FontDocumentScope.h"
#include "forms/FormIndex.h"
#include "forms/NameDrawOps.h"
#include "forms/NamePainting.h"
#include "forms/ReplayPlacements.h"
#include "forms/VisibleFieldValues.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Pixmap.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/OverlayAnnotation.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/PageDrawing.h"
#include "platform/pdf/Widget.h"

namespace forms {
namespace {

// Fills a fresh one-page worksheet for each test and leaves its overlays on page 0. The embedded
// fonts are registered before the values are applied, since the school field is set in one of
// them.
class ClassWorksheetOverlays : public ::testing::Test {
 protected:
  void SetUp() override {
    const core::Bytes bytes = formstest::classWorksheet(1);
    document_ = formstest::openDocument(bytes);
    ASSERT_TRUE(document_);
    DocumentFont::registerEmbeddedFonts(*document_);
    index_ = buildFormIndex(*document_);
    AppearanceReplay::prepare(*document_, bytes);
    applyVisibleFieldValues(values_, std::nullopt, document_.get(), index_.widgetsByName, FormTextStyle{});
  }
  void TearDown() override {
    // TearDown also runs after a failed ASSERT in SetUp, when there may be no document. The replay
    // data is kept by document ID outside the fixture, so it has to be dropped here.
    if (document_) AppearanceReplay::forgetDocument(document_->stableID());
  }
  const std::vector<std::shared_ptr<pdf::OverlayAnnotation>>& overlays() {
    return document_->page(0)->annotations().overlays();
  }

  formstest::PrivateFontFolder folder_;
  const FieldValues values_ = formstest::classListValues(1);
  std::shared_ptr<pdf::Document> document_;
  FormIndex index_;
};

// "ravavidir.visible.Student 3@36x662" -> "Student 3".
QString fieldOf(const std::string& overlayName) {
  const QString name = QString::fromStdString(overlayName).mid(QStringLiteral("ravavidir.visible.").size());
  // The last '@' starts the position, so a field name may itself contain an '@'.
  return name.left(name.lastIndexOf('@'));
}

TEST_F(ClassWorksheetOverlays, EveryFilledFieldHasOneOverlayOfItsOwn) {
  std::set<std::string> names;
  for (const auto& overlay : overlays()) {
    names.insert(overlay->name());
    EXPECT_EQ(overlay->contents(), values_.at(fieldOf(overlay->name())).toStdString()) << overlay->name();
  }
  // A single space is not empty, so the letter box that holds one counts as filled: 28 + 10 + 3 =
  // 41 overlays.
  const auto filled = std::count_if(values_.begin(), values_.end(), [](const auto& entry) { return !entry.second.isEmpty(); });
  EXPECT_EQ(overlays().size(), std::size_t(filled));
  // As many distinct names as overlays means that no two overlays stand for the same field and
  // place.
  EXPECT_EQ(names.size(), overlays().size());
  // Widgets hold the values, cut to their maximum length (the comb field's ten cells).
  for (const auto& [name, widgets] : index_.widgetsByName)
    for (const auto& widget : widgets)
      EXPECT_EQ(widget->stringValue().value_or(""), values_.at(name).left(widget->maximumLength().value_or(-1)).toStdString());

  // A second application replaces every overlay instead of adding to them.
  applyVisibleFieldValues(values_, std::nullopt, document_.get(), index_.widgetsByName, FormTextStyle{});
  EXPECT_EQ(overlays().size(), std::size_t(filled));
}

TEST_F(ClassWorksheetOverlays, EachOverlayPaintsItsNameInsideItsField) {
  const QString tooLong = formstest::classList()[formstest::kTooLongName];
  for (const auto& overlay : overlays()) {
    SCOPED_TRACE(overlay->name());
    const gfx::Rect field = overlay->bounds();
    const auto recording = formstest::overlayRecording(*overlay);
    // A negative inset widens the area searched to 100 points beyond the field on each side;
    // limited to the field itself, it could not show ink that strays outside.
    const auto ink = formstest::paintedInk([&](gfx::Context& c) { c.drawDisplayList(recording); }, field.insetBy(-100, -100));
    if (QString::fromStdString(overlay->contents()).trimmed().isEmpty()) continue;  // a letter box's space: its frame
    ASSERT_TRUE(ink);
    EXPECT_GE(ink->minX(), field.minX() - 0.01);
    EXPECT_GE(ink->minY(), field.minY() - 0.01);
    EXPECT_LE(ink->maxY(), field.maxY() + 0.01);
    // The long name has index 8, so it fills Student 9, of kind 8 % 4 = 0. That kind is left
    // aligned, which is why the overflow is on the right while the other three edges are held to
    // the field.
    if (QString::fromStdString(overlay->contents()) == tooLong)
      EXPECT_GT(ink->maxX(), field.maxX()) << "set at the smallest size, it runs past the field";
    else
      EXPECT_LE(ink->maxX(), field.maxX() + 0.01);
  }
}

TEST_F(ClassWorksheetOverlays, OverlayGlyphsAreTheNamePaintersGlyphs) {
  // Must stay in force while the operations are made and drawn, so that font names resolve to the
  // faces this document embeds.
  DocumentFont::FontDocumentScope scope(document_->stableID());
  const std::vector<NameDrawOp> ops = makeNameDrawOps(values_, index_.formSlots, FormTextStyle{});
  std::size_t compared = 0;
  for (const auto& overlay : overlays()) {
    // Overlay and operation are paired by their rectangle, which works because no two fields of
    // the worksheet share one.
    const auto op = std::find_if(ops.begin(), ops.end(), [&](const NameDrawOp& o) {
      return overlay->bounds() == o.bounds;
    });
    ASSERT_NE(op, ops.end()) << overlay->name();
    const auto painted = formstest::overlayGlyphs(*overlay);
    const auto expected = formstest::drawnGlyphs([&](gfx::Context& c) { drawNameOp(*op, c); });
    // Has to stop the test on a difference, since the loop below indexes `expected` by the length
    // of `painted`.
    ASSERT_EQ(formstest::charactersOf(painted), formstest::charactersOf(expected)) << overlay->name();
    for (std::size_t i = 0; i < painted.size(); ++i) {
      EXPECT_NEAR(painted[i].x, expected[i].x, 1e-3);
      EXPECT_NEAR(painted[i].y, expected[i].y, 1e-3);
    }
    ++compared;
  }
  // Catches the opposite gap: an operation for which there was no overlay.
  EXPECT_EQ(compared, ops.size());
}

TEST_F(ClassWorksheetOverlays, PictureOfThePageWithItsOverlays) {
  // As the editor shows it: the page, its widgets left to the overlays, then the overlays.
  gfx::Pixmap pixmap = gfx::Pixmap::opaque(1224, 1584);
  {
    // Scale 2 turns the page of 612 by 792 points into the 1224 by 1584 pixels of the pixmap.
    gfx::Context context = gfx::Context::forPixmap(pixmap, 2);
    std::vector<mupdf::DisplayListRef> recordings;
    for (const auto& overlay : overlays()) recordings.push_back(formstest::overlayRecording(*overlay));
    pdf::PageDrawOptions options;
    // The widgets hold the values as well, so drawing them too could put a name on the page twice.
    options.skipAnnotation = [](pdf_annot* annot) {
      return mupdf::guarded([&](fz_context* ctx) { return pdf_annot_type(ctx, annot) == PDF_ANNOT_WIDGET; });
    };
    options.drawOverlays = [&](gfx::Context& c) {
      for (const auto& recording : recordings) c.drawDisplayList(recording);
    };
    pdf::drawPage(context, *document_->page(0), options);
    context.finish();
  }
  const std::string path = (std::filesystem::current_path() / "class-worksheet-overlays.png").string();
  // Checks just that the file could be written to the working directory; what the picture shows is
  // left to the eye.
  EXPECT_TRUE(pixmap.image().save(QString::fromStdString(path)));
}

}  // namespace
}  // namespace forms
