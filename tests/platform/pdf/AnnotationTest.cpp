/*
 * Checks annotations from creation through saving to what other PDF readers see. The usual path is
 * to create an annotation, add it to a page of a small document, save, reopen from the bytes and
 * compare. Raw dictionary entries are read beside the typed getters where the stored form matters,
 * because quads and ink are relative to the bounds in the interface but absolute in the file. The
 * font tests register a system font before they name it, then check the embedded subset through
 * MuPDF's object table and through pictures drawn by outside tools.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "AnnotationFixtures.h"
#include "Fixtures.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/PageAnnotations.h"
#include "platform/text/FontService.h"

namespace {

using pdf::Annotation;
using pdf::AnnotationFont;
using gfx::Rgba;
using pdf::TextAlignment;

// The tolerance allows for coordinates that pass through decimal text in the file.
void expectRect(const gfx::Rect& actual, const gfx::Rect& expected) {
  EXPECT_NEAR(actual.minX(), expected.minX(), 0.01);
  EXPECT_NEAR(actual.minY(), expected.minY(), 0.01);
  EXPECT_NEAR(actual.maxX(), expected.maxX(), 0.01);
  EXPECT_NEAR(actual.maxY(), expected.maxY(), 0.01);
}

void expectColor(const std::optional<gfx::Rgba>& actual, const std::optional<gfx::Rgba>& expected) {
  // ASSERT leaves only this helper, not the test that called it. It has to come first, because the
  // lines below read both values.
  ASSERT_EQ(actual.has_value(), expected.has_value());
  if (!expected) return;
  EXPECT_NEAR(actual->r, expected->r, 0.001);
  EXPECT_NEAR(actual->g, expected->g, 0.001);
  EXPECT_NEAR(actual->b, expected->b, 0.001);
  EXPECT_NEAR(actual->a, expected->a, 0.001);
}

using annotest::Creator;

class AnnotationCreatorTest : public ::testing::TestWithParam<Creator> {};

TEST_P(AnnotationCreatorTest, SurvivesWholeAndIncrementalSavesWithTypeBoundsContentsAndColor) {
  const Creator& creator = GetParam();
  auto document = annotest::blankDocument();
  auto page = document->page(0);
  auto made = creator.make();
  // Bounds and contents are taken before the add, so a change made by adding would show up as a
  // difference after the save.
  const gfx::Rect bounds = made->bounds();
  const auto contents = made->contents();
  page->annotations().add(made);
  ASSERT_EQ(made->page(), page);
  EXPECT_TRUE(made->value("AP").has_value()) << "no appearance stream";

  // Both saves are made before the loop body runs, the whole one first. The incremental save
  // therefore also shows that a whole write leaves the document's pending changes in place.
  for (const auto& saved : {document->write(), document->writeIncremental()}) {
    const auto check = pdftest::qpdfCheck(saved);
    EXPECT_TRUE(check.passed) << check.output;
    auto reopened = annotest::open(saved);
    auto annotations = reopened->page(0)->annotations().all();
    ASSERT_EQ(annotations.size(), 1u);
    const auto& back = annotations[0];
    EXPECT_EQ(back->type(), creator.name);
    expectRect(back->bounds(), bounds);
    EXPECT_EQ(back->contents(), contents);
    // For FreeText the expected colour is nullopt, so this also checks that the text colour is not
    // reported as the annotation's colour.
    expectColor(back->color(), creator.color);
    EXPECT_TRUE(back->value("AP").has_value());
  }
}

// The suffix makes a failure name its kind, such as Highlight, instead of an index. Test names may
// hold only letters, digits and underscores, which limits what Creator names can be.
INSTANTIATE_TEST_SUITE_P(EditorTools, AnnotationCreatorTest, ::testing::ValuesIn(annotest::editorToolAnnotations()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AnnotationTest, QuadPointsAndInkAreRelativeToTheBoundsAndStoredInUserSpace) {
  auto document = annotest::blankDocument();
  auto highlight = Annotation::create("Highlight", gfx::Rect::fromEdges(100, 600, 300, 620));
  const gfx::Quad quad{{0, 20}, {200, 20}, {0, 0}, {200, 0}};
  highlight->setQuadPoints({quad});
  document->page(0)->annotations().add(highlight);

  const auto raw = highlight->value("QuadPoints");
  ASSERT_TRUE(raw);
  const auto& numbers = std::get<pdf::ObjectArray>(raw->value);
  // Each expected pair is the relative point plus the lower left corner (100, 600): the first, (0,
  // 20), becomes 100, 620.
  const std::vector<double> expected{100, 620, 300, 620, 100, 600, 300, 600};
  ASSERT_EQ(numbers.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& v = numbers[i].value;
    // A whole number may be held as an integer or as a double, so both kinds are accepted.
    const double n = std::holds_alternative<double>(v) ? std::get<double>(v) : double(std::get<std::int64_t>(v));
    EXPECT_DOUBLE_EQ(n, expected[i]);
  }
  const auto back = highlight->quadPoints();
  ASSERT_EQ(back.size(), 1u);
  EXPECT_FLOAT_EQ(back[0].ul.y, 20);
  EXPECT_FLOAT_EQ(back[0].lr.x, 200);

  auto ink = Annotation::create("Ink", gfx::Rect::fromEdges(10, 10, 110, 60));
  ink->addInkPath({{5, 5}, {50, 40}});
  // Moving the bounds carries the ink along: the relative points must stay the same while the
  // stored ones shift by 20 and 10.
  ink->setBounds(gfx::Rect::fromEdges(30, 20, 130, 70));
  const auto paths = ink->inkPaths();
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_FLOAT_EQ(paths[0][1].x, 50);
  EXPECT_FLOAT_EQ(paths[0][1].y, 40);
  const auto inkList = std::get<pdf::ObjectArray>(ink->value("InkList")->value);
  const auto& stroke = std::get<pdf::ObjectArray>(inkList[0].value);
  // The stored stroke is a flat list x, y, x, y, so index 2 is the x of the second point. Before
  // the move it stood for 50 + 10 = 60.
  EXPECT_DOUBLE_EQ(std::get<double>(stroke[2].value), 80);  // 50 + 30
}

TEST(AnnotationTest, TheSameObjectComesBackForTheSameAnnotation) {
  auto document = annotest::open(pdftest::annotatedFormPdf());
  auto page = document->page(0);
  auto first = page->annotations().all();
  auto second = page->annotations().all();
  ASSERT_EQ(first.size(), 5u);
  // Compares pointers, not contents: two listings must give the same objects, so a change made
  // through one is seen through the other.
  for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], second[i]);
  EXPECT_EQ(first[0]->type(), "Text");
  EXPECT_EQ(first[4]->type(), "Popup");
  EXPECT_TRUE(pdf::isWidget(*first[2]));
  EXPECT_EQ(first[2]->objectNumber(), 9);
}

TEST(AnnotationTest, RemovingAndAddingBackRestoresTheSameAnnotation) {
  auto document = annotest::open(pdftest::annotatedFormPdf());
  auto page = document->page(0);
  auto square = page->annotations().all()[1];
  ASSERT_EQ(square->type(), "Square");
  // Set before the removal, so the checks below show that an edit outlives the time off the page.
  square->setContents("kept");

  page->annotations().remove(square);
  EXPECT_EQ(square->page(), nullptr);
  auto remaining = page->annotations().all();
  // Its pop-up went with it.
  ASSERT_EQ(remaining.size(), 3u);
  for (const auto& a : remaining) EXPECT_NE(a, square);
  EXPECT_EQ(square->contents(), "kept");
  expectRect(square->bounds(), gfx::Rect::fromEdges(50, 50, 150, 150));

  page->annotations().add(square);
  EXPECT_EQ(square->page(), page);
  auto back = page->annotations().all();
  // Only the square returns, at the end of the list; the pop-up stays away, which gives four and
  // not five.
  ASSERT_EQ(back.size(), 4u);
  EXPECT_EQ(back.back(), square);
  EXPECT_EQ(square->contents(), "kept");

  auto reopened = annotest::open(document->writeIncremental());
  auto saved = reopened->page(0)->annotations().all();
  ASSERT_EQ(saved.size(), 4u);
  EXPECT_EQ(saved.back()->type(), "Square");
  EXPECT_EQ(saved.back()->contents(), "kept");
}

// An annotation belongs to one page at a time, and a second add throws even for another page of
// the same document. Moving one takes a remove first, which clears its page.
TEST(AnnotationTest, AnAnnotationOnAPageCannotBeAddedTwice) {
  auto document = annotest::blankDocument(2);
  auto note = Annotation::create("Text", gfx::Rect::fromEdges(0, 0, 22, 22));
  document->page(0)->annotations().add(note);
  EXPECT_THROW(document->page(1)->annotations().add(note), std::logic_error);
}

// The record holds page object numbers, not indexes, and only grows. Adding on page 0 later joins
// it to the set beside the third page.
TEST(AnnotationTest, TheDocumentKnowsThePagesAnnotationsWerePutOn) {
  auto document = annotest::blankDocument(3);
  EXPECT_TRUE(document->pagesGivenAnnotations().empty());
  auto note = Annotation::create("Text", gfx::Rect::fromEdges(0, 0, 22, 22));
  document->page(2)->annotations().add(note);
  document->page(2)->annotations().remove(note);
  // Taken off again, the page is still named: a save reads it and finds nothing new there.
  const int third = document->page(2)->objectNumber();
  EXPECT_EQ(document->pagesGivenAnnotations(), std::set<int>{third});
  EXPECT_EQ(document->indexOfPageObject(third), 2);
  document->page(0)->annotations().add(Annotation::create("FreeText", gfx::Rect::fromEdges(0, 0, 90, 20)));
  EXPECT_EQ(document->pagesGivenAnnotations(), (std::set<int>{document->page(0)->objectNumber(), third}));
}

TEST(AnnotationTest, FlagsNameAndRawEntries) {
  auto note = Annotation::create("Text", gfx::Rect::fromEdges(0, 0, 22, 22));
  EXPECT_TRUE(note->shouldDisplay());
  EXPECT_TRUE(note->shouldPrint());
  // The two setters work on separate bits of F: hiding sets 2 and not printing clears 4. With 8
  // and 16 untouched, the value ends at 26.
  note->setShouldDisplay(false);
  note->setShouldPrint(false);
  EXPECT_FALSE(note->shouldDisplay());
  EXPECT_FALSE(note->shouldPrint());
  // Hidden; notes keep NoZoom and NoRotate.
  EXPECT_EQ(std::get<std::int64_t>(note->value("F")->value), 2 | 8 | 16);

  EXPECT_FALSE(note->name());
  note->setName("ravavidir.visible.Name@20x200");
  EXPECT_EQ(note->name(), "ravavidir.visible.Name@20x200");
  // Entries can be named with or without the leading slash; both forms reach the same key.
  EXPECT_EQ(std::get<std::string>(note->value("/NM")->value), "ravavidir.visible.Name@20x200");

  note->setValue("/Subj", pdf::ObjectValue{std::string("Übung")});
  EXPECT_EQ(std::get<std::string>(note->value("Subj")->value), "Übung");
  // Setting nullopt removes the entry, so the next read finds nothing.
  note->setValue("Subj", std::nullopt);
  EXPECT_FALSE(note->value("Subj"));
  EXPECT_EQ(std::get<pdf::PdfName>(note->value("Subtype")->value).text, "Text");
}

TEST(AnnotationTest, TextBoxFontComesFromTheDefaultAppearance) {
  struct Case {
    const char* da;
    std::optional<AnnotationFont> font;
    std::optional<gfx::Rgba> color;
  };
  // The cases cover abbreviated names, operators in either order, a doubled slash and a missing
  // part. In the third, 0 G sets the stroke colour and 0 g the fill. A size of 0 is kept as it is,
  // and the CMYK colour 0 0 0 1 comes back as RGB black.
  const std::vector<Case> cases{
      {"/Helv 12 Tf 1 0 0 rg", AnnotationFont{"Helvetica", 12}, gfx::Rgba{1, 0, 0}},
      {"/TiRo 14 Tf 0 g", AnnotationFont{"Times-Roman", 14}, gfx::Rgba{0, 0, 0}},
      {"0 G 0 g 0 Tc /Cour 10 Tf", AnnotationFont{"Courier", 10}, gfx::Rgba{0, 0, 0}},
      {"//Helvetica-Bold 10.5 Tf 0 0 1 rg", AnnotationFont{"Helvetica-Bold", 10.5f}, gfx::Rgba{0, 0, 1}},
      {"/ZaDb 0 Tf", AnnotationFont{"ZapfDingbats", 0}, std::nullopt},
      {"0 0 0 1 k", std::nullopt, gfx::Rgba{0, 0, 0}},
  };
  for (const auto& c : cases) {
    auto box = Annotation::create("FreeText", gfx::Rect::fromEdges(0, 0, 100, 20));
    box->setValue("DA", pdf::ObjectValue{std::string(c.da)});
    EXPECT_EQ(box->font(), c.font) << c.da;
    expectColor(box->fontColor(), c.color);
  }
}

TEST(AnnotationTest, SettingTheFontKeepsTheColourAndUsesTheStandardAbbreviations) {
  auto box = Annotation::create("FreeText", gfx::Rect::fromEdges(0, 0, 100, 20));
  box->setValue("DA", pdf::ObjectValue{std::string("/Helv 12 Tf 0 0 1 rg")});
  box->setFont({"Times-Roman", 9});
  // Only the font name and size are replaced; the colour operators after Tf stay as they were.
  EXPECT_EQ(std::get<std::string>(box->value("DA")->value), "/TiRo 9 Tf 0 0 1 rg");
  // A space would end a PDF name, so this name must survive being written into the default
  // appearance and read back.
  box->setFont({"Century Gothic", 11});
  EXPECT_EQ(box->font(), (AnnotationFont{"Century Gothic", 11}));
  box->setAlignment(TextAlignment::right);
  EXPECT_EQ(box->alignment(), TextAlignment::right);
}

// A text box in a font outside the standard 14 keeps that font in an appearance other readers can draw.
TEST(AnnotationTest, TextBoxInAnotherFontEmbedsItInTheAppearance) {
  const std::string path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "DejaVu Sans not installed";
  // The font has to be registered before setFont names it, since DejaVuSans is not one of the
  // standard 14.
  ASSERT_TRUE(text::FontService::registerFontFile(path));
  auto document = annotest::blankDocument();
  auto box = Annotation::create("FreeText", gfx::Rect::fromEdges(72, 600, 300, 640));
  box->setFont({"DejaVuSans", 16});
  box->setContents("Grüße αβγ");
  document->page(0)->annotations().add(box);

  const auto saved = document->write();
  EXPECT_EQ(annotest::open(saved)->page(0)->annotations().all()[0]->font(), (AnnotationFont{"DejaVuSans", 16}));
  // Another reader finds the text through the embedded font's Unicode map, and draws it inside the box.
  testsupport::TempDir dir;
  testsupport::writeBytes(dir.file("box.pdf"), saved);
  // The "-" sends the text to standard output, where run collects it.
  const auto text = testsupport::run({"mutool", "draw", "-q", "-F", "txt", "-o", "-", dir.file("box.pdf")});
  EXPECT_NE(text.out.find("Grüße αβγ"), std::string::npos) << text.out;
  const auto poppler = annotest::drawnByPoppler(saved, 72);
  ASSERT_TRUE(poppler);
  const auto ink = poppler->inkBounds();
  ASSERT_TRUE(ink);
  EXPECT_GE(ink->x0, 72);
  EXPECT_LE(ink->x1, 300);
  // Picture rows count from the top while PDF y counts from the bottom. At 72 dpi a pixel is one
  // point, so on a page 792 high the box from 600 to 640 covers rows 152 to 192.
  EXPECT_GE(ink->y0, 792 - 640);
  EXPECT_LE(ink->y1, 792 - 600);
}

// The font programs a file embeds: the decoded length of each FontFile2 and FontFile3.
std::vector<std::size_t> embeddedFontPrograms(const core::Bytes& file) {
  auto document = annotest::open(file);
  pdf_document* doc = document->pdfDocument();
  std::vector<std::size_t> lengths;
  const int count = mupdf::guarded([&](fz_context* ctx) { return pdf_xref_len(ctx, doc); });
  // Object 0 heads the list of free entries and is never a real object, so the walk starts at 1.
  for (int number = 1; number < count; ++number) {
    // Numbers an update does not list (objects it left out) resolve to null, as references to them do.
    pdf_obj* program = mupdf::guarded([&](fz_context* ctx) -> pdf_obj* {
      pdf_obj* reference = pdf_new_indirect(ctx, doc, number, 0);
      pdf_obj* object = pdf_resolve_indirect(ctx, reference);  // held by the document
      // Only the temporary reference is dropped. The object it led to belongs to the document, so
      // the returned pointer is valid while document lives and must not be dropped.
      pdf_drop_obj(ctx, reference);
      pdf_obj* file = nullptr;
      if (pdf_name_eq(ctx, pdf_dict_get(ctx, object, PDF_NAME(Type)), PDF_NAME(FontDescriptor))) {
        file = pdf_dict_get(ctx, object, PDF_NAME(FontFile2));
        if (!file) file = pdf_dict_get(ctx, object, PDF_NAME(FontFile3));
      }
      return file;
    });
    if (!program) continue;
    // pdf_load_stream decodes the stream, so the length is that of the font program itself and can
    // be compared with the font file's size.
    auto data = mupdf::BufferRef::adopt(mupdf::guarded([&](fz_context* ctx) { return pdf_load_stream(ctx, program); }));
    lengths.push_back(data.get()->len);
  }
  return lengths;
}

// Text boxes in one face share one subset of it: each box added or changed adds its letters, none loses
// any, and what is saved is far smaller than the face's file.
TEST(AnnotationTest, TextBoxesInOneFaceShareOneSubsetOfIt) {
  const std::string path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "DejaVu Sans not installed";
  ASSERT_TRUE(text::FontService::registerFontFile(path));
  const std::vector<std::pair<gfx::Rect, std::string>> boxes{
      {gfx::Rect::fromEdges(72, 600, 400, 640), "Кошка Ψ"},
      {gfx::Rect::fromEdges(72, 500, 400, 540), "Ωmega ĳ 12"},
  };
  // Builds a fresh document with the chosen boxes, so one box alone and both together go through
  // the same steps.
  const auto withBoxes = [&](const std::vector<std::size_t>& which) {
    auto document = annotest::blankDocument();
    for (const std::size_t k : which) {
      auto box = Annotation::create("FreeText", boxes[k].first);
      box->setFont({"DejaVuSans", 16});
      box->setContents("x");
      document->page(0)->annotations().add(box);
      // Drawing between the two contents puts the subset to use while it holds only the early
      // letters. The text set next then has to extend a subset already in use.
      annotest::drawnHere(*document->page(0), 72);  // drawn with the subset as it stood
      box->setContents(boxes[k].second);
    }
    return document->writeIncremental();
  };
  const core::Bytes both = withBoxes({0, 1});
  EXPECT_TRUE(pdftest::qpdfCheck(both).passed);
  const std::vector<std::size_t> programs = embeddedFontPrograms(both);
  // Two boxes in one face must leave exactly one font program; a second would mean that a box got
  // its own subset.
  ASSERT_EQ(programs.size(), 1u);
  EXPECT_LT(programs[0], std::filesystem::file_size(path) / 10);
  const std::string text = pdftest::popplerText(both);
  for (const auto& [rect, contents] : boxes) EXPECT_NE(text.find(contents), std::string::npos) << text;

  // Each box draws as it does alone, in MuPDF and in poppler.
  const core::Bytes first = withBoxes({0}), second = withBoxes({1});
  using Draw = std::optional<annotest::Picture> (*)(const core::Bytes&, float);
  // The casts give both functions one pointer type, which the initializer list needs to work out
  // its element type.
  for (const Draw draw : {Draw(annotest::drawnByMutool), Draw(annotest::drawnByPoppler)}) {
    const auto a = draw(both, 72), b = draw(first, 72), c = draw(second, 72);
    ASSERT_TRUE(a && b && c);
    ASSERT_EQ(a->pixels.size(), b->pixels.size());
    // The boxes do not overlap, so the page with both should equal the darker of the two single
    // pages at each pixel: 255 and 40 give 40. No tolerance is allowed.
    std::size_t differing = 0;
    for (std::size_t i = 0; i < a->pixels.size(); ++i)
      differing += a->pixels[i] != std::min(b->pixels[i], c->pixels[i]);
    EXPECT_EQ(differing, 0u);
    // Blank pictures would also match each other, so each single page must show some ink.
    EXPECT_TRUE(b->inkBounds() && c->inkBounds());
  }
}

}  // namespace
