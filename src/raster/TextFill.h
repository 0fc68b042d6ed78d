// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// The fill colour and text render mode of page text, tracked so that the unhinted glyph pass restamps only
// text that is filled, visible and near black: anything else keeps the pixels the page drew for it.

#include <array>
#include <map>
#include <string>

namespace raster {

struct TextFill {
  enum class Space { deviceGray, deviceRGB, deviceCMYK, iccGray, iccRGB, iccCMYK, other };

  Space space = Space::deviceGray;
  std::array<double, 4> components{0, 0, 0, 0};

  // The space a "cs" name selects, with its initial colour: the page's ICC-based resource spaces are known
  // by their component count; Pattern, Indexed, Separation and every other space are `other`.
  static TextFill selecting(const std::string& name, const std::map<std::string, int>& iccSpaces);
  static TextFill gray(double g);
  static TextFill rgb(double r, double g, double b);
  static TextFill cmyk(double c, double m, double y, double k);

  // Components "sc"/"scn" set in this space; 0 for `other`.
  int componentCount() const;
  // Red, green and blue each at most 0.1 after a plain conversion.
  bool isNearBlack() const;
};

// Whether a text render mode ("Tr") fills the glyphs: 0, 2, 4 and 6. Invisible and stroke-only text is not
// restamped.
bool isFilledRenderMode(double mode);

}  // namespace raster
