/*
 * Carries a colour as four floats stored as given, without clamping, and with alpha never
 * multiplied into the components.
 */
#pragma once
// A colour as drawn: DeviceRGB components and alpha, each 0...1.

#include <cstdint>

namespace gfx {

struct Rgba {
  float r = 0, g = 0, b = 0, a = 1;

  static Rgba gray(float white, float alpha = 1) { return {white, white, white, alpha}; }
  static Rgba black() { return {0, 0, 0, 1}; }
  static Rgba white() { return {1, 1, 1, 1}; }
  static Rgba clear() { return {0, 0, 0, 0}; }
  // Maps 0 to 0, 128 to about 0.502 and 255 to exactly 1.
  static Rgba fromBytes(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
  }
  Rgba withAlpha(float alpha) const { return {r, g, b, alpha}; }

  // Compares exactly, so fully transparent colours with different components are unequal.
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

}  // namespace gfx
