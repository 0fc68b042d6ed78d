#include "editor/AnnotationBuilders.h"

#include <gtest/gtest.h>

#include "EditorDocuments.h"
#include "editor/AnnotationColors.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/TextSelection.h"
#include "platform/text/FontService.h"

namespace editor {
namespace {

using editortest::lineArea;

pdf::TextSelection joined(const std::vector<pdf::TextSelection>& parts) {
  std::vector<pdf::TextSelection::Run> runs;
  for (const auto& part : parts) runs.insert(runs.end(), part.runs().begin(), part.runs().end());
  return pdf::TextSelection(std::move(runs));
}

void expectNear(const gfx::Rect& actual, const gfx::Rect& expected, double tolerance = 1e-6) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.width, expected.width, tolerance);
  EXPECT_NEAR(actual.height, expected.height, tolerance);
}

gfx::Rect quadBox(const gfx::Quad& q) { return gfx::Rect::fromEdges(q.ll.x, q.ll.y, q.ur.x, q.ur.y); }

TEST(AnnotationBuildersTest, MarkupGivesOnePairPerPageInPageOrderWithOneQuadPerLine) {
  auto document = editortest::threePages();
  auto first = document->page(0);
  auto third = document->page(2);
  // Selected third page first: the pairs still follow the selection's page order.
  const pdf::TextSelection selection =
      joined({pdf::TextSelection::inRect(first, lineArea(0)), pdf::TextSelection::inRect(first, lineArea(1)),
              pdf::TextSelection::inRect(third, lineArea(2))});
  ASSERT_EQ(selection.pages().size(), 2u);

  struct Case {
    const char* subtype;
    float alpha;
  };
  for (const Case& c : {Case{"Highlight", 0.45f}, Case{"Underline", 1.0f}, Case{"StrikeOut", 1.0f}}) {
    SCOPED_TRACE(c.subtype);
    const std::vector<PageMarkup> pairs = markupDrafts(selection, c.subtype, markupYellow);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].page, first);
    EXPECT_EQ(pairs[1].page, third);
    for (const PageMarkup& pair : pairs) {
      EXPECT_EQ(pair.draft.subtype, c.subtype);
      EXPECT_EQ(pair.draft.color, markupYellow.withAlpha(c.alpha));
      EXPECT_EQ(pair.draft.bounds, selection.boundsForPage(*pair.page));
    }
    // Page 1 has two lines: each quad is its line's box relative to the bounds, the upper line first.
    const gfx::Rect bounds = pairs[0].draft.bounds;
    ASSERT_EQ(pairs[0].draft.quads.size(), 2u);
    for (int line = 0; line < 2; ++line) {
      const gfx::Rect lineBox = pdf::TextSelection::inRect(first, lineArea(line)).boundsForPage(*first);
      expectNear(quadBox(pairs[0].draft.quads[line]).offsetBy(bounds.x, bounds.y), lineBox);
    }
    EXPECT_EQ(pairs[1].draft.quads.size(), 1u);
  }
}

TEST(AnnotationBuildersTest, MarkupSkipsAPageWhereTheSelectionIsHalfAPointOrLess) {
  auto document = editortest::threePages();
  auto first = document->page(0);
  auto third = document->page(2);
  const pdf::TextSelection speck = pdf::TextSelection::inRect(third, editortest::kSpeckArea);
  ASSERT_FALSE(speck.isEmpty());
  const gfx::Rect speckBounds = speck.boundsForPage(*third);
  ASSERT_TRUE(speckBounds.width <= 0.5 || speckBounds.height <= 0.5);

  const std::vector<PageMarkup> pairs =
      markupDrafts(joined({pdf::TextSelection::inRect(first, lineArea(0)), speck}), "Highlight", markupYellow);
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0].page, first);
  EXPECT_TRUE(markupDrafts(speck, "Highlight", markupYellow).empty());
  EXPECT_TRUE(markupDrafts(pdf::TextSelection(), "Highlight", markupYellow).empty());
}

