#pragma once
// The form data a fallback package (or a document attribute) carries outside the PDF's own fields:
// values, the default style of filled names, and the name draw operations.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "forms/FieldValues.h"

namespace forms::PDFWriting::FendryPackage {

struct FormPayload {
  // One name draw operation as stored. It has no colour: the payload's colour applies to every draw.
  struct Draw {
    std::int64_t pageIndex = 0;
    QString text;
    double x = 0;  // the field rectangle in page points
    double y = 0;
    double w = 0;
    double h = 0;
    double fontSize = 0;
    bool centered = false;
    double leadingInset = 0;
    std::optional<std::string> fontName;
    std::optional<std::int64_t> alignment;  // 0 left, 1 center, 2 right
    std::optional<std::int64_t> rotation;
    std::optional<bool> comb;
    std::optional<std::int64_t> maxLength;
    std::optional<double> backgroundRed;
    std::optional<double> backgroundGreen;
    std::optional<double> backgroundBlue;
    std::optional<double> borderRed;
    std::optional<double> borderGreen;
    std::optional<double> borderBlue;
    std::optional<double> baselineFraction;

    friend bool operator==(const Draw&, const Draw&) = default;
  };

  FieldValues values;
  std::string fontName;
  double fontSize = 0;  // 0: fitted to each field
  double red = 0;
  double green = 0;
  double blue = 0;
  std::optional<bool> usesDocumentFonts;  // absent counts as true when the payload is applied
  std::optional<std::vector<Draw>> draws;  // absent counts as no draws

  friend bool operator==(const FormPayload&, const FormPayload&) = default;
};

}  // namespace forms::PDFWriting::FendryPackage
