#pragma once
// One field as the inspector lists it, and one widget's rectangle and text look (a slot, from which name
// draw operations are made). Plain data.

#include <optional>
#include <vector>

#include <QString>

#include "forms/Appearance.h"
#include "platform/gfx/Rect.h"

namespace forms {

struct FormFieldItem {
  enum class Kind { text, checkbox, radio, choice, signature, unknown };

  QString id;  // always equal to name
  QString name;
  Kind kind = Kind::unknown;
  int pageIndex = 0;
  bool readOnly = false;
  QString value;  // "1" or "0" for check boxes; a radio group's chosen state (ButtonValues.h)
  // A choice field's options; a radio group's states, one per on state in widget order.
  std::vector<QString> choices;
  // What a radio group's states show, one per choice: the /Opt text where the file has one, else the name.
  std::vector<QString> choiceLabels;

  friend bool operator==(const FormFieldItem&, const FormFieldItem&) = default;
};

// "text", "checkbox", "radio", "choice", "signature", "unknown".
QString rawValue(FormFieldItem::Kind kind);
// The kind of that exact raw value (case-sensitive), else nothing.
std::optional<FormFieldItem::Kind> kindFromRawValue(const QString& raw);

struct FormSlot {
  QString name;
  FormFieldItem::Kind kind = FormFieldItem::Kind::unknown;  // the widget's own field kind
  int pageIndex = 0;
  gfx::Rect bounds;
  bool alignmentCentered = false;
  std::optional<QString> fontName;
  std::optional<double> fontSize;
  std::optional<DocumentFont::Alignment> fieldAlignment;
  std::optional<double> colorRed, colorGreen, colorBlue;
  bool autoSize = false;
  bool comb = false;  // the comb flag with a maximum length of at least 2
  std::optional<int> maxLength;
  int rotation = 0;
  std::optional<double> backgroundRed, backgroundGreen, backgroundBlue;
  std::optional<double> borderRed, borderGreen, borderBlue;
  std::optional<double> baselineFraction;

  friend bool operator==(const FormSlot&, const FormSlot&) = default;
};

}  // namespace forms
