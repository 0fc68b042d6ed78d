// The text-box editor's geometry and the /DA text a font change writes.

#include <gtest/gtest.h>

#include <clocale>

#include "editor/FreeTextDefaultAppearance.h"
#include "editor/FreeTextEditorMetrics.h"

namespace editor {
namespace {

using FreeTextEditorMetrics::AlignmentKind;

// Checks origin and size one by one, so a failure names the value that is off, with the label
// telling which case it was.
void expectRect(const gfx::Rect& actual, const gfx::Rect& expected, const std::string& label) {
  EXPECT_DOUBLE_EQ(actual.x, expected.x) << label;
  EXPECT_DOUBLE_EQ(actual.y, expected.y) << label;
  EXPECT_DOUBLE_EQ(actual.width, expected.width) << label;
  EXPECT_DOUBLE_EQ(actual.height, expected.height) << label;
}

// A quarter turn swaps the box's sides about its centre: 100 x 40 around (60, 40) becomes 40 x
// 100, starting at 60 - 20 = 40 and 40 - 50 = -10. The frame is not pushed back to positive
// coordinates. The angle is the reduced rotation negated, so 450 becomes 90 and then -90.
TEST(FreeTextEditorMetrics, EditorFrameTurnsWithThePageAroundTheBoxCentre) {
  const gfx::Rect box{10, 20, 100, 40};  // centre (60, 40)
  struct Case {
    int rotation;
    gfx::Rect frame;
    double angle;
  };
  const Case cases[] = {
      {0, box, 0},
      {90, {40, -10, 40, 100}, -90},
      {180, box, -180},
      {270, {40, -10, 40, 100}, -270},
      {-90, {40, -10, 40, 100}, -270},  // reduced to 270
      {450, {40, -10, 40, 100}, -90},
      {45, box, 0},  // not a quarter turn: none
      {360, box, 0},
  };
  for (const Case& c : cases) {
    const FreeTextEditorMetrics::Frame frame = FreeTextEditorMetrics::editorFrame(c.rotation, box);
    expectRect(frame.frame, c.frame, "rotation " + std::to_string(c.rotation));
    EXPECT_EQ(frame.rotation, c.angle) << c.rotation;
    // The centre must hold for every rotation, whatever frame the table expects; otherwise the
    // editor would sit beside its box on a turned page.
    EXPECT_DOUBLE_EQ(frame.frame.midX(), box.midX()) << c.rotation;
    EXPECT_DOUBLE_EQ(frame.frame.midY(), box.midY()) << c.rotation;
  }
}

// The page's sides are swapped before dividing when it is turned by 90 or 270. A 200 x 100 page in
// a 200 x 400 view gives 200 / 100 and 400 / 200, both 2; unswapped sides would give 1 and 4, a
// mean of 2.5.
TEST(FreeTextEditorMetrics, ScaleIsTheMeanRatioWithTurnedSidesAndAFloor) {
  struct Case {
    int rotation;
    gfx::Size page;
    gfx::Size view;
    double scale;
  };
  const Case cases[] = {
      {0, {200, 100}, {400, 200}, 2},
      {0, {200, 100}, {400, 220}, 2.1},  // mean of 2 and 2.2
      {90, {200, 100}, {200, 400}, 2},    // the page shows 100 wide, 200 high
      {270, {200, 100}, {200, 400}, 2},
      {0, {200, 100}, {2, 100}, 1},       // one ratio at 0.01: the larger
      {0, {200, 100}, {0, 0}, 0.05},      // nothing shown: the floor
      {0, {0, 0}, {1, 1}, 100},           // an empty page counts as 0.01 wide and high
  };
  // A small tolerance is used because ratios such as 2.1 have no exact binary form.
  for (const Case& c : cases)
    EXPECT_NEAR(FreeTextEditorMetrics::scale(c.rotation, c.page, c.view), c.scale, 1e-9)
        << c.rotation << " " << c.view.width << "x" << c.view.height;
}

// Left and right alignment take the inset from one side, centring from both: 6 on each side of 100
// leaves 88. At the cap, centring gives up 25 on each side, so half the width remains for every
// kind. A top of 30 in a height of 20 is held at 19, which leaves one row, so the rectangle never
// becomes empty.
TEST(FreeTextEditorMetrics, TextRectKeepsTheTextInsideTheEditor) {
  struct Case {
    AlignmentKind kind;
    double width, height, top, inset;
    gfx::Rect rect;
  };
  const Case cases[] = {
      {AlignmentKind::left, 100, 20, 30, 80, {50, 19, 50, 1}},  // inset capped at half, top at the last row
      {AlignmentKind::centre, 100, 20, 30, 80, {25, 19, 50, 1}},
      {AlignmentKind::right, 100, 20, 30, 80, {0, 19, 50, 1}},
      {AlignmentKind::left, 100, 20, 4, 6, {6, 4, 94, 16}},
      {AlignmentKind::centre, 100, 20, 4, 6, {6, 4, 88, 16}},
      {AlignmentKind::left, 100, 20, -5, -3, {0, 0, 100, 20}},  // negative top and inset count as 0
      {AlignmentKind::left, 0, 0, 0, 0, {0, 0, 1, 1}},          // an empty editor counts as 1 x 1
  };
  for (const Case& c : cases)
    expectRect(FreeTextEditorMetrics::textRect(c.kind, c.width, c.height, c.top, c.inset), c.rect,
               "kind " + std::to_string(int(c.kind)) + " top " + std::to_string(c.top));
}

// The new text is the escaped name, the size and Tf, followed by whatever came after the first "Tf
// " in the old text. Anything before that is discarded, including a colour such as "0.2 g". If
// nothing but blanks would follow, black "0 g" is written.
TEST(FreeTextDefaultAppearance, NameSizeTfAndTheOldColour) {
  struct Case {
    std::string name;
    double size;
    std::optional<std::string> old;
    std::string expected;
  };
  // Names are escaped byte by byte in UTF-8, so one letter can give two escapes: ż becomes #C5#BC.
  // The expected strings therefore depend on this source being read as UTF-8.
  const Case cases[] = {
      {"Helvetica-Bold", 10.5, "/Helv 12 Tf 0 0 1 rg", "/Helvetica-Bold 10.5 Tf 0 0 1 rg"},
      {"Helvetica-Bold", 10.5, std::nullopt, "/Helvetica-Bold 10.5 Tf 0 g"},
      {"Helvetica", 14, "/Helv 12 Tf", "/Helvetica 14 Tf 0 g"},                 // nothing after Tf
      {"Helvetica", 14, "/Helv 12 Tf \t ", "/Helvetica 14 Tf 0 g"},             // only blanks after it
      {"Helvetica", 14, "0.2 g /Helv 12 Tf\t1 0 0 rg ", "/Helvetica 14 Tf 0 g"}, // "Tf" then a tab: no "Tf "
      {"Helvetica", 14, "/A 9 Tf 1 g /B 8 Tf 0 g", "/Helvetica 14 Tf 1 g /B 8 Tf 0 g"},  // the first "Tf "
      {"Times-Roman", 0.25, std::nullopt, "/Times-Roman 1 Tf 0 g"},             // at least 1 point
      {"Times-Roman", 12.3456789, std::nullopt, "/Times-Roman 12.3457 Tf 0 g"}, // six digits
      {"Times-Roman", 1234567, std::nullopt, "/Times-Roman 1.23457e+06 Tf 0 g"},
      {"DejaVu Sans(Bold)", 9, std::nullopt, "/DejaVu#20Sans#28Bold#29 9 Tf 0 g"},  // delimiters escaped
      {"ZażółćGęślą", 9, std::nullopt, "/Za#C5#BC#C3#B3#C5#82#C4#87G#C4#99#C5#9Bl#C4#85 9 Tf 0 g"},
  };
  for (const Case& c : cases) EXPECT_EQ(defaultAppearanceString(c.name, c.size, c.old), c.expected) << c.name;
}

// German writes 10.5 with a decimal comma, so number formatting that followed the locale would
// give "10,5" and fail here.
TEST(FreeTextDefaultAppearance, SizesIgnoreTheLocale) {
  const char* previous = std::setlocale(LC_ALL, nullptr);
  // Copied into a string because a later setlocale call may overwrite the text the pointer refers
  // to.
  const std::string saved = previous ? previous : "C";
  // A failed setlocale leaves the locale as it was, so the skip has nothing to restore.
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  const std::string written = defaultAppearanceString("Helvetica-Bold", 10.5, std::nullopt);
  // The locale belongs to the whole process, so it is put back before the result is checked and
  // before later tests run.
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(written, "/Helvetica-Bold 10.5 Tf 0 g");
}

}  // namespace
}  // namespace editor
