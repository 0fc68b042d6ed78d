// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// The aliased text pass: thin dark text and line work take the stepped coverage of aliased drawing in place
// of antialiased edges. The page is drawn again at 4 x 4 samples per pixel in bands; each pixel gets one of
// 16 grey levels from its dark samples, with marks for whether its samples held colour and whether it held
// dark ink outside the page's placed XObjects. Grey pixels next to such ink then take their aliased level,
// except near page edges and on placed pictures, never darker than the darkest dark pixel around them; a pixel
// inside an area of dark samples (a dark fill, a picture, the text on them) keeps its own tone.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/gfx/Rect.h"
#include "raster/AliasedLevels.h"
#include "raster/BandPage.h"
#include "raster/PagePalette.h"
#include "raster/RasterImage.h"

namespace gfx {
class GlyphOutlineCache;
}

namespace raster {

namespace PageRasterizer {
class GlyphMaskStore;
}

inline constexpr std::int64_t kAliasedSamples = 4;        // samples per pixel in each direction
inline constexpr std::int64_t kAliasedBandOverlap = 128;  // sample rows drawn above and below each band
inline constexpr std::int64_t kAliasedByteBudget = 16777216;

// Sample classes of the aliased drawing.
inline bool isDarkSample(const std::uint8_t* rgb) { return 299 * rgb[0] + 587 * rgb[1] + 114 * rgb[2] <= 127999; }
bool isColouredSample(const std::uint8_t* rgb);  // channels more than 18 apart

// The aliased steps and level of a pixel with `darkSamples` of its 16 samples dark.
int aliasedStepsForSamples(int darkSamples);
std::uint8_t aliasedLevelForSamples(int darkSamples);

// How the aliased drawing of a width x height output is split into bands.
struct AliasedBandPlan {
  std::int64_t bandRows = 0;    // output rows per band
  std::int64_t bufferRows = 0;  // sample rows of the band buffer (at least 4)
  std::int64_t rowBytes = 0;    // bytes of one sample row
  friend bool operator==(const AliasedBandPlan&, const AliasedBandPlan&) = default;
};
std::optional<AliasedBandPlan> aliasedBandPlan(std::int64_t width, std::int64_t height, std::int64_t byteBudget);

// Whether a page-space point lies on a placement grown by 1 point on every side.
bool onPlacement(const std::vector<gfx::Rect>& placements, gfx::Point point);

// Per-pixel results of the aliased drawing, one byte a pixel, rows top first: the pixel's dark-sample steps
// (its aliased level) and its marks. Owns its buffer.
class AliasedCoverage {
 public:
  static constexpr std::uint8_t kStepBits = 0x0F;  // 0 to 15 dark-sample steps; 0 (level 255) where unset
  static constexpr std::uint8_t kInked = 0x10;     // no colour, some dark sample, centre on no placement
  static constexpr std::uint8_t kPlain = 0x20;     // no colour among the samples

  // Cleared to "unset" (0) unless the caller is to write every byte itself.
  static std::optional<AliasedCoverage> allocate(std::int64_t width, std::int64_t height, bool cleared = true);
  AliasedCoverage(AliasedCoverage&& other) noexcept;
  AliasedCoverage& operator=(AliasedCoverage&&) = delete;
  ~AliasedCoverage();

  // 255 where unset; a pixel without colour: its aliased level.
  std::uint8_t level(std::size_t at) const { return aliasedCoverageLevel(marks[at] & kStepBits); }
  bool inked(std::size_t at) const { return (marks[at] & kInked) != 0; }
  bool plain(std::size_t at) const { return (marks[at] & kPlain) != 0; }

  std::uint8_t* marks = nullptr;  // a byte a pixel: steps and marks
  std::size_t byteCount = 0;      // width x height

 private:
  AliasedCoverage() = default;
  std::size_t blockBytes_ = 0;
};

// The page's content (the render's recording) drawn aliased for an output of width x height pixels over
// `renderRect` (page space), clipped to the crop box. Nothing when cancelled between bands or a band cannot
// be drawn. Up to `workers` threads draw bands at once, each into a band buffer of its own taken as the
// shared scratch buffer and given back on every path; the result does not depend on their number. With the
// page's palette (from the render's coverage step) bands are drawn one byte a sample, each in full colour
// only when the palette cannot stand for it; the result is the same. Glyph outlines are taken from `outlines`
// (one the render's coverage step filled) and kept there; without it, from a cache of the call's own. With
// `masks`, glyphs of opaque text fills are stamped from masks kept there (in a key space of this pass's own).
std::optional<AliasedCoverage> aliasedBandCoverage(const PageRasterizer::BandPage& page, std::int64_t width,
                                                   std::int64_t height, const std::vector<gfx::Rect>& placements,
                                                   std::int64_t byteBudget, const std::function<bool()>& isCancelled,
                                                   const gfx::Rect& renderRect,
                                                   const PageRasterizer::PagePalette* palette = nullptr,
                                                   int workers = 1, gfx::GlyphOutlineCache* outlines = nullptr,
                                                   PageRasterizer::GlyphMaskStore* masks = nullptr);

// The antialiased image rewritten with the aliased levels; nothing when the coverage is not of the image's
// size, the image is not red-first or no memory can be had. `scale` is the render's pixels per point.
std::optional<RasterImage> compositeAliasedCoverage(const AliasedCoverage& coverage, const RasterImage& image,
                                                    const std::vector<gfx::Rect>& placements, bool fullFrame,
                                                    const gfx::Rect& renderRect, const gfx::Rect& pageBounds,
                                                    double scale);
// The same pass changing an image that is its pixels' only owner in its own buffer (see PassCopy), its rows
// shared among up to `workers` threads; the result does not depend on their number.
std::optional<RasterImage> compositeAliasedCoverage(const AliasedCoverage& coverage, RasterImage&& image,
                                                    const std::vector<gfx::Rect>& placements, bool fullFrame,
                                                    const gfx::Rect& renderRect, const gfx::Rect& pageBounds,
                                                    double scale, int workers = 1);

}  // namespace raster
