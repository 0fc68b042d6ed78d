/*
 * Converts between the draws stored in a form payload and the operations that paint them, in both
 * directions. drawOp resolves one stored draw against a text style, which supplies the colour and
 * a font name where the draw has none; draw and draws go back. One test sends an operation through
 * the JSON encoder and decoder as well, so the stored form has to survive being written.
 */
#include "forms/FormPayloadDraws.h"

#include <gtest/gtest.h>

#include "forms/FormPayloadJson.h"
#include "platform/text/FontService.h"

namespace forms::PDFWriting::FendryPackage {
namespace {

using DocumentFont::Alignment;

// The optional fields stay unset, so each test adds just the ones it is about.
FormPayload::Draw storedDraw() {
  FormPayload::Draw d;
  d.pageIndex = 3;
  d.text = QStringLiteral("Zoë");
  d.x = 10;
  d.y = 20;
  d.w = 300;
  d.h = 40;
  d.fontSize = 13;
  d.leadingInset = 36;
  return d;
}

// A stored alignment wins over the flag even when its number is unknown: 5 and -1 give left
// although centered is true. The flag decides only when no alignment is stored.
TEST(FormPayloadDraws, AlignmentComesFromTheStoredAlignmentElseTheCentredFlag) {
  const struct {
    std::optional<std::int64_t> alignment;
    bool centered;
    Alignment expected;
  } cases[] = {
      {5, true, Alignment::left},   {2, true, Alignment::right},    {1, false, Alignment::center},
      {0, true, Alignment::left},   {-1, true, Alignment::left},    {std::nullopt, true, Alignment::center},
      {std::nullopt, false, Alignment::left},
  };
  for (const auto& c : cases) {
    FormPayload::Draw d = storedDraw();
    d.alignment = c.alignment;
    d.centered = c.centered;
    const NameDrawOp op = drawOp(d, FormTextStyle{});
    EXPECT_EQ(op.alignment, c.expected) << c.alignment.value_or(-99) << " " << c.centered;
    // The flag of the operation follows the resolved alignment and not the stored flag, so
    // alignment 2 with centered true comes out right-aligned and not centred.
    EXPECT_EQ(op.centered, c.expected == Alignment::center);
  }
}

TEST(FormPayloadDraws, FontByNameColourFromTheStyleChromeByDefaults) {
  FormPayload::Draw d = storedDraw();
  d.fontName = "";
  d.backgroundRed = 1;
  d.backgroundGreen = 0.5;
  FormTextStyle style;
  style.fontName = "Times-Roman";
  style.red = 0.2;
  NameDrawOp op = drawOp(d, style);
  EXPECT_EQ(op.font.postScriptName(), "Times-Roman") << "an empty stored name takes the style's";
  EXPECT_EQ(op.font.pointSize(), 13);
  EXPECT_EQ(op.color, (gfx::Rgba{0.2f, 0, 0, 1}));
  EXPECT_EQ(op.bounds, (gfx::Rect{10, 20, 300, 40}));
  EXPECT_EQ(op.pageIndex, 3);
  EXPECT_EQ(op.chrome, FieldChrome{}) << "two of three background components give none";

  // A name that matches no font falls back to Helvetica and not to the style's Times-Roman, which
  // stands in only for an empty name.
  d.fontName = "QzxNoSuchFontAnywhere";
  EXPECT_EQ(drawOp(d, style).font.postScriptName(), "Helvetica");
  d.fontName = "Courier";
  EXPECT_EQ(drawOp(d, style).font.postScriptName(), "Courier");
}

TEST(FormPayloadDraws, RoundTripKeepsEverythingButTheColour) {
  NameDrawOp op{
      .pageIndex = 2,
      .text = QStringLiteral("Anna / Ołeńka"),
      .bounds = {72.25, 500.5, 240, 28},
      .font = *text::FontService::fontNamed("Courier", 11.5),
      .color = {0.5f, 0, 0, 1},
      .centered = false,
      .alignment = Alignment::right,
      .leadingInset = 2,
      .chrome = {.rotation = -90,
                 .comb = true,
                 .maxLength = 10,
                 .background = gfx::Rgba{1, 1, 0.75f, 1},
                 .border = gfx::Rgba{0.1f, 0.2f, 0.3f, 1},
                 .baselineFraction = 0.3},
  };
  FormPayload payload;
  payload.fontName = "Helvetica";
  payload.blue = 1;
  payload.draws = draws({op});
  const auto bytes = encodeFormPayload(payload);
  ASSERT_TRUE(bytes);
  const auto decoded = decodeFormPayload(*bytes);
  ASSERT_TRUE(decoded);
  const auto back = drawOps(payloadTextStyle(*decoded), *decoded);
  ASSERT_EQ(back.size(), 1u);
  NameDrawOp expected = op;
  // A draw stores no colour of its own, so the red is lost and the payload's colour, blue 1 with
  // the rest 0, comes back with full opacity.
  expected.color = {0, 0, 1, 1};
  EXPECT_EQ(back[0], expected);

  // A plain operation leaves rotation and comb out and reads back with their defaults.
  op.chrome = {};
  // The number 2 stored here for right is the same one drawOp reads as right.
  const FormPayload::Draw plain = draw(op);
  EXPECT_EQ(plain.rotation, std::nullopt);
  EXPECT_EQ(plain.comb, std::nullopt);
  EXPECT_EQ(plain.alignment, 2);
  EXPECT_EQ(plain.fontName, "Courier");
  EXPECT_EQ(drawOp(plain, FormTextStyle{}).chrome, FieldChrome{});
}

TEST(FormPayloadDraws, NoDrawsGiveNoOperations) {
  FormPayload payload;
  EXPECT_TRUE(drawOps(FormTextStyle{}, payload).empty());
  // From here the list is present but empty, which must behave like the missing list above.
  payload.draws.emplace();
  EXPECT_TRUE(drawOps(FormTextStyle{}, payload).empty());
  EXPECT_TRUE(payloadTextStyle(payload).usesDocumentFonts) << "absent counts as true";
  payload.usesDocumentFonts = false;
  EXPECT_FALSE(payloadTextStyle(payload).usesDocumentFonts);
}

}  // namespace
}  // namespace forms::PDFWriting::FendryPackage
