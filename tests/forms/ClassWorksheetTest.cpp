// A class worksheet filled from a class list: every name lands in its widget by the alignment rules, letter
// boxes get one character each, and names burnt into a new PDF page extract inside their widgets.

#include <gtest/gtest.h>

#include <filesystem>

#include <QRegularExpression>

#include "ClassWorksheet.h"
#include "FixturePdf.h"
#include "PaintedInk.h"
#include "PlacedGlyphs.h"
#include "PrivateFontFolder.h"
#include "forms/EmbeddedFontCollection.h"
#include "forms/FontDocumentScope.h"
#include "forms/FormIndex.h"
#include "forms/NameDrawOps.h"
#include "forms/NamePainting.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/PdfBuilder.h"
#include "platform/gfx/Pixmap.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/PageDrawing.h"
#include "platform/text/Unicode.h"
#include "support/TestSupport.h"

namespace forms {
namespace {

using DocumentFont::Alignment;
using formstest::classList;

// The ink the operation paints (PaintedInk.h), within 100 points around its field.
std::optional<gfx::Rect> paintedBounds(const NameDrawOp& op) {
  return formstest::paintedInk([&](gfx::Context& context) { drawNameOp(op, context); }, op.bounds.insetBy(-100, -100));
}

// The ink of the operation's text alone, without background and border.
std::optional<gfx::Rect> textInk(NameDrawOp op) {
  op.chrome.background.reset();
  op.chrome.border.reset();
  return paintedBounds(op);
}

// The operation paints the very glyphs, at the very places, with and without the line its fitting kept.
void expectPaintedAsSetAfresh(NameDrawOp op) {
  const auto withFittedLine = formstest::drawnGlyphs([&](gfx::Context& c) { drawNameOp(op, c); });
  op.fitted = {};
  const auto setAfresh = formstest::drawnGlyphs([&](gfx::Context& c) { drawNameOp(op, c); });
  ASSERT_EQ(withFittedLine.size(), setAfresh.size()) << op.text.toStdString();
  for (std::size_t i = 0; i < setAfresh.size(); ++i) {
    EXPECT_EQ(withFittedLine[i].character, setAfresh[i].character) << op.text.toStdString();
    EXPECT_EQ(withFittedLine[i].x, setAfresh[i].x) << op.text.toStdString();
    EXPECT_EQ(withFittedLine[i].y, setAfresh[i].y) << op.text.toStdString();
    EXPECT_EQ(withFittedLine[i].size, setAfresh[i].size) << op.text.toStdString();
  }
}

class ClassWorksheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    document_ = formstest::openDocument(formstest::classWorksheet(1));
    DocumentFont::registerEmbeddedFonts(*document_);
    const FormIndex index = buildFormIndex(*document_);
    DocumentFont::FontDocumentScope scope(document_->stableID());
    ops_ = makeNameDrawOps(formstest::classListValues(1), index.formSlots, FormTextStyle{});
  }

  formstest::PrivateFontFolder folder_;
  std::shared_ptr<pdf::Document> document_;
  std::vector<NameDrawOp> ops_;
};

TEST_F(ClassWorksheetTest, EveryNamePaintsInsideItsWidgetByTheAlignmentTable) {
  // 28 students, the letter boxes of student 1 ("Zoë Ångström": ten characters, the fourth a space), then
  // class code, school and teacher in field order.
  ASSERT_EQ(ops_.size(), std::size_t(formstest::kStudentsPerPage + formstest::kLetterBoxesPerPage + 3));
  for (int i = 0; i < formstest::kStudentsPerPage; ++i) {
    const NameDrawOp& o = ops_[std::size_t(i)];
    SCOPED_TRACE(o.text.toStdString());
    ASSERT_EQ(o.text, classList()[std::size_t(i)]) << "students in number order";
    const gfx::Rect field = o.bounds;
    const auto painted = paintedBounds(o);
    ASSERT_TRUE(painted);
    EXPECT_GE(painted->minX(), field.minX());
    EXPECT_GE(painted->minY(), field.minY() - 0.01);
    EXPECT_LE(painted->maxY(), field.maxY() + 0.01);
    const double size = o.font.pointSize();
    switch (i % 4) {
      case 0:  // 260 wide, no alignment of its own: the wide inset
        EXPECT_EQ(o.alignment, Alignment::left);
        EXPECT_DOUBLE_EQ(o.leadingInset, 36);
        EXPECT_NEAR(painted->minX(), field.minX() + 36, 0.15 * size);
        break;
      case 1:  // 200 wide: inset 8, the widget's own size and colour
        EXPECT_EQ(o.alignment, Alignment::left);
        EXPECT_DOUBLE_EQ(o.leadingInset, 8);
        EXPECT_NEAR(painted->minX(), field.minX() + 8, 0.15 * size);
        if (i != formstest::kTooLongName) {
          EXPECT_DOUBLE_EQ(size, 11);
        }
        EXPECT_EQ(o.color, (gfx::Rgba{0, 0, 0.5f, 1}));
        break;
      case 2:  // /Q 1
        EXPECT_EQ(o.alignment, Alignment::center);
        EXPECT_NEAR(painted->midX(), field.midX(), 0.1 * size);
        break;
      case 3:  // /Q 2
        EXPECT_EQ(o.alignment, Alignment::right);
        EXPECT_NEAR(painted->maxX(), field.maxX() - 2, 0.15 * size);
        break;
    }
    if (i == formstest::kTooLongName) {
      EXPECT_DOUBLE_EQ(size, 8) << "too long: the smallest size";
      EXPECT_GT(painted->maxX(), field.maxX()) << "and it runs past the field";
    } else {
      EXPECT_LE(painted->maxX(), field.maxX());
      EXPECT_GE(size, 8);
    }
  }
}

