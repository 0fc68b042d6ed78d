#pragma once
// How a PDF wants a widget's or text box's text to look, as read from its /DA, /Q, /MK, /Ff, /MaxLen and
// appearance stream. Every part is optional: readers fill what they find and callers fall back for the rest.
// Plain data; any thread.

#include <optional>

#include <QString>

namespace forms::DocumentFont {

// The /Q quadding values.
enum class Alignment { left = 0, center = 1, right = 2 };

// 0, 1 and 2 only; anything else is no alignment.
std::optional<Alignment> alignmentFromInteger(long long value);

struct Appearance {
  std::optional<QString> name;
  std::optional<double> size;     // only values above 0
  bool explicitAutoSize = false;  // the /DA asks for automatic size ("0 Tf")
  std::optional<Alignment> alignment;
  std::optional<double> red, green, blue;  // set together or not at all
  std::optional<bool> comb;
  std::optional<int> maxLength;  // only values above 0
  std::optional<int> rotation;   // 0, 90, 180 or 270
  std::optional<double> backgroundRed, backgroundGreen, backgroundBlue;
  std::optional<double> borderRed, borderGreen, borderBlue;
  // Height of the first baseline of the normal appearance above the bottom of its transformed box, as a
  // fraction of the box's height.
  std::optional<double> baselineFraction;

  // The source's values win, field by field (colours as whole triples); baselineFraction is left alone.
  void overlay(const Appearance& source);
  // Only the gaps of this record are filled from the source; baselineFraction is left alone.
  void fillGaps(const Appearance& source);

  friend bool operator==(const Appearance&, const Appearance&) = default;
};

}  // namespace forms::DocumentFont
