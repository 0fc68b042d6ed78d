/*
 * Merges appearance records read from different sources into one. One merge lets the source win,
 * the other only fills what is still open, so the order of calls decides which source has
 * priority. A colour moves as a whole triple, and the size is handled together with the automatic
 * size flag, because the two answer one question.
 */
#include "forms/Appearance.h"

namespace forms::DocumentFont {
namespace {

bool hasTriple(const std::optional<double>& r, const std::optional<double>& g, const std::optional<double>& b) {
  return r && g && b;
}

void takeTriple(std::optional<double>& r, std::optional<double>& g, std::optional<double>& b,
                const std::optional<double>& sr, const std::optional<double>& sg, const std::optional<double>& sb) {
  r = sr;
  g = sg;
  b = sb;
}

}  // namespace

std::optional<Alignment> alignmentFromInteger(long long value) {
  if (value < 0 || value > 2) return std::nullopt;
  return static_cast<Alignment>(value);
}

void Appearance::overlay(const Appearance& s) {
  if (s.name) name = s.name;
  // The size is copied even when empty, so a fixed size does not outlive a request for automatic
  // size: 12 here and an automatic source without a size end as automatic with none. A source with
  // only a size clears the flag instead.
  if (s.explicitAutoSize) {
    explicitAutoSize = true;
    size = s.size;
  } else if (s.size) {
    size = s.size;
    explicitAutoSize = false;
  }
  if (s.alignment) alignment = s.alignment;
  if (s.comb) comb = s.comb;
  if (s.maxLength) maxLength = s.maxLength;
  if (s.rotation) rotation = s.rotation;
  if (hasTriple(s.red, s.green, s.blue)) takeTriple(red, green, blue, s.red, s.green, s.blue);
  if (hasTriple(s.backgroundRed, s.backgroundGreen, s.backgroundBlue))
    takeTriple(backgroundRed, backgroundGreen, backgroundBlue, s.backgroundRed, s.backgroundGreen, s.backgroundBlue);
  if (hasTriple(s.borderRed, s.borderGreen, s.borderBlue))
    takeTriple(borderRed, borderGreen, borderBlue, s.borderRed, s.borderGreen, s.borderBlue);
}

void Appearance::fillGaps(const Appearance& s) {
  if (!name) name = s.name;
  // A record that asks for automatic size has its answer already, so a source's 12 does not fill
  // the empty size.
  if (!size && !explicitAutoSize) {
    if (s.explicitAutoSize) {
      explicitAutoSize = true;
      size = s.size;
    } else if (s.size) {
      size = s.size;
    }
  }
  if (!alignment) alignment = s.alignment;
  if (!comb) comb = s.comb;
  if (!maxLength) maxLength = s.maxLength;
  if (!rotation) rotation = s.rotation;
  // Red stands for its whole triple here and below, which relies on the three parts being set
  // together.
  if (!red && hasTriple(s.red, s.green, s.blue)) takeTriple(red, green, blue, s.red, s.green, s.blue);
  if (!backgroundRed)
    takeTriple(backgroundRed, backgroundGreen, backgroundBlue, s.backgroundRed, s.backgroundGreen, s.backgroundBlue);
  if (!borderRed) takeTriple(borderRed, borderGreen, borderBlue, s.borderRed, s.borderGreen, s.borderBlue);
}

}  // namespace forms::DocumentFont