TEST_F(ClassWorksheetTest, LetterBoxesTakeOneCharacterEach) {
  const QStringList characters = text::graphemeClusters(classList()[0]);
  for (int m = 1; m <= formstest::kLetterBoxesPerPage; ++m) {
    const NameDrawOp& o = ops_[std::size_t(formstest::kStudentsPerPage + m - 1)];
    SCOPED_TRACE(m);
    EXPECT_EQ(o.text, characters[m - 1]);
    EXPECT_EQ(o.alignment, Alignment::center);
    EXPECT_TRUE(o.chrome.border) << "the boxes are framed";
    EXPECT_EQ(paintedBounds(o), o.bounds) << "the frame lies inside the box";
    const auto painted = textInk(o);
    if (o.text == QStringLiteral(" ")) {
      EXPECT_EQ(painted, std::nullopt);
      continue;
    }
    ASSERT_TRUE(painted);
    EXPECT_TRUE(o.bounds.insetBy(-0.01, -0.01).contains(*painted)) << o.text.toStdString();
  }
}

TEST_F(ClassWorksheetTest, CombRotatedAndEmbeddedFontFields) {
  const std::size_t rest = formstest::kStudentsPerPage + formstest::kLetterBoxesPerPage;
  const NameDrawOp& comb = ops_[rest];
  const NameDrawOp& school = ops_[rest + 1];
  const NameDrawOp& teacher = ops_[rest + 2];
  ASSERT_EQ(comb.text, QStringLiteral("7B-2026-ABCXY"));
  EXPECT_TRUE(comb.chrome.comb);
  EXPECT_EQ(comb.chrome.maxLength, 10);
  EXPECT_TRUE(comb.chrome.background && comb.chrome.border);
  const auto combInk = textInk(comb);
  ASSERT_TRUE(combInk);
  EXPECT_GT(combInk->maxX(), comb.bounds.maxX() - 20) << "the tenth cell is filled";
  EXPECT_LT(combInk->maxX(), comb.bounds.maxX()) << "and nothing beyond it";
  EXPECT_EQ(paintedBounds(comb), comb.bounds) << "with its background";

  ASSERT_EQ(teacher.text.left(3), QStringLiteral("Mrs"));
  EXPECT_EQ(teacher.chrome.rotation, 90);
  const auto turned = paintedBounds(teacher);
  ASSERT_TRUE(turned);
  EXPECT_GT(turned->height, 3 * turned->width) << "the line runs up the field";

  ASSERT_TRUE(school.text.startsWith(QStringLiteral("Szkoła")));
  EXPECT_EQ(school.font.face().names().postScriptName.rfind("DejaVu", 0), 0u)
      << "set in the document's embedded face, not " << school.font.face().names().postScriptName;
  EXPECT_EQ(school.color, (gfx::Rgba{0, 0.3f, 0, 1}));
}

