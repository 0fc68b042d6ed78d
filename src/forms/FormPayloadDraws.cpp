/*
 * Copies name draw operations into the stored form and builds them again from it. On the way out,
 * draws maps draw over the operations; on the way back, drawOps maps drawOp over the stored draws
 * with a style such as the one payloadTextStyle makes. Values equal to their defaults may be left
 * out when storing, and drawOp puts the same defaults back.
 */
#include "forms/FormPayloadDraws.h"

#include "forms/NameFitting.h"

namespace forms::PDFWriting::FendryPackage {
namespace {

using DocumentFont::Alignment;

// The number, when present, overrides the centered flag: centered true with alignment 2 gives
// right. Numbers other than 1 and 2 are read as left.
Alignment storedAlignment(const FormPayload::Draw& draw) {
  if (!draw.alignment) return draw.centered ? Alignment::center : Alignment::left;
  if (*draw.alignment == 2) return Alignment::right;
  if (*draw.alignment == 1) return Alignment::center;
  return Alignment::left;
}

}  // namespace

FormPayload::Draw draw(const NameDrawOp& op) {
  FormPayload::Draw d;
  d.pageIndex = op.pageIndex;
  d.text = op.text;
  d.x = op.bounds.x;
  d.y = op.bounds.y;
  d.w = op.bounds.width;
  d.h = op.bounds.height;
  d.fontSize = op.font.pointSize();
  d.centered = op.centered;
  d.leadingInset = op.leadingInset;
  d.fontName = op.font.postScriptName();
  // The enum's numeric value is what gets stored, so the order of Alignment's members must keep
  // matching the numbers storedAlignment tests.
  d.alignment = std::int64_t(op.alignment);
  // Rotation 0 and a comb of false are stored as absent; drawOp reads them back as 0 and false.
  if (op.chrome.rotation != 0) d.rotation = op.chrome.rotation;
  if (op.chrome.comb) d.comb = true;
  d.maxLength = op.chrome.maxLength;
  // The three channels are set together or not at all. Alpha is not stored.
  if (const auto& c = op.chrome.background) {
    d.backgroundRed = c->r;
    d.backgroundGreen = c->g;
    d.backgroundBlue = c->b;
  }
  if (const auto& c = op.chrome.border) {
    d.borderRed = c->r;
    d.borderGreen = c->g;
    d.borderBlue = c->b;
  }
  d.baselineFraction = op.chrome.baselineFraction;
  return d;
}

std::vector<FormPayload::Draw> draws(const std::vector<NameDrawOp>& ops) {
  std::vector<FormPayload::Draw> result;
  result.reserve(ops.size());
  for (const NameDrawOp& op : ops) result.push_back(draw(op));
  return result;
}

// The text, size and geometry come from the draw, while the colour comes from the style and is
// made fully opaque. The centred flag is derived again from the resolved alignment, so the two
// agree in the result even if they differed in the stored draw.
NameDrawOp drawOp(const FormPayload::Draw& draw, const FormTextStyle& style) {
  FormTextStyle fontStyle = style;
  // Works on a copy of the style; an absent or empty name leaves the style's font in place as the
  // fallback.
  if (draw.fontName && !draw.fontName->empty()) fontStyle.fontName = *draw.fontName;
  const Alignment alignment = storedAlignment(draw);
  return NameDrawOp{
      .pageIndex = int(draw.pageIndex),
      .text = draw.text,
      .bounds = {draw.x, draw.y, draw.w, draw.h},
      .font = nameFont(u"", draw.fontSize, fontStyle),
      .color = gfx::Rgba{float(style.red), float(style.green), float(style.blue), 1},
      .centered = alignment == Alignment::center,
      .alignment = alignment,
      .leadingInset = draw.leadingInset,
      .chrome = FieldChrome{
          .rotation = draw.rotation.value_or(0),
          .comb = draw.comb.value_or(false),
          .maxLength = draw.maxLength,
          .background = opaqueRgb(draw.backgroundRed, draw.backgroundGreen, draw.backgroundBlue),
          .border = opaqueRgb(draw.borderRed, draw.borderGreen, draw.borderBlue),
          .baselineFraction = draw.baselineFraction,
      },
  };
}

std::vector<NameDrawOp> drawOps(const FormTextStyle& style, const FormPayload& payload) {
  std::vector<NameDrawOp> ops;
  if (!payload.draws) return ops;
  ops.reserve(payload.draws->size());
  for (const FormPayload::Draw& d : *payload.draws) ops.push_back(drawOp(d, style));
  return ops;
}

FormTextStyle payloadTextStyle(const FormPayload& payload) {
  return FormTextStyle{
      .fontName = payload.fontName,
      .fontSize = payload.fontSize,
      .red = payload.red,
      .green = payload.green,
      .blue = payload.blue,
      .usesDocumentFonts = payload.usesDocumentFonts.value_or(true),
  };
}

}  // namespace forms::PDFWriting::FendryPackage
