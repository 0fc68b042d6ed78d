#pragma once
// The name draw operations of a filled form: for every widget of every field with a non-empty value, one
// operation placed, fitted and styled by the rules the class-names worksheet is tuned for. Pure functions,
// any thread; a caller that draws an open document opens its FontDocumentScope around the call so that the
// document's own embedded faces are preferred.

#include <map>
#include <optional>
#include <vector>

#include <QString>

#include "forms/Appearance.h"
#include "forms/FieldValues.h"
#include "forms/FormFieldItem.h"
#include "forms/FormTextStyle.h"
#include "forms/NameDrawOp.h"
#include "platform/gfx/Rect.h"

namespace forms {

struct NamePlacement {
  DocumentFont::Alignment alignment = DocumentFont::Alignment::left;
  double leadingInset = 8;
  friend bool operator==(const NamePlacement&, const NamePlacement&) = default;
};

// Alignment and leading inset of a value in a widget of the named field, from the first rule that applies:
// the widget's own alignment (when document fonts are used), its centring, letter boxes, student name
// fields by size, other fields by size.
NamePlacement namePlacement(const QString& fieldName, const gfx::Rect& bounds,
                            std::optional<DocumentFont::Alignment> fieldAlignment, bool alignmentCentered,
                            bool usesDocumentFonts);

// The style a widget's value is set in: the document's style, or with document fonts the widget's own
// font name, size and colour where it states them (a preferred size in the style still wins).
FormTextStyle widgetTextStyle(const FormTextStyle& style, const std::optional<QString>& fontName,
                              std::optional<double> fontSize, std::optional<double> red,
                              std::optional<double> green, std::optional<double> blue);

// The slots of each name, each list in input order.
std::map<QString, std::vector<FormSlot>> slotsByName(const std::vector<FormSlot>& formSlots);

// The operation that paints `value` into one slot, whatever the value and the slot's kind.
NameDrawOp nameDrawOp(const QString& value, const FormSlot& slot, const FormTextStyle& style);

// False for check boxes, radio buttons, choice fields and signature fields: a value is never painted over them.
bool takesPaintedText(const FormSlot& slot);

// Operations in field order (FieldOrder.h); within one name in the order of its slots. Empty values, names
// without slots and slots that take no painted text give none.
std::vector<NameDrawOp> makeNameDrawOps(const FieldValues& values, const std::vector<FormSlot>& formSlots,
                                        const FormTextStyle& style);

}  // namespace forms