// Words of `pdftotext -bbox` with their boxes in PDF user space (y up).
std::vector<std::pair<QString, gfx::Rect>> popplerWordBoxes(const std::string& pdfPath, double pageHeight) {
  const auto result = testsupport::run({"pdftotext", "-bbox", "-enc", "UTF-8", pdfPath, "-"});
  std::vector<std::pair<QString, gfx::Rect>> words;
  static const QRegularExpression word(
      QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
  auto it = word.globalMatch(QString::fromStdString(result.out));
  while (it.hasNext()) {
    const auto m = it.next();
    const double x0 = m.captured(1).toDouble(), y0 = m.captured(2).toDouble();
    const double x1 = m.captured(3).toDouble(), y1 = m.captured(4).toDouble();
    QString text = m.captured(5);
    text.replace(QStringLiteral("&apos;"), QStringLiteral("'")).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    words.emplace_back(text, gfx::Rect::fromEdges(x0, pageHeight - y1, x1, pageHeight - y0));
  }
  return words;
}

TEST_F(ClassWorksheetTest, NamesBurntIntoAPdfPageExtractInsideTheirWidgets) {
  if (!testsupport::haveTool("pdftotext")) GTEST_SKIP() << "pdftotext not installed";
  gfx::PdfBuilder builder;
  pdf_obj* pageObject = document_->page(0)->object();
  gfx::Context& context = builder.beginPage(gfx::PdfBuilder::SourcePage{document_->pdfDocument(), pageObject, {}});
  {
    DocumentFont::FontDocumentScope scope(document_->stableID());
    for (const NameDrawOp& o : ops_) drawNameOp(o, context);
  }
  const std::vector<std::uint8_t> pdf = builder.finish();
  testsupport::TempDir dir;
  testsupport::writeBytes(dir.file("names.pdf"), pdf);
  const auto words = popplerWordBoxes(dir.file("names.pdf"), 792);
  ASSERT_FALSE(words.empty());

  for (int i = 0; i < formstest::kStudentsPerPage; ++i) {
    if (i == formstest::kTooLongName) continue;
    const NameDrawOp& o = ops_[std::size_t(i)];
    // Every word of the name, in order, inside the widget (to a point: the extracted boxes are the font's).
    QStringList inside;
    for (const auto& [text, box] : words) {
      if (o.bounds.insetBy(-1, -1).contains(box)) inside.append(text);
    }
    EXPECT_EQ(inside.join(u' '), o.text) << "in the widget of student " << i + 1;
  }
}

TEST_F(ClassWorksheetTest, PaintedPageRendersToPng) {
  // Drawn over the page at 2x; saved beside the test for looking at.
  gfx::Pixmap pixmap = gfx::Pixmap::opaque(1224, 1584);
  gfx::Context context = gfx::Context::forPixmap(pixmap, 2);
  pdf::PageDrawOptions options;
  options.drawOverlays = [&](gfx::Context& c) {
    DocumentFont::FontDocumentScope scope(document_->stableID());
    for (const NameDrawOp& o : ops_) drawNameOp(o, c);
  };
  pdf::drawPage(context, *document_->page(0), options);
  context.finish();
  const QImage image = pixmap.image();
  const std::string path = (std::filesystem::current_path() / "class-worksheet-names.png").string();
  EXPECT_TRUE(image.save(QString::fromStdString(path)));
  // Every student's widget has dark pixels.
  for (int i = 0; i < formstest::kStudentsPerPage; ++i) {
    const gfx::Rect r = ops_[std::size_t(i)].bounds;
    int dark = 0;
    for (int y = int(2 * (792 - r.maxY())); y < int(2 * (792 - r.minY())); ++y) {
      for (int x = int(2 * r.minX()); x < int(2 * r.maxX()); ++x) dark += qGray(image.pixel(x, y)) < 128;
    }
    EXPECT_GT(dark, 20) << "student " << i + 1;
  }
}

// Fitting hands its set line on to painting, and one page's operations share their font look-ups; neither
// may change an operation or a glyph.
TEST_F(ClassWorksheetTest, OperationsMadeTogetherPaintAsOperationsMadeAlone) {
  const FormIndex index = buildFormIndex(*document_);
  const FieldValues values = formstest::classListValues(1);
  DocumentFont::FontDocumentScope scope(document_->stableID());
  std::vector<NameDrawOp> alone;
  for (const QString& name : {QStringLiteral("Student 1"), QStringLiteral("S1L1"), QStringLiteral("Class code 1"),
                              QStringLiteral("Teacher 1"), QStringLiteral("School 1")}) {
    for (const FormSlot& slot : index.formSlots) {
      if (slot.name == name) alone.push_back(nameDrawOp(values.at(name), slot, FormTextStyle{}));
    }
  }
  ASSERT_EQ(alone.size(), 5u);
  for (const NameDrawOp& op : alone) {
    const auto together = std::find_if(ops_.begin(), ops_.end(), [&](const NameDrawOp& o) { return o.bounds == op.bounds; });
    ASSERT_NE(together, ops_.end()) << op.text.toStdString();
    EXPECT_TRUE(*together == op) << op.text.toStdString();
    EXPECT_EQ(together->font.postScriptName(), op.font.postScriptName());
  }

  int fittedLines = 0;
  for (const NameDrawOp& op : ops_) {
    fittedLines += op.fitted.line != nullptr;
    expectPaintedAsSetAfresh(op);
  }
  EXPECT_GE(fittedLines, formstest::kStudentsPerPage);
}

// Lines whose measured and painted forms differ (white space at the end, breaks), and lines with hardly any
// ink, whose width is their advance.
TEST(FittedName, AFittedLinePaintsAsTheLineSetAfresh) {
  FormSlot slot;
  slot.name = "Remarks";
  slot.bounds = {72, 600, 200, 24};
  for (const char16_t* text : {u"Anna Nowak", u"Anna Nowak  ", u"Anna\nNowak", u"Anna Nowak\r\n", u"   ", u".", u"-"}) {
    expectPaintedAsSetAfresh(nameDrawOp(QString::fromUtf16(text), slot, FormTextStyle{}));
  }
}

}  // namespace
}  // namespace forms
