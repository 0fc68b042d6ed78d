/*
 * Turns field values and widget slots into paint operations. Slots are grouped by name, the names
 * that have both a value and a slot are sorted, and each slot that takes text gets its own
 * operation. For that, placement is decided first because the fitting needs its inset, then the
 * widget's style, and last the font and size that fit.
 */
#include "forms/NameDrawOps.h"

#include <algorithm>

#include "forms/DrawingFonts.h"
#include "forms/FieldOrder.h"
#include "forms/FontNames.h"
#include "forms/LetterBoxes.h"
#include "forms/NameFitting.h"
#include "forms/NamePainting.h"

namespace forms {
namespace {

using DocumentFont::Alignment;

// The second number is the inset. For centred text it acts as the least distance from the left
// edge, for left-aligned text as the actual start.
constexpr NamePlacement kCentered{Alignment::center, 2};
constexpr NamePlacement kLeft{Alignment::left, 8};

// The names with a value and a slot, in field order.
std::vector<QString> namesToDraw(const FieldValues& values, const std::map<QString, std::vector<FormSlot>>& grouped) {
  std::vector<std::pair<FieldOrderKey, QString>> keyed;
  for (const auto& [name, value] : values) {
    if (value.isEmpty() || !grouped.contains(name)) continue;
    keyed.emplace_back(fieldOrderKey(name), name);
  }
  // Only the keys are compared, so names with equal keys stay in the order in which the values
  // were iterated.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<QString> names;
  names.reserve(keyed.size());
  for (auto& entry : keyed) names.push_back(std::move(entry.second));
  return names;
}

}  // namespace

NameDrawOp nameDrawOp(const QString& value, const FormSlot& slot, const FormTextStyle& style) {
  const NamePlacement placement =
      namePlacement(slot.name, slot.bounds, slot.fieldAlignment, slot.alignmentCentered, style.usesDocumentFonts);
  const FormTextStyle slotStyle =
      widgetTextStyle(style, slot.fontName, slot.fontSize, slot.colorRed, slot.colorGreen, slot.colorBlue);
  // Fitting measures the box as the reader sees it, so a widget 20 wide and 100 high turned by 90
  // degrees is fitted as 100 by 20. The operation keeps the unturned bounds, because painting
  // applies the rotation itself.
  FittedName fitted =
      fittedName(value, rotatedTextRect(slot.rotation, slot.bounds), placement.leadingInset, slotStyle);
  return NameDrawOp{
      .pageIndex = slot.pageIndex,
      .text = value,
      .bounds = slot.bounds,
      .font = std::move(fitted.font),
      .color = gfx::Rgba{float(slotStyle.red), float(slotStyle.green), float(slotStyle.blue), 1},
      .centered = placement.alignment == Alignment::center,
      .alignment = placement.alignment,
      .leadingInset = placement.leadingInset,
      .chrome = FieldChrome{
          .rotation = slot.rotation,
          .comb = slot.comb,
          .maxLength = slot.maxLength,
          .background = opaqueRgb(slot.backgroundRed, slot.backgroundGreen, slot.backgroundBlue),
          .border = opaqueRgb(slot.borderRed, slot.borderGreen, slot.borderBlue),
          .baselineFraction = slot.baselineFraction,
      },
      .fitted = std::move(fitted.line),
  };
}

NamePlacement namePlacement(const QString& fieldName, const gfx::Rect& bounds, std::optional<Alignment> fieldAlignment,
                            bool alignmentCentered, bool usesDocumentFonts) {
  const gfx::Rect r = bounds.standardized();
  // The widget's own alignment ends the search here; centre and right both get the inset 2.
  if (usesDocumentFonts && fieldAlignment) return {*fieldAlignment, *fieldAlignment == Alignment::left ? 8.0 : 2.0};
  if (alignmentCentered) return kCentered;
  if (parseLetterBoxName(fieldName)) return kCentered;
  if (studentNumber(fieldName)) {
    if (r.height > 70) return kCentered;
    // A tenth of the width, held between 36 and 56: 300 wide gives 36, 400 gives 40, 600 gives 56.
    // A height of exactly 70 matches neither this rule nor the one above and gets the plain left
    // placement.
    if (r.width > 250 && r.height < 70) return {Alignment::left, std::clamp(0.1 * r.width, 36.0, 56.0)};
    return kLeft;
  }
  if (r.height > 90 && r.width > 200) return kCentered;
  return kLeft;
}

FormTextStyle widgetTextStyle(const FormTextStyle& style, const std::optional<QString>& fontName,
                              std::optional<double> fontSize, std::optional<double> red, std::optional<double> green,
                              std::optional<double> blue) {
  if (!style.usesDocumentFonts) return style;
  FormTextStyle result = style;
  if (fontName && !fontName->isEmpty()) result.fontName = DocumentFont::normalizedFontName(fontName->toStdString());
  // A preferred size wins: style 10 with widget 12 gives 10, style 0 with widget 12 gives 12. The
  // result is an upper limit for the fitting, which may still go smaller.
  if (style.fontSize == 0) result.fontSize = fontSize && *fontSize > 0 ? *fontSize : 0;
  // Colour is taken as a whole or not at all, so a widget's components are not mixed with the
  // style's.
  if (red && green && blue) {
    result.red = *red;
    result.green = *green;
    result.blue = *blue;
  }
  return result;
}

std::map<QString, std::vector<FormSlot>> slotsByName(const std::vector<FormSlot>& formSlots) {
  std::map<QString, std::vector<FormSlot>> grouped;
  for (const FormSlot& slot : formSlots) grouped[slot.name].push_back(slot);
  return grouped;
}

bool takesPaintedText(const FormSlot& slot) {
  using Kind = FormFieldItem::Kind;
  // A choice field draws its options' texts itself (a list box all of them): a painted value would show
  // the value an option writes over them.
  return slot.kind != Kind::checkbox && slot.kind != Kind::radio && slot.kind != Kind::signature &&
         slot.kind != Kind::choice;
}

std::vector<NameDrawOp> makeNameDrawOps(const FieldValues& values, const std::vector<FormSlot>& formSlots,
                                        const FormTextStyle& style) {
  const DocumentFont::FontLookupScope lookups;  // a page's values come in a few fonts
  const auto grouped = slotsByName(formSlots);
  std::vector<NameDrawOp> ops;
  for (const QString& name : namesToDraw(values, grouped)) {
    const QString& value = values.at(name);
    // Both at() lookups succeed because namesToDraw returns only names present in the values and
    // in the groups.
    for (const FormSlot& slot : grouped.at(name)) {
      if (takesPaintedText(slot)) ops.push_back(nameDrawOp(value, slot, style));
    }
  }
  return ops;
}

}  // namespace forms
