// Which of a text box's disagreeing sources its editor's look comes from.

#include <gtest/gtest.h>

#include "editor/FreeTextEditStyle.h"

namespace editor {
namespace {

using forms::DocumentFont::Alignment;
using forms::DocumentFont::Appearance;
using forms::DocumentFont::FreeTextPaint;

// Stands for text already painted in the box. The inset defaults to 3, not 0, so a result that
// keeps the painted place can be told from one that drops it.
FreeTextPaint painted(double size, std::optional<double> baseline, std::optional<double> inset = 3) {
  FreeTextPaint paint;
  paint.name = QStringLiteral("Courier");
  paint.paintedSize = size;
  paint.baselineFraction = baseline;
  paint.leadingInset = inset;
  paint.alignment = Alignment::left;
  return paint;
}

// Helvetica-Bold differs from both the painted Courier and the Helvetica used when no source names
// a face, so the face alone shows which source won.
Appearance daOf(double size, const char* name = "Helvetica-Bold") {
  Appearance da;
  da.name = QString::fromLatin1(name);
  da.size = size;
  return da;
}

FreeTextStyleSources sourcesOf(std::optional<FreeTextPaint> paint, std::optional<Appearance> da,
                               std::optional<pdf::AnnotationFont> font = std::nullopt) {
  FreeTextStyleSources sources;
  sources.paint = std::move(paint);
  sources.da = std::move(da);
  sources.font = std::move(font);
  return sources;
}

// daOf() always stores a size, and a stored 0 would still be a size, so it is cleared to leave the
// optional empty beside the automatic flag.
Appearance automaticDA() {
  Appearance da = daOf(0);
  da.size.reset();
  da.explicitAutoSize = true;
  return da;
}

// Painted text 0.4 points from the /DA size wins, while at 1.4 points the /DA supplies face and
// size and the painted baseline and inset go too. A baseline fraction out of range is dropped
// alone: with 1.25 the Courier face, the size 10 and the inset 3 all stay. Face and size may also
// come from different sources, as when an automatic /DA keeps its face but takes 15 from the
// annotation's font.
TEST(FreeTextEditStyle, PaintedTextWinsOnlyNearTheAskedSize) {
  struct Case {
    const char* what;
    FreeTextStyleSources sources;
    double size;
    const char* face;
    std::optional<double> baseline;
    double inset;
  };
  const Case cases[] = {
      {"painted 11.6, /DA 12", sourcesOf(painted(11.6, 0.4), daOf(12)), 11.6, "Courier", 0.4, 3},
      {"painted 11.6, /DA 13: the /DA, painted place dropped", sourcesOf(painted(11.6, 0.4), daOf(13)), 13,
       "Helvetica-Bold", std::nullopt, 0},
      {"painted only", sourcesOf(painted(9, 0.5), std::nullopt), 9, "Courier", 0.5, 3},
      {"baseline fraction 1.25 ignored", sourcesOf(painted(10, 1.25), daOf(10)), 10, "Courier", std::nullopt, 3},
      {"baseline fraction -0.05 ignored", sourcesOf(painted(10, -0.05), daOf(10)), 10, "Courier", std::nullopt, 3},
      {"baseline fraction 1.2 kept", sourcesOf(painted(10, 1.2), daOf(10)), 10, "Courier", 1.2, 3},
      {"nothing at all", sourcesOf(std::nullopt, std::nullopt), 12, "Helvetica", std::nullopt, 0},
      {"the annotation's font", sourcesOf(std::nullopt, std::nullopt, pdf::AnnotationFont{"Times-Roman", 15}), 15,
       "Times-Roman", std::nullopt, 0},
      {"an automatic /DA size falls to the font",
       sourcesOf(std::nullopt, automaticDA(), pdf::AnnotationFont{"Times-Roman", 15}), 15, "Helvetica-Bold",
       std::nullopt, 0},
  };
  for (const Case& c : cases) {
    const FreeTextEditStyle style = freeTextEditStyle(c.sources);
    EXPECT_DOUBLE_EQ(style.pointSize, c.size) << c.what;
    EXPECT_EQ(style.faceName, QString::fromLatin1(c.face)) << c.what;
    // Compares the optionals whole, so an unexpected baseline fails just as a missing one does.
    EXPECT_EQ(style.baselineFraction, c.baseline) << c.what;
    EXPECT_DOUBLE_EQ(style.leadingInset, c.inset) << c.what;
  }
}

// The two orders differ. Alignment comes from the painted text, then the appearance, then the
// annotation; colour comes from the appearance, then the painted text, then the font colour, then
// black. Sources are added from weakest to strongest while the weaker ones stay set, so the order
// of these steps matters.
TEST(FreeTextEditStyle, AlignmentAndColourFallBackInOrder) {
  FreeTextStyleSources centred;
  centred.alignment = pdf::TextAlignment::center;
  EXPECT_EQ(freeTextEditStyle(centred).alignment, pdf::TextAlignment::center);
  EXPECT_EQ(freeTextEditStyle(centred).color, gfx::Rgba::black());

  FreeTextStyleSources sources;
  sources.alignment = pdf::TextAlignment::center;
  sources.appearance.alignment = Alignment::right;
  sources.fontColor = gfx::Rgba{0, 1, 0, 1};
  EXPECT_EQ(freeTextEditStyle(sources).alignment, pdf::TextAlignment::right);
  EXPECT_EQ(freeTextEditStyle(sources).color, (gfx::Rgba{0, 1, 0, 1}));
  // No /DA is set here, so there is no size to disagree with and the painted text counts.
  sources.paint = painted(12, 0.5);
  sources.paint->red = 0, sources.paint->green = 0, sources.paint->blue = 1;
  EXPECT_EQ(freeTextEditStyle(sources).alignment, pdf::TextAlignment::left) << "the painted text's alignment";
  EXPECT_EQ(freeTextEditStyle(sources).color, (gfx::Rgba{0, 0, 1, 1}));
  // The appearance's red beats the painted blue, although its right alignment has just lost to the
  // painted left.
  sources.appearance.red = 1, sources.appearance.green = 0, sources.appearance.blue = 0;
  EXPECT_EQ(freeTextEditStyle(sources).color, (gfx::Rgba{1, 0, 0, 1}));
}

}  // namespace
}  // namespace editor
