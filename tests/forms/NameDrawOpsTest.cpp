/*
 * Follows a field value on its way to a drawing operation. The widget's name, size and own
 * alignment decide the placement; the resulting inset narrows the width that the font size is
 * fitted to, and the font is picked by name with a fallback. makeNameDrawOps combines these for
 * every widget of a filled field and carries over its colours, comb and rotation. The helpers are
 * tested first, so when one of them fails, look there before the operations at the end.
 */
#include "forms/NameDrawOps.h"

#include <gtest/gtest.h>

#include <cmath>

#include "forms/NameFitting.h"
#include "forms/NamePainting.h"
#include "platform/text/Layout.h"

namespace forms {
namespace {

using DocumentFont::Alignment;

// The arguments of namePlacement in their order, followed by the alignment and inset expected from
// them.
struct PlacementCase {
  const char* name;
  gfx::Rect bounds;
  std::optional<Alignment> fieldAlignment;
  bool alignmentCentered;
  bool usesDocumentFonts;
  NamePlacement expected;
};

// Order matters in this table: a widget's own left alignment beats the centred flag, and a letter
// box is centred at any size. For wide, low student fields the inset agrees with a tenth of the
// width kept between 36 and 56: 300 gives 36, 450 gives 45 and 600 gives 56. The rectangle with
// height -60 must behave like one of height 60. Other fields are centred only above both 200 in
// width and 90 in height, which the last rows check from either side.
TEST(NamePlacement, FirstApplyingRowOfTheTableWins) {
  const PlacementCase cases[] = {
      // row 1: the widget's own alignment, only with document fonts
      {"Notes", {0, 0, 100, 20}, Alignment::right, false, true, {Alignment::right, 2}},
      {"Notes", {0, 0, 100, 20}, Alignment::left, true, true, {Alignment::left, 8}},
      {"Notes", {0, 0, 100, 20}, Alignment::center, false, true, {Alignment::center, 2}},
      {"Notes", {0, 0, 100, 20}, Alignment::right, false, false, {Alignment::left, 8}},
      // row 2: centred widget
      {"Notes", {0, 0, 100, 20}, std::nullopt, true, true, {Alignment::center, 2}},
      // row 3: letter boxes whatever their size
      {"S2L5", {0, 0, 12, 14}, std::nullopt, false, true, {Alignment::center, 2}},
      {"S2L5", {0, 0, 600, 300}, std::nullopt, false, false, {Alignment::center, 2}},
      // rows 4 to 6: student name fields by size
      {"Student 12", {0, 0, 300, 80}, std::nullopt, false, true, {Alignment::center, 2}},
      {"Student 12", {0, 0, 300, 60}, std::nullopt, false, true, {Alignment::left, 36}},
      {"Student 12", {0, 0, 450, 60}, std::nullopt, false, true, {Alignment::left, 45}},
      {"Student 12", {0, 0, 600, 50}, std::nullopt, false, true, {Alignment::left, 56}},
      {"Student 12", {0, 0, 250, 50}, std::nullopt, false, true, {Alignment::left, 8}},
      {"Student 12", {0, 0, 200, 60}, std::nullopt, false, true, {Alignment::left, 8}},
      {"Student 12", {0, 0, 300, 70}, std::nullopt, false, true, {Alignment::left, 8}},
      {"Student 12", {0, 60, 300, -60}, std::nullopt, false, true, {Alignment::left, 36}},
      // rows 7 and 8: any other name
      {"Student X", {0, 0, 250, 100}, std::nullopt, false, true, {Alignment::center, 2}},
      {"Student 3a", {0, 0, 150, 100}, std::nullopt, false, true, {Alignment::left, 8}},
      {"Notes", {0, 0, 200, 100}, std::nullopt, false, true, {Alignment::left, 8}},
      {"Notes", {0, 0, 201, 90}, std::nullopt, false, true, {Alignment::left, 8}},
      {"Notes", {0, 0, 201, 91}, std::nullopt, false, true, {Alignment::center, 2}},
  };
  for (const PlacementCase& c : cases) {
    const NamePlacement p = namePlacement(c.name, c.bounds, c.fieldAlignment, c.alignmentCentered, c.usesDocumentFonts);
    EXPECT_EQ(p.alignment, c.expected.alignment) << c.name << " " << c.bounds.width << "x" << c.bounds.height;
    EXPECT_DOUBLE_EQ(p.leadingInset, c.expected.leadingInset) << c.name << " " << c.bounds.width << "x" << c.bounds.height;
  }
}

TEST(NameFitting, AvailableHeightAndWidth) {
  // Fields below 80 lose 10 points and taller ones 6, never leaving less than 8. So 79.5 gives
  // 69.5 but 80 gives 74, a jump at the limit.
  const std::pair<double, double> heights[] = {{14, 8}, {18, 8}, {30, 20}, {79.5, 69.5}, {80, 74}, {100, 94}, {0, 8}};
  for (const auto& [field, available] : heights) EXPECT_DOUBLE_EQ(availableNameHeight(field), available) << field;
  // The width loses the leading inset and a fixed 8 on the other side: 100 - 8 - 8 = 84.
  EXPECT_DOUBLE_EQ(availableNameWidth(100, 8), 84);
  // 20 - 10 - 8 would be 2, which is raised to the minimum of 4.
  EXPECT_DOUBLE_EQ(availableNameWidth(20, 10), 4);
  // 300 - 36 - 8 = 256; taking the inset off both sides would give 228.
  EXPECT_DOUBLE_EQ(availableNameWidth(300, 36), 256);
}

TEST(NameFitting, EmptyTextTakesTheAvailableHeightOrTheSmallerPreferredSize) {
  FormTextStyle style;
  // Height 30 leaves 20. The factor 0.86 used for real text does not apply to an empty value.
  EXPECT_DOUBLE_EQ(fittedFontSize(u"", {0, 0, 100, 30}, 8, style), 20);
  style.fontSize = 12;
  EXPECT_DOUBLE_EQ(fittedFontSize(u"", {0, 0, 100, 30}, 8, style), 12);
  style.fontSize = 40;
  EXPECT_DOUBLE_EQ(fittedFontSize(u"", {0, 0, 100, 30}, 8, style), 20);
}

TEST(NameFitting, StartSizeIsReturnedWhenItFits) {
  const FormTextStyle style;
  // A = 20: the cap is 0.86 x 20 = 17.2, which a short name in a wide field fits.
  EXPECT_DOUBLE_EQ(fittedFontSize(u"Ann", {0, 0, 400, 30}, 8, style), 0.86 * 20);
  // Preferred size below the cap.
  FormTextStyle preferred;
  preferred.fontSize = 11;
  // A preferred size is taken as it is when it fits; it isn't enlarged to fill the field.
  EXPECT_DOUBLE_EQ(fittedFontSize(u"Ann", {0, 0, 400, 30}, 8, preferred), 11);
}

TEST(NameFitting, PreferredSizeInAFieldTooLowForItStaysAtMostTheCap) {
  FormTextStyle style;
  style.fontSize = 14;
  // Height 14 leaves the minimum of 8, so the cap of 0.86 x 8 overrides the preferred 14.
  const double size = fittedFontSize(u"Jo", {0, 0, 200, 14}, 8, style);
  // A = 8 and the start size 6.88 fits at once: returned unchanged although below 8.
  EXPECT_DOUBLE_EQ(size, 0.86 * 8);
  // Too wide at 6.88: the halvings run between 8 and 6.88, where nothing fits either, and give 8.
  EXPECT_DOUBLE_EQ(fittedFontSize(u"Jo Jo Jo Jo Jo Jo Jo Jo Jo", {0, 0, 60, 14}, 8, style), 8);
}

TEST(NameFitting, LongValueInANarrowFieldEndsAtEight) {
  const FormTextStyle style;
  // Only 60 - 8 - 8 = 44 points are available, far too few for this name even at 8. The result is
  // a lower limit here, so a caller can't take it as proof that the text fits.
  EXPECT_DOUBLE_EQ(fittedFontSize(u"Maximilian Alexander Konstantinopoulos-Wojciechowska", {0, 0, 60, 30}, 8, style), 8);
}

TEST(NameFitting, HalvingsFindTheLargestSizeThatFits) {
  const FormTextStyle style;
  // Wide letters: the start size, 184 / (0.78 x 10), is too wide for the field.
  const gfx::Rect field{0, 0, 200, 40};
  // The available width is 184, so the start size is 184 / 7.8, about 23.6. That lies below the
  // height cap of 0.86 x 30 = 25.8, which makes the width the deciding limit.
  const QString name = QStringLiteral("WWWWWWWWWW");
  const double size = fittedFontSize(name, field, 8, style);
  EXPECT_GT(size, 8);
  EXPECT_LT(size, availableNameWidth(200, 8) / (0.78 * 10));
  const double width = availableNameWidth(200, 8);
  // Repeats the width measure of the fitting: the laid-out width rounded up, plus 2. If the
  // fitting's measure changes, this has to change with it.
  const auto layoutWidth = [&](double s) {
    return std::ceil(text::Layout(name, nameFont(name, s, style)).typographicWidth()) + 2;
  };
  EXPECT_LE(layoutWidth(size), width);
  // The halvings only come close to the best size, so the test asks that a size 0.1 percent larger
  // is already too wide.
  EXPECT_GT(layoutWidth(size * 1.001), width) << "a bigger size would not fit";
}

TEST(NameFitting, TallFieldsTestInkShortFieldsTestTheFace) {
  const FormTextStyle style;
  // "x" has little ink height: in a tall field its ink decides, so the size can grow past what the face's
  // ascender and descender would allow in a short field of the same available height.
  const double tall = fittedFontSize(u"xxxx", {0, 0, 400, 90}, 8, style);   // A = 84
  const double shortField = fittedFontSize(u"xxxx", {0, 0, 400, 89}, 8, style);  // A = 83
  EXPECT_DOUBLE_EQ(tall, 0.86 * 84) << "the ink of lower-case x fits at the cap";
  const text::Font face = nameFont(u"", shortField, style);
  // The descender is negative, so subtracting it gives the full height of the face. The small
  // margin absorbs rounding.
  EXPECT_LE(face.ascender() - face.descender(), 83 + 1e-9);
  EXPECT_LT(shortField, tall);
  // Spaces only have no ink: a tall field then tests layout width and the size itself.
  const double spaces = fittedFontSize(u"   ", {0, 0, 400, 100}, 8, style);
  // Height 100 leaves 94, and nothing but the cap limits the size.
  EXPECT_DOUBLE_EQ(spaces, 0.86 * 94);
}

TEST(NameFont, FallsBackToHelveticaThenTheSystemFont) {
  FormTextStyle style;
  style.fontName = "QzxNoSuchFontAnywhere";
  EXPECT_EQ(nameFont(u"Ann", 10, style).postScriptName(), "Helvetica");
  EXPECT_EQ(nameFont(u"", 10, style).postScriptName(), "Helvetica");
  // The fallback changes only the face; the size asked for is kept.
  EXPECT_EQ(nameFont(u"", 10, style).pointSize(), 10);
  // The short PDF name has to reach the same face as the full name.
  style.fontName = "Helv";
  EXPECT_EQ(nameFont(u"", 7, style).postScriptName(), "Helvetica");
  style.fontName = "Times-Roman";
  // Times-Roman stays because it has the first letter, which lies outside Latin-1.
  EXPECT_EQ(nameFont(u"Łukasz", 9, style).postScriptName(), "Times-Roman");
  // No candidate face has the character: Helvetica (the text layer then falls back per character).
  EXPECT_EQ(nameFont(QString(QChar(0x4e2d)), 9, style).postScriptName(), "Helvetica");
}

TEST(RotatedTextRect, QuarterTurnsExchangeWidthAndHeightAboutTheCentre) {
  const gfx::Rect field{100, 200, 60, 20};
  // Both rectangles have their centre at (130, 210): 100 + 30 and 200 + 10 for one, 120 + 10 and
  // 180 + 30 for the other.
  const gfx::Rect turned{120, 180, 20, 60};
  // Only odd multiples of 90 exchange the sides, so -630, which is 90 less two full turns, does
  // and 45 does not.
  const std::pair<std::int64_t, gfx::Rect> cases[] = {
      {0, field}, {90, turned}, {-90, turned}, {270, turned}, {450, turned}, {180, field}, {-180, field}, {45, field},
      {720, field}, {-630, turned}};
  for (const auto& [rotation, expected] : cases) EXPECT_EQ(rotatedTextRect(rotation, field), expected) << rotation;
  EXPECT_EQ(reducedRotation(-90), 270);
  EXPECT_EQ(reducedRotation(450), 90);
  // The smallest integer can't be negated without overflow. Taking the remainder first gives -8,
  // and adding 360 makes 352.
  EXPECT_EQ(reducedRotation(INT64_MIN), reducedRotation(INT64_MIN % 360 + 360));
}

// Sets just what placement and fitting need; tests that care about the kind, colours or rotation
// assign them afterwards.
FormSlot slot(const QString& name, gfx::Rect bounds, int pageIndex = 0) {
  FormSlot s;
  s.name = name;
  s.bounds = bounds;
  s.pageIndex = pageIndex;
  return s;
}

// Reduces the operations to their texts, so that order and number can be compared in one line.
std::vector<QString> textsOf(const std::vector<NameDrawOp>& ops) {
  std::vector<QString> texts;
  for (const NameDrawOp& op : ops) texts.push_back(op.text);
  return texts;
}

TEST(MakeNameDrawOps, OneOperationPerWidgetOfEveryFilledFieldInFieldOrder) {
  const std::vector<FormSlot> formSlots = {
      slot("Notes", {50, 50, 300, 30}),      slot("Student 10", {50, 600, 300, 60}), slot("S2L1", {10, 10, 14, 16}),
      slot("Student 2", {50, 700, 300, 60}), slot("Copied", {50, 100, 120, 20}, 0), slot("Copied", {50, 100, 240, 40}, 1),
      slot("Unfilled", {0, 0, 50, 50}),
  };
  // The last two entries must give no operation: one value is empty and the other has no widget to
  // be drawn in.
  const FieldValues values = {{"Notes", "n"}, {"Student 10", "ten"}, {"S2L1", "T"}, {"Student 2", "two"},
                              {"Copied", "copy"}, {"Unfilled", ""}, {"No widget", "lost"}};
  const auto ops = makeNameDrawOps(values, formSlots, FormTextStyle{});
  // Student fields come first and by number, so 2 precedes 10 although it sorts after it as text.
  // The letter box follows, then the other fields by name, with "Copied" once for each of its
  // widgets.
  EXPECT_EQ(textsOf(ops), (std::vector<QString>{"two", "ten", "T", "copy", "copy", "n"}));
  // ASSERT, because the indexing below would be undefined with fewer operations.
  ASSERT_EQ(ops.size(), 6u);
  EXPECT_EQ(ops[3].pageIndex, 0);
  EXPECT_EQ(ops[4].pageIndex, 1);
  // The heights 20 and 40 leave 10 and 30 points for the same text.
  EXPECT_LT(ops[3].font.pointSize(), ops[4].font.pointSize()) << "each widget is fitted to its own rectangle";
  EXPECT_EQ(ops[0].alignment, Alignment::left);
  // The student field is 300 x 60, so it gets the wide inset of 36.
  EXPECT_DOUBLE_EQ(ops[0].leadingInset, 36);
  EXPECT_TRUE(ops[2].centered);
  EXPECT_FALSE(ops[0].centered);
}

TEST(MakeNameDrawOps, NeverPaintOverButtonsChoicesOrSignatures) {
  using Kind = FormFieldItem::Kind;
  std::vector<FormSlot> formSlots;
  // All slots share one name and one value, so a missing or extra operation can only be due to the
  // kind.
  for (const Kind kind : {Kind::text, Kind::checkbox, Kind::radio, Kind::signature, Kind::choice, Kind::unknown}) {
    formSlots.push_back(slot("Mixed", {0, 0, 100, 20}));
    formSlots.back().kind = kind;
  }
  const auto ops = makeNameDrawOps({{"Mixed", "1"}}, formSlots, FormTextStyle{});
  EXPECT_EQ(ops.size(), 2u) << "text and a slot of unknown kind: a choice field shows its option's text itself";
}

TEST(MakeNameDrawOps, RotatedWidgetsAreFittedTurnedAndKeepTheirStoredRotation) {
  // -90 and 450 are both quarter turns but not in reduced form, which shows whether the stored
  // number is passed on unchanged.
  for (const int rotation : {90, -90, 450}) {
    FormSlot upright = slot("Notes", {100, 100, 20, 200});
    upright.rotation = rotation;
    const auto ops = makeNameDrawOps({{"Notes", "Anna Nowak"}}, {upright}, FormTextStyle{});
    ASSERT_EQ(ops.size(), 1u);
    // Bounds and rotation stay as stored; the turned rectangle serves for fitting only.
    EXPECT_EQ(ops[0].bounds, upright.bounds);
    EXPECT_EQ(ops[0].chrome.rotation, rotation);
    // The upright widget is centred at (110, 200), and so is this rectangle of 200 x 20.
    EXPECT_DOUBLE_EQ(ops[0].font.pointSize(), fittedFontSize(u"Anna Nowak", {10, 190, 200, 20}, 8, FormTextStyle{}));
    // Without the turn only 20 - 8 - 8 = 4 points of width would be left, and the size would end
    // at 8.
    EXPECT_GT(ops[0].font.pointSize(), 8) << "fitted to the 200 x 20 turned rectangle";
  }
}

TEST(MakeNameDrawOps, DocumentFontsTakeTheWidgetsFontSizeAndColour) {
  FormSlot own = slot("Notes", {0, 0, 300, 40});
  // Written with the slash of a PDF name, which must not get in the way of finding the font.
  own.fontName = QStringLiteral("/Helv");
  own.fontSize = 9;
  own.colorRed = 0.5;
  own.colorGreen = 0;
  own.colorBlue = 0.25;
  own.backgroundRed = 1;
  own.backgroundGreen = 1;
  own.backgroundBlue = 0.5;
  // Blue is left unset on purpose, to check that an incomplete colour is dropped and not filled up
  // with a default.
  own.borderRed = 0;
  own.borderGreen = 0;
  own.comb = true;
  own.maxLength = 10;
  own.baselineFraction = 0.3;
  FormTextStyle style;
  style.fontName = "Times-Roman";
  auto ops = makeNameDrawOps({{"Notes", "Ann"}}, {own}, style);
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0].font.postScriptName(), "Helvetica");
  // The field height of 40 allows far more, so the widget's 9 is used as it is.
  EXPECT_DOUBLE_EQ(ops[0].font.pointSize(), 9);
  // The components are fractions that a float holds exactly, so comparing for equality works.
  EXPECT_EQ(ops[0].color, (gfx::Rgba{0.5f, 0, 0.25f, 1}));
  EXPECT_EQ(ops[0].chrome.background, (gfx::Rgba{1, 1, 0.5f, 1}));
  EXPECT_EQ(ops[0].chrome.border, std::nullopt) << "two of three components give no colour";
  EXPECT_TRUE(ops[0].chrome.comb);
  EXPECT_EQ(ops[0].chrome.maxLength, 10);
  EXPECT_EQ(ops[0].chrome.baselineFraction, 0.3);

  style.fontSize = 7;  // the document's preferred size wins over the widget's
  ops = makeNameDrawOps({{"Notes", "Ann"}}, {own}, style);
  EXPECT_DOUBLE_EQ(ops[0].font.pointSize(), 7);

  // With document fonts off, the widget's font and colour no longer count: the style's font and
  // black take over.
  style.usesDocumentFonts = false;
  style.fontSize = 0;
  ops = makeNameDrawOps({{"Notes", "Ann"}}, {own}, style);
  EXPECT_EQ(ops[0].font.postScriptName(), "Times-Roman");
  EXPECT_EQ(ops[0].color, gfx::Rgba::black());
}

TEST(SlotsByName, KeepsInputOrderWithinAName) {
  // The widths 1, 2 and 3 tell the slots apart, so the check below sees which of the two "A" slots
  // comes second.
  const auto grouped = slotsByName({slot("A", {0, 0, 1, 1}), slot("B", {0, 0, 2, 2}), slot("A", {0, 0, 3, 3})});
  ASSERT_EQ(grouped.at("A").size(), 2u);
  EXPECT_EQ(grouped.at("A")[1].bounds.width, 3);
  EXPECT_EQ(grouped.at("B").size(), 1u);
}

}  // namespace
}  // namespace forms