TEST(AnnotationBuildersTest, QuadPointsAreTopEdgeFirstRelativeToTheBounds) {
  const gfx::Rect bounds{100, 200, 50, 30};
  const gfx::Quad whole{{0, 30}, {50, 30}, {0, 0}, {50, 0}};
  struct Case {
    const char* what;
    std::vector<gfx::Rect> rectangles;
    std::vector<gfx::Quad> expected;
  };
  const std::vector<Case> cases{
      {"no rectangles: the whole bounds", {}, {whole}},
      {"the bounds themselves", {bounds}, {whole}},
      {"two lines, in order",
       {{100, 215, 50, 15}, {110, 200, 20, 10}},
       {{{0, 30}, {50, 30}, {0, 15}, {50, 15}}, {{10, 10}, {30, 10}, {10, 0}, {30, 0}}}},
      {"a rectangle of negative size is read standardised", {{150, 230, -50, -30}}, {whole}},
  };
  for (const Case& c : cases) EXPECT_EQ(quadPointsRelative(c.rectangles, bounds), c.expected) << c.what;
}

TEST(AnnotationBuildersTest, TextBoxAndNoteCarryTheirFixedLook) {
  const AnnotationDraft box = freeTextDraft({72, 600, 160, 28}, "Text", inkRed);
  EXPECT_EQ(box.subtype, "FreeText");
  EXPECT_EQ(box.bounds, (gfx::Rect{72, 600, 160, 28}));
  EXPECT_FALSE(box.color.has_value());
  EXPECT_EQ(box.font, (pdf::AnnotationFont{text::FontService::systemFont(14).postScriptName(), 14}));
  EXPECT_EQ(box.fontColor, inkRed);
  EXPECT_EQ(box.alignment, pdf::TextAlignment::left);
  EXPECT_EQ(box.borderWidth, 0.0f);
  EXPECT_EQ(box.contents, "Text");

  const AnnotationDraft note = noteDraft({300, 400}, markupYellow);
  EXPECT_EQ(note.subtype, "Text");
  EXPECT_EQ(note.bounds, (gfx::Rect{300, 378, 22, 22}));  // top-left corner at the point
  EXPECT_EQ(note.iconName, "Comment");
  EXPECT_EQ(note.contents, "");
  EXPECT_EQ(note.color, markupYellow);
}

gfx::Path line(gfx::Point from, gfx::Point to) {
  gfx::Path path;
  path.moveTo(from);
  path.lineTo(to);
  return path;
}

