/*
 * Builds a TrueType face whose letters are made of separate square dots and registers it with the
 * font service, so that tests can set text in it by name. Each letter is a list of strokes in font
 * units, which become one contour per dot. Building and registering happen on the first request
 * for the name.
 */
#include "raster/DottedFontFixture.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <stdexcept>
#include <vector>

#include "platform/text/FontService.h"
#include "raster/TrueTypeFixture.h"

namespace rastertest {
namespace {

struct Stroke {
  FontPoint from, to;
};

constexpr int kDotHalf = 30;      // font units
constexpr int kDotSpacing = 110;  // font units between dot centres along a stroke

// Dots along each stroke, both ends included; a dot where strokes meet is drawn once.
FixtureGlyph dottedGlyph(char16_t character, int advance, const std::vector<Stroke>& strokes) {
  FixtureGlyph glyph;
  glyph.advance = advance;
  glyph.codes = {static_cast<std::uint16_t>(character)};
  std::set<std::pair<int, int>> centres;
  for (const Stroke& stroke : strokes) {
    const double length = std::hypot(stroke.to.x - stroke.from.x, stroke.to.y - stroke.from.y);
    // Rounds to whole gaps so that both ends get a dot; the spacing only comes near kDotSpacing. A
    // 700-unit stem gives 700 / 110 = 6.36, so 6 gaps of about 117 units and 7 dots. At least one
    // gap keeps the divisions below from dividing by zero.
    const int steps = std::max(1, static_cast<int>(std::lround(length / kDotSpacing)));
    for (int i = 0; i <= steps; ++i) {
      const int x = stroke.from.x + (stroke.to.x - stroke.from.x) * i / steps;
      const int y = stroke.from.y + (stroke.to.y - stroke.from.y) * i / steps;
      // Only an identical centre counts as a repeat. The bar of H starts at (100, 350), which is
      // the stem's dot at i = 3, so it is skipped.
      if (!centres.insert({x, y}).second) continue;
      glyph.contours.push_back({{x - kDotHalf, y - kDotHalf},
                                {x - kDotHalf, y + kDotHalf},
                                {x + kDotHalf, y + kDotHalf},
                                {x + kDotHalf, y - kDotHalf}});
    }
  }
  return glyph;
}

std::vector<FixtureGlyph> dottedCapitals() {
  return {
      dottedGlyph(u'H', 650, {{{100, 0}, {100, 700}}, {{500, 0}, {500, 700}}, {{100, 350}, {500, 350}}}),
      dottedGlyph(u'A', 650, {{{50, 0}, {300, 700}}, {{300, 700}, {550, 0}}, {{150, 280}, {450, 280}}}),
      dottedGlyph(u'L', 600, {{{100, 0}, {100, 700}}, {{100, 0}, {500, 0}}}),
      dottedGlyph(u'E', 600,
                  {{{100, 0}, {100, 700}}, {{100, 700}, {500, 700}}, {{100, 350}, {420, 350}}, {{100, 0}, {500, 0}}}),
      dottedGlyph(u'T', 650, {{{50, 700}, {550, 700}}, {{300, 0}, {300, 700}}}),
      dottedGlyph(u'I', 300, {{{150, 0}, {150, 700}}}),
      {{}, 300, {u' '}},
  };
}

}  // namespace

const std::string& dottedFontName() {
  // The static's initializer runs once even when threads race to it. If registration throws, the
  // static stays uninitialized and the next call tries again.
  static const std::string name = [] {
    const std::string postScriptName = "RavTestPrimaryDotted";
    if (!text::FontService::registerFontData(makeOutlineFont(postScriptName, dottedCapitals())))
      throw std::runtime_error("the dotted test face cannot be registered");
    return postScriptName;
  }();
  return name;
}

}  // namespace rastertest
