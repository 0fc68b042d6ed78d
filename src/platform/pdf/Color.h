#pragma once
// A colour as annotations store it: RGB components from 0 to 1 and an opacity.

namespace pdf {

struct Color {
  float red = 0;
  float green = 0;
  float blue = 0;
  float alpha = 1;
  friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace pdf