TEST(AnnotationBuildersTest, InkNeedsBoundsOverOnePointOnceGrownByTwiceTheWidth) {
  gfx::Path dot;
  dot.moveTo({50, 50});
  struct Case {
    const char* what;
    gfx::Path path;
    double width;
    std::optional<gfx::Rect> bounds;
  };
  const std::vector<Case> cases{
      {"a horizontal line of width 2 is 8 points high", line({100, 300}, {200, 300}), 2, gfx::Rect{96, 296, 108, 8}},
      {"a vertical line grown to exactly 1 point wide", line({10, 10}, {10, 90}), 0.25, std::nullopt},
      {"a vertical line grown just past 1 point", line({10, 10}, {10, 90}), 0.26, gfx::Rect{9.48, 9.48, 1.04, 81.04}},
      {"a dot of width 3 is a 12-point square", dot, 3, gfx::Rect{44, 44, 12, 12}},
      {"a dot of width 0.2 is too small", dot, 0.2, std::nullopt},
      {"an empty path", gfx::Path(), 5, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<AnnotationDraft> draft = inkDraft(c.path, inkRed, c.width);
    ASSERT_EQ(draft.has_value(), c.bounds.has_value());
    if (!draft) continue;
    expectNear(draft->bounds, *c.bounds);
    EXPECT_EQ(draft->subtype, "Ink");
    EXPECT_EQ(draft->color, inkRed);
    EXPECT_FLOAT_EQ(*draft->borderWidth, static_cast<float>(c.width));
  }

  // Strokes are stored relative to the bounds' origin, curves as straight lines through their end points,
  // one polyline per subpath.
  gfx::Path strokes;
  strokes.moveTo({100, 100});
  strokes.curveTo({150, 200}, {200, 0}, {250, 100});
  strokes.moveTo({100, 50});
  strokes.lineTo({120, 60});
  const auto draft = inkDraft(strokes, inkRed, 1);
  ASSERT_TRUE(draft);
  expectNear(draft->bounds, gfx::Rect::fromEdges(98, 48, 252, 102));
  EXPECT_EQ(draft->inkPaths,
            (std::vector<pdf::InkPath>{{{2, 52}, {152, 52}}, {{2, 2}, {22, 12}}}));
}

TEST(AnnotationBuildersTest, SignatureFitsIntoTwoHundredTwentyByNinetyAtTheClickAndIsNeverEnlarged) {
  const gfx::Point click{300, 100};
  struct Case {
    const char* what;
    std::vector<gfx::Path> paths;
    std::optional<gfx::Size> size;
  };
  const std::vector<Case> cases{
      {"440 x 90 goes to half size", {line({10, 10}, {450, 100})}, gfx::Size{220, 45}},
      {"100 x 40 keeps its size", {line({0, 0}, {60, 40}), line({60, 0}, {100, 10})}, gfx::Size{100, 40}},
      {"tall and thin is bound by the height", {line({0, 0}, {10, 180})}, gfx::Size{5, 90}},
      {"no strokes", {}, std::nullopt},
      {"strokes without points", {gfx::Path(), gfx::Path()}, std::nullopt},
      {"a flat stroke of 1 point height", {line({0, 0}, {200, 1})}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto draft = signatureDraft(c.paths, gfx::Rgba::black(), click);
    ASSERT_EQ(draft.has_value(), c.size.has_value());
    if (!draft) continue;
    expectNear(draft->bounds, gfx::Rect{click.x, click.y, c.size->width, c.size->height});
    EXPECT_EQ(draft->subtype, "Ink");
    EXPECT_EQ(draft->color, gfx::Rgba::black());
    EXPECT_FLOAT_EQ(*draft->borderWidth, 1.6f);
    EXPECT_EQ(draft->inkPaths.size(), c.paths.size());
  }

  // Scaled about the strokes' own corner, relative to the annotation's origin.
  const auto half = signatureDraft({line({10, 10}, {450, 100})}, gfx::Rgba::black(), click);
  ASSERT_TRUE(half);
  EXPECT_EQ(half->inkPaths, (std::vector<pdf::InkPath>{{{0, 0}, {220, 45}}}));
}

TEST(AnnotationBuildersTest, DraftsBecomeAnnotationsThatReadBackTheSame) {
  auto document = editortest::threePages();
  auto page = document->page(0);
  std::vector<AnnotationDraft> drafts{
      markupDrafts(pdf::TextSelection::inRect(page, lineArea(0)), "Highlight", markupYellow).at(0).draft,
      freeTextDraft({72, 500, 160, 28}, "Zażółć gęślą jaźń", inkRed),
      noteDraft({400, 700}, markupYellow),
      *inkDraft(line({100, 300}, {200, 350}), inkRed, 2),
  };
  for (const AnnotationDraft& draft : drafts) {
    SCOPED_TRACE(draft.subtype);
    auto annotation = makeAnnotation(draft);
    page->annotations().add(annotation);
    EXPECT_EQ(annotation->type(), draft.subtype);
    expectNear(annotation->bounds(), draft.bounds, 1e-3);
    if (draft.color) {
      ASSERT_TRUE(annotation->color());
      EXPECT_NEAR(annotation->color()->a, draft.color->a, 1e-3);
      EXPECT_NEAR(annotation->color()->g, draft.color->g, 1e-3);
    } else {
      EXPECT_FALSE(annotation->color());
    }
    EXPECT_EQ(annotation->quadPoints().size(), draft.quads.size());
    EXPECT_EQ(annotation->inkPaths().size(), draft.inkPaths.size());
    if (draft.font) {
      EXPECT_EQ(annotation->font(), draft.font);
    }
    EXPECT_EQ(annotation->contents(), draft.contents);
    EXPECT_EQ(annotation->iconName(), draft.iconName);
  }
  EXPECT_EQ(page->annotations().all().size(), drafts.size());
}

}  // namespace
}  // namespace editor
