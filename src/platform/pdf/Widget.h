#pragma once
// A form widget: the annotation through which a field is shown and filled.
//
// Field entries are inherited through /Parent as the PDF form model says; the field name is the nearest /T
// (the field's own partial name, as the form writer matches it, not the qualified name). A widget without
// /Parent that a field of the form lists among its /Kids belongs to that field.
//
// Values: text and choice values are written with MuPDF, which also writes the widgets' appearance streams;
// read-only fields refuse, and a text longer than /MaxLen is cut to it (MuPDF itself checks neither). MuPDF
// draws a text value in the field's font alone and shows dots for letters that font cannot encode, so the
// form layer, which can embed a face that has them, registers a maker that redraws such a value.
// Buttons are never written as text: their state is a name (/V and each widget's /AS, the widget's own on
// state or /Off), and their appearance streams are left as they are.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pdf/Annotation.h"

namespace pdf {

class Widget : public Annotation {
 public:
  enum class FieldType { text, button, choice, signature, unknown };
  enum class ControlType { unknown, pushButton, radioButton, checkBox };

  std::optional<std::string> fieldName() const;
  FieldType fieldType() const;
  // For buttons; unknown for every other field.
  ControlType controlType() const;
  bool isReadOnly() const;
  // /MaxLen when above 0.
  std::optional<int> maximumLength() const;
  // The Comb flag of a text field.
  bool hasComb() const;
  // The display texts of a choice field's options.
  std::vector<std::string> choices() const;
  // A choice field's options as /Opt gives them: an option is its text, or a pair of the value it writes and
  // the text it shows.
  struct ChoiceOption {
    std::string exportValue;
    std::string displayText;
  };
  std::vector<ChoiceOption> choiceOptions() const;
  // Choice fields: a drop-down list (combo box), and one whose text can also be typed; else a list box.
  bool isComboBox() const;
  bool isEditableComboBox() const;
  // A list box's options in rows from the top of the field, inside its border, at the field's text size with
  // a little leading (12 points when the size is automatic), /TI the first row shown.
  struct ListRows {
    double top = 0;        // page space: the top edge of the first row
    double rowHeight = 0;  // points
    int firstOption = 0;
  };
  ListRows listRows() const;
  // The option of a list box under a page point; nothing between or below the options.
  std::optional<int> listOptionAt(gfx::Point point) const;

  // /V as text: a text string, a name (buttons), or the first of several selected choices.
  std::optional<std::string> stringValue() const;
  // Text and choice fields only; false (nothing written) for read-only fields and any other field type.
  bool setStringValue(std::string_view value);
  // Called after each text value is set on a widget on a page; set once, before any value is written.
  using TextAppearanceMaker = void (*)(Widget& widget);
  static void setTextAppearanceMaker(TextAppearanceMaker maker);

  // Buttons: on while /AS names an on state.
  bool buttonState() const;
  // The widget's own on state ("Yes", a radio button's export name...).
  std::string onStateName() const;
  // What a button of a group shows for its state: the field's /Opt entry at the widget's place among the
  // field's /Kids, when there is one.
  std::optional<std::string> optionLabel() const;
  // Check boxes and radio buttons: sets /V and the /AS of every widget of the field (those with the same on
  // state follow this one, the others of a radio group go off). False for read-only fields and others.
  bool setButtonState(bool on);

  // Appearance characteristics (/MK): background, border colour and rotation (0, 90, 180, 270).
  std::optional<gfx::Rgba> backgroundColor() const;
  void setBackgroundColor(const std::optional<gfx::Rgba>& color);
  std::optional<gfx::Rgba> borderColor() const;
  void setBorderColor(const std::optional<gfx::Rgba>& color);
  int rotation() const;

 protected:
  Widget(mupdf::DocumentRef owner, mupdf::PdfObjRef object);
  bool inheritsFormDefaults() const override { return true; }
  pdf_obj* parentOf(fz_context* ctx, pdf_obj* dict) const override;
  // MuPDF writes field appearances; buttons and signatures keep theirs.
  void refreshAppearance() override;

 private:
  friend class Annotation;
  int fieldFlags() const;
  // The dictionary holding the field's /T (the widget itself when it has one).
  pdf_obj* fieldDictionary() const;
  std::vector<pdf_obj*> widgetsOfField() const;
  std::optional<gfx::Rgba> characteristicColor(pdf_obj* key) const;
  void setCharacteristicColor(pdf_obj* key, const std::optional<gfx::Rgba>& color);
  // Asks MuPDF to write the appearance of the field's other widgets again, loading their pages as needed.
  void requestSiblingAppearances();
  // A choice field's appearance for its value, with its options' texts and the choice shown.
  void writeChoiceAppearance();
  // The form field listing this widget among its /Kids, for a widget that lacks /Parent.
  mupdf::PdfObjRef findListingField() const;

  mupdf::PdfObjRef listingField_;
};

}  // namespace pdf
