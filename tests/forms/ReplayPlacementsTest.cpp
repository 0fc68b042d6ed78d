// Replay placements: the widget key, the value and font tests, the template and opened-bytes paths, and
// drawing a placement where MuPDF draws the same appearance.

#include <gtest/gtest.h>

#include <cmath>

#include "FixturePdf.h"
#include "FormFixture.h"
#include "PlacedGlyphs.h"
#include "forms/ReplayDrawing.h"
#include "forms/ReplayPlacements.h"
#include "platform/gfx/Context.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/Widget.h"

namespace forms::AppearanceReplay {
namespace {

using formstest::ref;
using ReplayRun = forms::AppearanceReplay::Run;  // gtest's Test::Run would hide the plain name

TEST(ReplayCacheKey, OneDecimalPerNumber) {
  struct Case {
    int page;
    gfx::Rect bounds;
    const char* key;
  };
  // Page, x, y, width and height are each written with one decimal: -0.26 becomes -0.3 and 0.06
  // becomes 0.1. Large numbers are written out without an exponent.
  const Case cases[] = {
      {0, {72, 700.5, 200, 18}, "0:72.0:700.5:200.0:18.0"},
      {0, {10, 10, 100, 20}, "0:10.0:10.0:100.0:20.0"},
      {0, {10.04, 10, 100, 20}, "0:10.0:10.0:100.0:20.0"},  // shares the key above
      {3, {-0.26, 1e6, 0.06, 18}, "3:-0.3:1000000.0:0.1:18.0"},
  };
  for (const Case& c : cases) EXPECT_EQ(cacheKey(c.page, c.bounds).toStdString(), c.key);
}

TEST(ReplayShowsValue, JoinedRunsAgainstTheValue) {
  // Only the texts matter to the comparison; font, size and position are fillers.
  const auto runs = [](std::initializer_list<QString> texts) {
    std::vector<ReplayRun> result;
    for (const QString& t : texts) result.push_back(ReplayRun{t, "Helv", 12, {}, 0, 0, 0, {}, {}});
    return result;
  };
  const QString nul(QChar(0));
  struct Case {
    std::vector<ReplayRun> runs;
    QString value;
    bool shows;
  };
  // The runs are joined without a separator and NULs are left out of account on both sides: "A"
  // NUL and "B" match "AB" NUL because both come down to "AB". Once nothing is left there is no
  // match, even against an empty value.
  const Case cases[] = {
      {runs({"Anna"}), "Anna", true},
      {runs({"Anna"}), "Ann", false},
      {runs({"An", "na"}), "Anna", true},
      {runs({QString::fromUtf8("Ren\u00e9e")}), QString::fromUtf8("Rene\u0301e"), true},  // canonically equal
      {runs({"AB" + nul + nul}), "AB", true},
      {runs({"A" + nul, "B"}), "AB" + nul, true},
      {runs({nul + nul}), "", false},  // nothing but NULs never matches
      {runs({nul}), nul + nul, false},
  };
  for (const Case& c : cases) EXPECT_EQ(showsValue(c.runs, c.value), c.shows) << c.value.toStdString();
}

// A text field "Name" whose widgets each have their own appearance stream.
struct WidgetSpec {
  std::string rect;     // "72 700 272 720"
  std::string content;  // the appearance stream
  std::string value;
  std::string bbox;
  std::string matrix;  // empty: none
};
// The default box of 200 by 20 has the size of the rectangle most tests use, so the appearance is
// then drawn at its own scale.
WidgetSpec spec(std::string rect, std::string content, std::string value = "Anna", std::string bbox = "0 0 200 20",
                std::string matrix = {}) {
  return {std::move(rect), std::move(content), std::move(value), std::move(bbox), std::move(matrix)};
}

core::Bytes widgetDocument(const std::vector<WidgetSpec>& widgets) {
  formstest::FixturePdf pdf;
  const int helv = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  std::vector<int> numbers;
  std::string fields;
  int n = 0;
  // Each widget is a field of its own (Name1, Name2 and so on) with its own appearance stream. All
  // go on one page in the given order, so widgetAt(document, 0, i) is the widget of widgets[i].
  for (const WidgetSpec& w : widgets) {
    std::string entries = "/Type /XObject /Subtype /Form /BBox [" + w.bbox + "] /Resources << /Font << /Helv " +
                          ref(helv) + " >> >>";
    if (!w.matrix.empty()) entries += " /Matrix [" + w.matrix + "]";
    const int ap = pdf.addStream(entries, core::bytesOf(w.content));
    numbers.push_back(pdf.add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (Name" + std::to_string(++n) + ") /V (" +
                              w.value + ") /Rect [" + w.rect + "] /DA (/Helv 12 Tf 0 g) /AP << /N " + ref(ap) + " >> >>"));
    fields += ref(numbers.back()) + " ";
  }
  return formstest::formDocument(pdf, {numbers},
                                 "/Fields [" + fields + "] /DA (/Helv 12 Tf 0 g) /DR << /Font << /Helv " + ref(helv) + " >> >>");
}

// The text starts at 2, 5 in the appearance box. Tests below derive their expected origins from
// these two numbers.
const std::string kAnna = "/Tx BMC q BT /Helv 12 Tf 0 g 2 5 Td (Anna) Tj ET Q EMC";

TEST(ReplayPlacements, FollowsTheValueAwayAndBack) {
  const core::Bytes bytes = widgetDocument({spec("72 700 272 720", kAnna)});
  auto document = formstest::openDocument(bytes);
  // The same bytes serve as document and as template, so the replay is of the appearance the
  // document was opened with.
  prepare(*document, bytes);
  auto widget = formstest::widgetAt(*document, 0, 0);

  const auto shown = placement(*widget);
  ASSERT_TRUE(shown);
  ASSERT_EQ(shown->runs.size(), 1u);
  EXPECT_EQ(shown->runs[0].text, "Anna");
  EXPECT_EQ(shown->bbox, (gfx::Rect{0, 0, 200, 20}));

  ASSERT_TRUE(widget->setStringValue("Ann"));
  EXPECT_FALSE(placement(*widget));  // the live stream now shows "Ann"; the replay is of the opened one
  ASSERT_TRUE(widget->setStringValue("Anna"));
  EXPECT_TRUE(placement(*widget));
  // Replay data is kept per document ID outside the document, so each test drops what it prepared.
  forgetDocument(document->stableID());
}

TEST(ReplayPlacements, TemplateThatIsNoPdfFallsBackToTheOpenedPage) {
  const core::Bytes bytes = widgetDocument({spec("72 700 272 720", kAnna)});
  auto document = formstest::openDocument(bytes);
  // Bytes that do not parse as a PDF must not stop the lookup.
  prepare(*document, core::bytesOf("not a pdf"));
  const auto found = placement(*formstest::widgetAt(*document, 0, 0));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->runs[0].text, "Anna");
  forgetDocument(document->stableID());
}

TEST(ReplayPlacements, TemplateWinsOverTheOpenedPageUntilForgotten) {
  // Opened without appearance text; the template (a package's original, say) has it.
  const core::Bytes opened = widgetDocument({spec("72 700 272 720", "/Tx BMC EMC")});
  const core::Bytes templateBytes = widgetDocument({spec("72 700 272 720", kAnna)});
  auto document = formstest::openDocument(opened);
  auto widget = formstest::widgetAt(*document, 0, 0);
  EXPECT_FALSE(placement(*widget));  // a miss, remembered
  prepare(*document, templateBytes);  // drops it with the rest of the table
  EXPECT_TRUE(placement(*widget));
  forgetDocument(document->stableID());
  // With the template gone, the lookup goes back to the opened page, whose stream draws no text.
  EXPECT_FALSE(placement(*widget));
  // The lookup just made can leave a remembered miss again, as the first one did, so the table is
  // dropped once more.
  forgetDocument(document->stableID());
}

TEST(ReplayPlacements, NoDrawingFontNoPlacement) {
  const core::Bytes bytes = widgetDocument({spec("72 700 272 720", "BT /NoSuchFontAnywhere 12 Tf 2 5 Td (Anna) Tj ET")});
  auto document = formstest::openDocument(bytes);
  prepare(*document, bytes);
  // A placement needs a font that can be drawn with, while the replay below only interprets the
  // stream. The same widget therefore fails here and succeeds there.
  EXPECT_FALSE(placement(*formstest::widgetAt(*document, 0, 0)));
  EXPECT_TRUE(replayAnnotation(*formstest::widgetAt(*document, 0, 0)));  // the stream itself replays
  forgetDocument(document->stableID());
}

TEST(ReplayPlacements, NulPaddedStreamsAndNulOnlyStreams) {
  // The doubled backslashes reach the file as PDF octal escapes, so each \000 is a NUL character
  // in the shown string. The first stream matches "AB" once they are ignored; the second has no
  // text left and finds no placement even though its value is empty.
  const core::Bytes bytes = widgetDocument({spec("72 700 272 720", "BT /Helv 12 Tf 2 5 Td (AB\\000\\000) Tj ET", "AB"),
                                            spec("72 600 272 620", "BT /Helv 12 Tf 2 5 Td (\\000\\000) Tj ET", "")});
  auto document = formstest::openDocument(bytes);
  prepare(*document, bytes);
  EXPECT_TRUE(placement(*formstest::widgetAt(*document, 0, 0)));
  EXPECT_FALSE(placement(*formstest::widgetAt(*document, 0, 1)));
  forgetDocument(document->stableID());
}

TEST(ReplayPlacements, WidgetsLessThanATenthApartShareOneEntry) {
  // Both left edges, 10 and 10.04, are written as 10.0 in the cache key. The second widget's own
  // stream shows Bob while its value is Anna, so it could not match by itself.
  const core::Bytes bytes = widgetDocument({spec("10 10 110 30", kAnna), spec("10.04 10 110.04 30", "BT /Helv 12 Tf 2 5 Td (Bob) Tj ET")});
  auto document = formstest::openDocument(bytes);
  prepare(*document, bytes);
  const auto first = replayAnnotation(*formstest::widgetAt(*document, 0, 0));
  const auto second = replayAnnotation(*formstest::widgetAt(*document, 0, 1));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, *second);  // both find the first /Annots entry within 2 points
  const auto shared = placement(*formstest::widgetAt(*document, 0, 1));
  ASSERT_TRUE(shared);
  // The placement found for the second widget is the first one's, which does show Anna.
  EXPECT_EQ(shared->runs[0].text, "Anna");
  forgetDocument(document->stableID());
}

