/*
 * Builds the fill colour that the text interpreter keeps in its graphics state and decides whether
 * that colour is dark enough for glyph stamping. A colour space is chosen first, and later
 * operands overwrite as many components as it has. Values are stored unclamped and limited only
 * when darkness is tested.
 */
#include "raster/TextFill.h"

#include <algorithm>

namespace raster {
namespace {

constexpr double kNearBlack = 0.1;

double unit(double v) { return std::clamp(v, 0.0, 1.0); }

}  // namespace

TextFill TextFill::selecting(const std::string& name, const std::map<std::string, int>& iccSpaces) {
  // Device names are matched before the map, so an entry there under the same name has no effect.
  if (name == "DeviceGray") return gray(0);
  if (name == "DeviceRGB") return rgb(0, 0, 0);
  if (name == "DeviceCMYK") return cmyk(0, 0, 0, 1);
  TextFill fill;
  const auto icc = iccSpaces.find(name);
  // An unknown name counts as 0 components and so ends up as `other`.
  const int components = icc == iccSpaces.end() ? 0 : icc->second;
  // An ICC-based space starts with every component at 0, which for four components is white.
  fill.space = components == 1 ? Space::iccGray : components == 3 ? Space::iccRGB : components == 4 ? Space::iccCMYK : Space::other;
  return fill;
}

TextFill TextFill::gray(double g) {
  TextFill fill;
  fill.space = Space::deviceGray;
  fill.components = {g, 0, 0, 0};
  return fill;
}

TextFill TextFill::rgb(double r, double g, double b) {
  TextFill fill;
  fill.space = Space::deviceRGB;
  fill.components = {r, g, b, 0};
  return fill;
}

TextFill TextFill::cmyk(double c, double m, double y, double k) {
  TextFill fill;
  fill.space = Space::deviceCMYK;
  fill.components = {c, m, y, k};
  return fill;
}

int TextFill::componentCount() const {
  switch (space) {
    case Space::deviceGray:
    case Space::iccGray: return 1;
    case Space::deviceRGB:
    case Space::iccRGB: return 3;
    case Space::deviceCMYK:
    case Space::iccCMYK: return 4;
    case Space::other: return 0;
  }
  return 0;
}

// Compared exactly, so a fractional mode such as 2.5 does not fill.
bool isFilledRenderMode(double mode) { return mode == 0 || mode == 2 || mode == 4 || mode == 6; }

bool TextFill::isNearBlack() const {
  const auto& v = components;
  switch (componentCount()) {
    case 1: return unit(v[0]) <= kNearBlack;
    case 3: return unit(v[0]) <= kNearBlack && unit(v[1]) <= kNearBlack && unit(v[2]) <= kNearBlack;
    case 4: {
      // Black scales down what each ink leaves: c = 0.8 with k = 0.6 gives 0.2 * 0.4 = 0.08, near
      // black.
      const double white = 1 - unit(v[3]);
      return (1 - unit(v[0])) * white <= kNearBlack && (1 - unit(v[1])) * white <= kNearBlack &&
             (1 - unit(v[2])) * white <= kNearBlack;
    }
    // `other` lands here even though its components are all 0.
    default: return false;
  }
}

}  // namespace raster
