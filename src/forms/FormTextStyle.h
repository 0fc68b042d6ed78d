#pragma once
// The document's default look of filled names.

#include <string>

namespace forms {

struct FormTextStyle {
  std::string fontName = "Helvetica";
  double fontSize = 0;  // 0: the size is fitted to each field
  double red = 0;       // colour components, 0 to 1
  double green = 0;
  double blue = 0;
  bool usesDocumentFonts = true;  // draw names in the fields' own fonts where they have them

  friend bool operator==(const FormTextStyle&, const FormTextStyle&) = default;
};

}  // namespace forms
