/*
 * Paints names into form fields and checks where the ink lands. One helper sends the drawing
 * through a bounding-box device, the other through a pixmap whose touched pixels are measured;
 * both also check that the drawing leaves the context's transform as it found it. Expected
 * positions come from the ink box of a separate layout of the same text, added to a field edge,
 * inset or padding. The checks therefore follow the metrics of the face in use instead of fixed
 * glyph widths.
 */
#include "forms/NamePainting.h"

#include <gtest/gtest.h>

#include "PaintedInk.h"
#include "TestFont.h"
#include "forms/FormTextStyle.h"
#include "forms/NameFitting.h"
#include "platform/gfx/Context.h"
#include "platform/text/FontService.h"
#include "platform/text/Layout.h"

namespace forms {
namespace {

using DocumentFont::Alignment;

// The lookup is dereferenced unchecked, so these tests need the font service to have a face under
// this name.
text::Font helvetica(double size) { return *text::FontService::fontNamed("Helvetica", size); }

constexpr double kPixel = 1 / formstest::kInkPixelsPerPoint;
// Two pixels at 8 per point make 0.25 points, which leaves room for an ink edge that is rounded
// outward to a whole pixel.
constexpr double kTolerance = 2 * kPixel;

// What the bounding-box device collects: nothing at all when nothing is drawn.
std::optional<gfx::Rect> deviceBounds(QStringView text, const text::Font& font, const gfx::Rect& field,
                                      const FieldChrome& chrome) {
  // Stays empty until something is drawn, so a caller can tell no drawing at all from a drawing
  // with small bounds.
  std::optional<gfx::Rect> bounds;
  gfx::Context context = gfx::Context::forBounds(bounds);
  drawNameOp(text, font, gfx::Rgba::black(), Alignment::left, context, field, 8, chrome);
  EXPECT_TRUE(context.transform().isIdentity()) << "every saved state is restored";
  context.finish();
  return bounds;
}

// The ink painted, within 100 points around the field.
std::optional<gfx::Rect> paintedBounds(QStringView text, const text::Font& font, Alignment alignment,
                                       const gfx::Rect& field, double inset, const FieldChrome& chrome = {}) {
  // The measured area reaches 100 points past the field on every side, so text that runs out of
  // the field is still seen and not cut off at its edge.
  return formstest::paintedInk(
      [&](gfx::Context& context) {
        // paintedInk has already scaled and moved the context, so the check compares with the
        // transform on entry and not with the identity.
        const gfx::Affine before = context.transform();
        drawNameOp(text, font, gfx::Rgba::black(), alignment, context, field, inset, chrome);
        EXPECT_EQ(context.transform(), before) << "every saved state is restored";
      },
      field.insetBy(-100, -100));
}

// The box is relative to the line's start on the baseline: minX is the gap before the first ink
// and minY is negative for ink below the baseline. Pass only text that leaves ink, since the
// result is dereferenced unchecked.
gfx::Rect inkOf(QStringView text, const text::Font& font) { return *text::Layout(text, font).inkBounds(); }

TEST(DrawNameOp, EmptyTextPaintsOnlyChrome) {
  const gfx::Rect field{100, 100, 200, 30};
  EXPECT_EQ(deviceBounds(u"", helvetica(12), field, {}), std::nullopt);
  FieldChrome turned;
  turned.rotation = 90;
  EXPECT_EQ(deviceBounds(u"", helvetica(12), field, turned), std::nullopt);
  FieldChrome filled;
  filled.background = gfx::Rgba{1, 1, 0.8f, 1};
  EXPECT_EQ(deviceBounds(u"", helvetica(12), field, filled), field);
  // A border is a stroke, so it is measured in pixels. Exact equality works because the field's
  // edges are whole points, which fall on pixel boundaries at 8 pixels per point.
  FieldChrome framed;
  framed.border = gfx::Rgba::black();
  EXPECT_EQ(paintedBounds(u"", helvetica(12), Alignment::left, field, 8, framed), field)
      << "the 1-point line lies inside the rectangle";
}

TEST(DrawNameOp, PlacesTheLineByAlignmentAndInset) {
  const gfx::Rect field{100, 100, 300, 40};
  const text::Font font = helvetica(14);
  const QString name = QStringLiteral("Zoë O'Brien-Łasak");
  const gfx::Rect ink = inkOf(name, font);
  // The line is placed by its ink width, and ink.minX() is then added as the offset of the first
  // ink. Centred ink 100 wide with minX 1 starts at 100 + (300 - 100) / 2 + 1 = 201, not at 200.
  struct Case {
    Alignment alignment;
    double inset;
    double inkMinX;
  } cases[] = {
      {Alignment::left, 36, 100 + 36 + ink.minX()},
      {Alignment::center, 2, 100 + (300 - ink.width) / 2 + ink.minX()},
      {Alignment::right, 2, 400 - 2 - ink.width + ink.minX()},
  };
  for (const Case& c : cases) {
    const auto bounds = paintedBounds(name, font, c.alignment, field, c.inset);
    ASSERT_TRUE(bounds);
    EXPECT_NEAR(bounds->minX(), c.inkMinX, kTolerance) << int(c.alignment);
    EXPECT_NEAR(bounds->width, ink.width, kTolerance);
  }
  // Centred text wider than the field starts at the inset and runs past the right edge.
  const auto wide = paintedBounds(name, helvetica(40), Alignment::center, field, 2);
  ASSERT_TRUE(wide);
  EXPECT_NEAR(wide->minX(), 102 + inkOf(name, helvetica(40)).minX(), kTolerance);
  EXPECT_GT(wide->maxX(), field.maxX());
}

TEST(DrawNameOp, BaselineSitsLowWithRoomAndCentredWithout) {
  const text::Font font = helvetica(12);
  const gfx::Rect ink = inkOf(u"Ada", font);
  // The padding goes with the height: 5 points for the field of 60, only 3 for the field of 100.
  struct Case {
    double height;
    double pad;
  } cases[] = {{60, 5}, {100, 3}};
  for (const Case& c : cases) {
    const gfx::Rect field{0, 0, 200, c.height};
    // The height left after padding and ink; 22% of it goes below the ink. With ink 10 high in the
    // field of 60, free is 60 - 10 - 10 = 40 and the ink's bottom is expected at 5 + 8.8 = 13.8.
    const double free = c.height - 2 * c.pad - ink.height;
    const auto bounds = paintedBounds(u"Ada", font, Alignment::left, field, 8);
    ASSERT_TRUE(bounds);
    EXPECT_NEAR(bounds->minY(), c.pad + 0.22 * free, kTolerance) << c.height;
  }
  // Little room: centred in the padded box.
  const auto tight = paintedBounds(u"Ada", helvetica(14), Alignment::left, {0, 0, 200, 22}, 8);
  const gfx::Rect tightInk = inkOf(u"Ada", helvetica(14));
  ASSERT_TRUE(tight);
  // The padded box is 22 - 2 * 5 = 12 high. Ink 10 high leaves 1 point on either side, so its
  // bottom is at 6.
  EXPECT_NEAR(tight->minY(), 5 + (12 - tightInk.height) / 2, kTolerance);
  // A stated baseline fraction wins.
  FieldChrome stated;
  stated.baselineFraction = 0.25;
  const auto bounds = paintedBounds(u"Ada", font, Alignment::left, {0, 0, 200, 40}, 8, stated);
  ASSERT_TRUE(bounds);
  // The fraction places the baseline, 0.25 * 40 = 10 above the field's bottom, so the ink's own
  // offset from the baseline is added. Padding and free space play no part.
  EXPECT_NEAR(bounds->minY(), 10 + ink.minY(), kTolerance);
}

TEST(DrawNameOp, SpacesOnlyFollowTheFaceMetrics) {
  // Spaces leave no ink, but they are drawn (the bounding-box device sees their glyphs).
  EXPECT_EQ(paintedBounds(u"   ", helvetica(12), Alignment::center, {0, 0, 100, 30}, 2), std::nullopt);
  const auto spaces = deviceBounds(u"   ", helvetica(12), {0, 0, 100, 30}, {});
  ASSERT_TRUE(spaces);
  // Advance width as the line's width (left alignment, inset 8), baseline by ascender and descender:
  // free = 20 - (asc - desc) > 0.35 x 12, so the baseline is 5 + 0.22 x free - descender.
  const text::Font f = helvetica(12);
  const double free = 20 - (f.ascender() - f.descender());
  const double baseline = 5 + 0.22 * free - f.descender();
  // The final 1 is the device's point of slack below the font box. No pixels are involved, so the
  // tolerance can be tighter than kTolerance.
  EXPECT_NEAR(spaces->minY(), baseline + f.boundingBox().minY() - 1, 0.05) << "the device bounds glyphs by the font box";
}

TEST(DrawCombText, TenCellsShowTheFirstTenCharacters) {
  const gfx::Rect field{0, 0, 200, 20};  // cells of 20 points
  FieldChrome comb;
  comb.comb = true;
  comb.maxLength = 10;
  const auto thirteen = paintedBounds(u"ABCDEFGHIJKLM", helvetica(12), Alignment::left, field, 8, comb);
  ASSERT_TRUE(thirteen);
  // The tenth cell spans 180 to 200, so ink between those bounds means that ten characters were
  // drawn and no eleventh.
  EXPECT_GT(thirteen->maxX(), 180) << "the tenth cell is filled";
  EXPECT_LT(thirteen->maxX(), 200) << "the last three characters are not drawn";
  // The first character alone decides the left edge of the comb's ink. If its ink is 8 wide, it
  // starts (20 - 8) / 2 = 6 points into the cell, plus its own minX; the inset of 8 has no effect
  // in cells.
  const auto j = inkOf(u"A", helvetica(12));
  EXPECT_NEAR(thirteen->minX(), (20 - j.width) / 2 + j.minX(), kTolerance) << "centred in its cell";

  const auto two = paintedBounds(u"AB", helvetica(12), Alignment::left, field, 8, comb);
  ASSERT_TRUE(two);
  EXPECT_LT(two->maxX(), 40) << "only the first two cells";

  // A character wider than its cell starts at the cell's left edge.
  comb.maxLength = 40;  // cells of 5 points
  const auto wide = paintedBounds(u"W", helvetica(12), Alignment::left, field, 8, comb);
  ASSERT_TRUE(wide);
  // Centring ink 11 points wide in a cell of 5 would start it at -3, outside the field. The start
  // is held at 0, so only the glyph's own minX remains.
  EXPECT_NEAR(wide->minX(), inkOf(u"W", helvetica(12)).minX(), kTolerance);

  // Maximum length 1 or none: one line by alignment and inset.
  for (const std::optional<std::int64_t> length : {std::optional<std::int64_t>(1), std::optional<std::int64_t>()}) {
    // The comb flag stays set, so the length alone decides here. The start is then the inset of 8
    // again, as for an ordinary line.
    comb.maxLength = length;
    const auto line = paintedBounds(u"AB", helvetica(12), Alignment::left, field, 8, comb);
    ASSERT_TRUE(line);
    EXPECT_NEAR(line->minX(), 8 + inkOf(u"AB", helvetica(12)).minX(), kTolerance);
  }
}

TEST(DrawNameOp, RotationTurnsOnlyTheText) {
  const gfx::Rect field{100, 100, 30, 200};
  FieldChrome turned;
  turned.rotation = 90;
  const auto quarter = paintedBounds(u"Anna Nowak", helvetica(12), Alignment::left, field, 8, turned);
  ASSERT_TRUE(quarter);
  EXPECT_GT(quarter->height, 3 * quarter->width) << "the line runs up the field";
  EXPECT_TRUE(field.contains(*quarter));
  // Read from the bottom to the top: the text starts near the bottom (left of the turned rectangle).
  EXPECT_NEAR(quarter->minY(), 100 + 8 + inkOf(u"Anna Nowak", helvetica(12)).minX(), kTolerance);

  // 450 is 360 + 90, so the ink must be exactly that of the quarter turn.
  turned.rotation = 450;
  EXPECT_EQ(paintedBounds(u"Anna Nowak", helvetica(12), Alignment::left, field, 8, turned), quarter);

  turned.rotation = 90;
  turned.background = gfx::Rgba::white();
  EXPECT_EQ(paintedBounds(u"Anna Nowak", helvetica(12), Alignment::left, field, 8, turned), field)
      << "the background fills the unrotated rectangle";

  FieldChrome upsideDown;
  upsideDown.rotation = 180;
  const gfx::Rect wide{100, 100, 200, 30};
  const auto half = paintedBounds(u"Anna", helvetica(12), Alignment::left, wide, 8, upsideDown);
  ASSERT_TRUE(half);
  // The line starts at the inset from the right edge, 300 - 8 = 292, and runs left. Unturned text
  // would have started near 108.
  EXPECT_GT(half->minX(), 250) << "turned about the centre, the start is now at the right";
}

TEST(FallbackFont, ReplacesAFontThatLacksACharacterByHelvetica) {
  // The made font covers only the listed characters, so the plain L is in it and the stroked one
  // is not.
  ASSERT_TRUE(text::FontService::registerFontData(formstest::makeTrueTypeFont("QzxPaintSubset", u"Lukasz ")));
  const text::Font subset = *text::FontService::fontNamed("QzxPaintSubset", 11);
  EXPECT_EQ(fallbackFont(subset, u"Lukasz").postScriptName(), "QzxPaintSubset");
  // One uncovered character replaces the font for the whole text, and the size of 11 carries over
  // to the replacement.
  const text::Font replaced = fallbackFont(subset, u"Łukasz");
  EXPECT_EQ(replaced.postScriptName(), "Helvetica");
  EXPECT_EQ(replaced.pointSize(), 11);
}

}  // namespace
}  // namespace forms