TEST(ReplayPlacements, AnythingButAWidgetOnAPageHasNone) {
  // Created on its own and never put on a page, so there is no page entry to replay.
  auto note = pdf::Annotation::create("FreeText", {0, 0, 10, 10});
  EXPECT_FALSE(placement(*note));
  EXPECT_FALSE(replayAnnotation(*note));
}

// --- drawing

Placement onePlacement(std::vector<ReplayRun> runs, gfx::Rect bbox = {0, 0, 100, 20}, gfx::Affine matrix = {}) {
  return Placement{std::move(runs), bbox, matrix};
}

// The number of advances sets how many characters are drawn, so give one per character unless the
// run is meant to stop early. The colour stays at the run's default and no clip is set.
ReplayRun helvRun(const QString& text, gfx::Point origin, std::vector<double> advances, double size = 10) {
  ReplayRun run;
  run.text = text;
  run.fontName = "Helv";
  run.fontSize = size;
  run.origin = origin;
  run.advances = std::move(advances);
  return run;
}

TEST(ReplayDrawing, MappingTable) {
  struct Case {
    const char* what;
    gfx::Rect bbox;
    gfx::Affine matrix;
    gfx::Rect target;
    double sx, sy;
    gfx::Point from, to;
  };
  // The scale is the target's size over the box's size, and the box's corner is subtracted before
  // scaling. Doubled: 200 / 100 = 2, so x = 50 + 2 * 2 = 54 and y = 700 + 5 * 2 = 710. The box 1
  // point wide keeps scale 1 in x instead of stretching 200 times. The offset box maps 12, 15 to
  // 12 - 10 = 2 and 15 - 10 = 5.
  const Case cases[] = {
      {"doubled", {0, 0, 100, 20}, {}, {50, 700, 200, 40}, 2, 2, {2, 5}, {54, 710}},
      {"thin box keeps x", {0, 0, 1, 20}, {}, {50, 700, 200, 40}, 1, 2, {0.5, 5}, {50.5, 710}},
      {"offset box", {10, 10, 100, 20}, {}, {0, 0, 100, 20}, 1, 1, {12, 15}, {2, 5}},
      {"quarter turn", {0, 0, 100, 20}, {0, 1, -1, 0, 0, 0}, {0, 0, 40, 100}, 2, 1, {2, 5}, {30, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PlacementMapping m(onePlacement({}, c.bbox, c.matrix), c.target);
    EXPECT_DOUBLE_EQ(m.sx, c.sx);
    EXPECT_DOUBLE_EQ(m.sy, c.sy);
    // The matrix applies before the box is fitted. The quarter turn sends x, y to -y, x, so the
    // box becomes 20 wide, from -20 to 0, and 100 high. Scales are then 40 / 20 = 2 and 100 / 100
    // = 1, and the point 2, 5 goes to -5, 2 and on to (-5 + 20) * 2 = 30 and 2.
    const gfx::Point p = m.map(c.from);
    EXPECT_NEAR(p.x, c.to.x, 1e-9);
    EXPECT_NEAR(p.y, c.to.y, 1e-9);
  }
}

TEST(ReplayDrawing, OriginsScaleAndGlyphsKeepTheirSize) {
  // The default box of 100 by 20 is drawn into 200 by 40, so positions double: 2, 5 lands at 50 +
  // 4, 700 + 10.
  const Placement p = onePlacement({helvRun("AB", {2, 5}, {7, 6})});
  const auto glyphs = formstest::drawnGlyphs([&](gfx::Context& c) { draw(p, c, {50, 700, 200, 40}); });
  ASSERT_EQ(formstest::charactersOf(glyphs), U"AB");
  EXPECT_NEAR(glyphs[0].x, 54, 1e-3);
  EXPECT_NEAR(glyphs[0].y, 710, 1e-3);
  EXPECT_NEAR(glyphs[1].x, 54 + 2 * 7, 1e-3);  // each advance doubled
  EXPECT_NEAR(glyphs[1].y, 710, 1e-3);
  EXPECT_NEAR(glyphs[0].size, 10, 1e-3);  // not 20
}

TEST(ReplayDrawing, StopsAtTheLastAdvanceAndSkipsRunsWithoutFonts) {
  ReplayRun unknown = helvRun("zz", {2, 12}, {5, 5});
  unknown.fontName = "NoSuchFontAnywhere";
  // The first run has three characters but two advances, so C is not drawn. The run with the
  // unknown font is left out whole, and the one after it is still drawn.
  const Placement p = onePlacement({helvRun("ABC", {2, 5}, {7, 6}), unknown, helvRun("D", {50, 5}, {7})});
  const auto glyphs = formstest::drawnGlyphs([&](gfx::Context& c) { draw(p, c, {0, 0, 100, 20}); });
  EXPECT_EQ(formstest::charactersOf(glyphs), U"ABD");
}

TEST(ReplayDrawing, NearBlackRule) {
  const gfx::Rgba grey = gfx::Rgba::fromBytes(35, 31, 32);
  struct Case {
    double r, g, b;
    double size;
    const char* font;
    gfx::Rgba expected;
  };
  // Black turns into the dark grey only when red, green and blue are each below 0.02. A single
  // component at or above that keeps the run's own colour, as 0.5 red does.
  const Case cases[] = {
      {0.01, 0.01, 0.01, 12, "Helv", grey},
      {0, 0, 0, 12, "Helv", grey},
      {0.5, 0, 0, 12, "Helv", {0.5f, 0, 0, 1}},
      {0.01, 0.01, 0.02, 12, "Helv", {0.01f, 0.01f, 0.02f, 1}},  // 0.02 is not below 0.02
      {0, 0, 0, 40, "DOTTED", grey},  // one RGB space here, so the dotted rule gives the same grey
      {0, 0, 0, 39.9, "Dotted", grey},
  };
  for (const Case& c : cases) {
    ReplayRun run = helvRun("A", {0, 0}, {1}, c.size);
    run.fontName = c.font;
    run.red = c.r, run.green = c.g, run.blue = c.b;
    EXPECT_EQ(runFillColor(run), c.expected) << c.r << " " << c.size;
  }
}

TEST(ReplayDrawing, ClipIsMappedAndEndsWithItsRun) {
  // Ten letters at advances of 9, doubled to 18, put the last start at 54 + 9 * 18 = 216, so the
  // line runs well past the clip and the test would notice if it were not applied.
  ReplayRun clipped = helvRun("WWWWWWWWWW", {2, 5}, std::vector<double>(10, 9), 12);
  clipped.clip = gfx::Rect{0, 0, 50, 20};
  std::optional<gfx::Rect> inside;
  {
    auto c = gfx::Context::forBounds(inside);
    draw(onePlacement({clipped}), c, {50, 700, 200, 40});
    c.finish();
  }
  ASSERT_TRUE(inside);
  // The clip of 50 by 20 is scaled like the origins: x from 50 to 50 + 2 * 50 = 150, y from 700 to
  // 700 + 2 * 20 = 740.
  EXPECT_GE(inside->minX(), 50 - 1e-3);
  EXPECT_GE(inside->minY(), 700 - 1e-3);
  EXPECT_LE(inside->maxX(), 150 + 1e-3);
  EXPECT_LE(inside->maxY(), 740 + 1e-3);

  std::optional<gfx::Rect> both;
  {
    auto c = gfx::Context::forBounds(both);
    // The second run starts beyond the first one's clip, so it would vanish if that clip were
    // still in force.
    draw(onePlacement({clipped, helvRun("W", {80, 5}, {9}, 12)}), c, {50, 700, 200, 40});
    c.finish();
  }
  ASSERT_TRUE(both);
  EXPECT_GT(both->maxX(), 200);  // the second run at 50 + 160 is not clipped
}

// MuPDF draws the widget from the file; the replay must put the first glyph where MuPDF does.
TEST(ReplayDrawing, FirstGlyphWhereMuPdfDrawsTheAppearance) {
  struct Case {
    const char* what;
    WidgetSpec widget;
    gfx::Rect bounds;
  };
  // Expected starts can be traced by hand. Stretched box: scale 2 gives 72 + 4, 600 + 10. Offset
  // box: 14 - 10 and 19 - 10 give 104, 509. Quarter turn: the matrix sends 2, 5 to 20 - 5, 2,
  // which gives 72 + 15 = 87 and 302.
  const Case cases[] = {
      {"same size", spec("72 700 272 720", kAnna), {72, 700, 200, 20}},
      {"stretched box", spec("72 600 472 640", kAnna), {72, 600, 400, 40}},
      {"offset box", spec("100 500 300 520", "BT /Helv 11 Tf 14 19 Td (Anna) Tj ET", "Anna", "10 10 210 30"), {100, 500, 200, 20}},
      {"quarter turn", spec("72 300 92 500", kAnna, "Anna", "0 0 200 20", "0 1 -1 0 20 0"), {72, 300, 20, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const core::Bytes bytes = widgetDocument({c.widget});
    auto document = formstest::openDocument(bytes);
    prepare(*document, bytes);
    auto widget = formstest::widgetAt(*document, 0, 0);
    const auto found = placement(*widget);
    ASSERT_TRUE(found);
    // The replay draws into the widget's rectangle, given in page space, so its origins can be
    // compared directly with those from the page.
    const auto ours = formstest::drawnGlyphs([&](gfx::Context& ctx) { draw(*found, ctx, c.bounds); });
    const auto theirs = formstest::pageGlyphs(*document->page(0));
    ASSERT_FALSE(ours.empty());
    ASSERT_FALSE(theirs.empty());
    EXPECT_EQ(ours[0].character, U'A');
    EXPECT_EQ(theirs[0].character, U'A');
    // Positions are compared but sizes are not: in the stretched box MuPDF scales the glyphs with
    // the appearance, while the replay keeps the run's size.
    EXPECT_NEAR(ours[0].x, theirs[0].x, 0.5);
    EXPECT_NEAR(ours[0].y, theirs[0].y, 0.5);

    ASSERT_TRUE(widget->setStringValue("Bert"));
    // A changed value withdraws the placement whatever the box and matrix are.
    EXPECT_FALSE(placement(*widget));
    // Each pass opens a document of its own, so it is forgotten inside the loop.
    forgetDocument(document->stableID());
  }
}

}  // namespace
}  // namespace forms::AppearanceReplay
