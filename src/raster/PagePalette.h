// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// The colours of a page that paints only opaque solid colours (paths, outlined glyphs, clips), each given a
// one-byte index, so that its bands can be drawn one byte a sample instead of four and read back through the
// palette. Index 0 is paper white. A page that paints anything else (images, shadings, transparency, groups,
// masks, patterns, glyphs that are not outlined, more colours than fit a byte) has no palette and is drawn in
// full colour.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
}

namespace raster::PageRasterizer {

class PagePalette {
 public:
  static constexpr int kMaxColours = 256;  // with paper white

  // The index a full-colour band would hold (as RGBA) for a solid colour; nothing for one the page never uses.
  std::optional<std::uint8_t> indexOf(fz_colorspace* colorspace, const float* color, fz_color_params params) const;
  // The RGBA sample of each index, 4 bytes each.
  const std::uint8_t* samples() const { return samples_.data(); }
  int size() const { return size_; }

  // Adds the colour as the band would hold it; false when the palette is full.
  bool add(fz_colorspace* colorspace, const float* color, fz_color_params params, const std::uint8_t rgba[4]);
  bool contains(fz_colorspace* colorspace, const float* color, fz_color_params params) const {
    return indexOf(colorspace, color, params).has_value();
  }

 private:
  struct Key {
    fz_colorspace* colorspace;
    int components;
    std::array<float, FZ_MAX_COLORS> color;
    fz_color_params params;
  };
  static Key keyOf(fz_colorspace* colorspace, const float* color, fz_color_params params);
  static bool same(const Key& a, const Key& b);

  std::vector<Key> keys_;
  std::vector<std::uint8_t> indices_;  // of each key
  std::array<std::uint8_t, kMaxColours * 4> samples_{255, 255, 255, 255};
  int size_ = 1;
};

// Runs `draw` (which draws the page into the device it is given, as a band does) and gives the page's
// palette, or nothing when the page paints something a palette cannot hold. Call inside no fz_try; MuPDF's
// errors come out as mupdf::Error.
std::optional<PagePalette> collectPagePalette(const std::function<void(fz_device*)>& draw);

}  // namespace raster::PageRasterizer
