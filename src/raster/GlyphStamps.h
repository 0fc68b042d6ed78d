// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// Glyphs of opaque text fills drawn from the render's sample masks (GlyphMaskStore) instead of their outlines:
// each instance's origin is moved to the nearest sample (at most half a sample each way) and the glyph's mask
// is stamped there, clipped to the band's window. A glyph without a mask yet has it filled now from its
// outline, placed at the origin, by the band's own centre-of-pixel filler: the mask holds the samples that
// filling the outline at the moved origin sets.
//
// One per band drawing: used by one thread at a time, from inside MuPDF's device calls (nothing thrown).

#include <cstdint>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
}

#include "raster/CentreSampleFill.h"
#include "raster/GlyphMaskStore.h"

namespace gfx {
class GlyphOutlineCache;
}

namespace raster::PageRasterizer {

// Stamps `mask` with its origin at sample (x, y) into the target's window: its spans' samples set to `value`.
void stampGlyphMask(const GlyphMask& mask, std::int32_t x, std::int32_t y, const CentreSampleTarget& target,
                    std::uint8_t value) noexcept;

// The sample a glyph placed at device point `origin` is stamped at; false when the point is too far off.
bool snappedOrigin(fz_point origin, std::int32_t* x, std::int32_t* y) noexcept;

class GlyphStamps {
 public:
  // Masks in `store` for a grid of `grid` x `grid` samples a pixel; outlines from `outlines` (may be null).
  GlyphStamps(GlyphMaskStore& store, gfx::GlyphOutlineCache* outlines, std::int32_t grid);

  // A fill of text begins: the font of the last fill may be gone, and is forgotten.
  void beginFill() noexcept { lastFont_ = nullptr; }
  // Stamps the glyph `gid` of `font` placed by `glyphToDevice` (glyph space to samples) into `target` with
  // `value`; false when it is to be drawn from its outline: a font without an identity, a glyph too large or
  // too far off, a store at its bound.
  bool stamp(fz_context* ctx, fz_font* font, int gid, const fz_matrix& glyphToDevice,
             const CentreSampleTarget& target, std::uint8_t value) noexcept;
  // The glyph's mask, filled now when the store has none; nullptr when it is drawn from its outline. The
  // mask's own matrix is maskMatrix(key), with which `glyphToDevice`'s linear part is replaced.
  const GlyphMask* maskFor(fz_context* ctx, fz_font* font, int gid, const fz_matrix& glyphToDevice) noexcept;

  // The matrix a mask of this key is filled under: its rounded linear part, at the origin.
  static fz_matrix maskMatrix(const GlyphMaskKey& key) noexcept;

 private:
  bool keyOf(fz_context* ctx, fz_font* font, int gid, const fz_matrix& glyphToDevice, GlyphMaskKey* key) noexcept;
  const GlyphMask* fill(fz_context* ctx, fz_font* font, const GlyphMaskKey& key, std::uint64_t hash) noexcept;

  GlyphMaskStore& store_;
  gfx::GlyphOutlineCache* outlines_;
  std::int32_t grid_;
  fz_font* lastFont_ = nullptr;  // within the fill in progress
  bool lastKnown_ = false;
  gfx::FaceIdentity lastFace_;
  // A mask's samples as they are filled, and its rows and spans.
  std::vector<std::uint8_t> samples_;
  CentreSampleScratch crossings_;
  std::vector<std::uint32_t> rowStarts_;
  std::vector<MaskSpan> spans_;
};

}  // namespace raster::PageRasterizer
