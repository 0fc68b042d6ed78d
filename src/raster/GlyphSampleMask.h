// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// One sample mask per stamp of the unhinted glyph pass: the stamp's box rasterised at 4 x 4 samples per
// device pixel twice, once as the outline's fill (`pixels`) and once as where that fill is not trusted
// (`danger`: the hulls of the curves and a band about five samples wide around every straight edge and hull
// side). A sample whose eight neighbours and itself are all clear of danger and agree in `pixels` is decided
// by the mask; every other sample gets the exact test.
//
// Our rasteriser sets a sample when its centre is inside under the non-zero winding rule (the exact row
// crossings of gfx::PathCrossings, at the very points the paint tests), and strokes the edges as the union
// of round-capped capsules.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "platform/gfx/Path.h"
#include "platform/gfx/PathCrossings.h"
#include "platform/gfx/Rect.h"

namespace raster::UnhintedCoverage {

// Where the 4 x 4 samples of a device pixel lie in page space: sample (i, j) of pixel (x, y), rows counted
// down from the image's top. The mask and the paint both take their points from here, so that a decided
// sample is the very point the exact test would have tested.
struct SampleGrid {
  SampleGrid(const gfx::Rect& rect, double scaleX, double scaleY)
      : scaleX(scaleX), scaleY(scaleY), left(rect.minX()), top(rect.maxY()) {}

  double scaleX = 0;
  double scaleY = 0;
  double left = 0;  // the page rectangle the image shows: its minimum x and maximum y
  double top = 0;

  double x(std::int64_t pixel, int i) const { return left + (pixel + (i + 0.5) * 0.25) / scaleX; }
  double y(std::int64_t pixel, int j) const { return top - (pixel + (j + 0.5) * 0.25) / scaleY; }
};

// A stamp's box in device pixels: columns x0 ... x0 + w - 1, rows y0 ... y0 + h - 1 from the image's top.
struct PixelBox {
  std::int64_t x0 = 0;
  std::int64_t y0 = 0;
  std::int64_t w = 0;
  std::int64_t h = 0;
};

// The box's 4 w sample columns in page space, left to right.
void sampleColumns(const SampleGrid& grid, const PixelBox& box, std::vector<double>& into);
// The exact answers (1 inside, 0 not) of the sample row at y for the columns `sampleX` (in increasing x) into
// `out`: the row's crossings made once into `scratch`, then scanned left to right.
void exactSampleRow(const gfx::PathCrossings& crossings, double y, std::span<const double> sampleX,
                    gfx::RowCrossings& scratch, std::uint8_t* out);
// For each of `pixels` device pixels, how many of its 4 x 4 samples are set in the four sample rows `rows`
// (bytes of 0 and 1, 4 pixels of samples each) into `out`.
void sumPixelHits(const std::uint8_t* const rows[4], std::int64_t pixels, std::uint8_t* out);

// Eight sample bytes as one 64-bit word, the first sample in the lowest byte: planes of 0 and 1 are worked
// eight samples at a time, and no OR, AND or small sum carries from one byte into the next.
namespace SampleWords {
static_assert(std::endian::native == std::endian::little);
inline constexpr std::uint64_t kOnes = 0x0101010101010101;
inline std::uint64_t bytesAt(const std::uint8_t* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}
inline void storeBytes(std::uint8_t* p, std::uint64_t word) { std::memcpy(p, &word, sizeof word); }
// The sum of the word's bytes, when it is under 256.
inline std::int64_t byteSum(std::uint64_t word) { return static_cast<std::int64_t>((word * kOnes) >> 56); }
}  // namespace SampleWords

class GlyphSampleMask {
 public:
  enum class Answer { inside, outside, undecided };

  // An empty mask, to be made by remakeSampleMask.
  GlyphSampleMask() = default;
  GlyphSampleMask(const GlyphSampleMask&) = delete;
  GlyphSampleMask& operator=(const GlyphSampleMask&) = delete;
  ~GlyphSampleMask();

  std::int64_t minX = 0, minY = 0;  // the box's top-left pixel
  std::int64_t width = 0, height = 0;  // in samples
  std::int64_t rowBytes = 0;           // width rounded up to a multiple of 16
  std::uint8_t* pixels = nullptr;      // count bytes: non-zero where the outline covers the sample's centre
  std::uint8_t* danger = nullptr;      // count bytes: non-zero in a curve hull or the band around an edge
  std::int64_t count = 0;              // rowBytes x height

  // Sample c of row r (from the top): column 4 (x - minX) + i, row 4 (y - minY) + j.
  Answer lookup(std::int64_t c, std::int64_t r) const;
  // The answers of lookup for a whole mask row, worked out once when the mask is made (rowBytes a row):
  // kOutside, kInside, or 0 for undecided.
  static constexpr std::uint8_t kOutside = 1, kInside = 2;
  const std::uint8_t* decisions(std::int64_t r) const { return decisions_.data() + r * rowBytes; }
  // Per device pixel of the box (width / 4 a row, rows from the top), how many of its 16 samples `pixels`
  // sets, and per pixel row how many of its samples the mask decides: a stamp painted without clip or
  // grow-down reads these instead of going through its samples again.
  const std::uint8_t* pixelHits(std::int64_t y) const { return hits_.data() + y * (width / 4); }
  std::int64_t decidedInPixelRow(std::int64_t y) const { return decidedRows_[static_cast<std::size_t>(y)]; }

 private:
  friend bool remakeSampleMask(GlyphSampleMask&, const gfx::Path&, const gfx::PathCrossings&, const PixelBox&,
                               const SampleGrid&);
  bool reserve(std::int64_t bytes);
  void decideAll();
  void sumHits();
  std::int64_t capacity_ = 0;  // bytes held in pixels and in danger
  std::vector<std::uint8_t> decisions_;
  std::vector<std::uint8_t> hits_;
  std::vector<std::int64_t> decidedRows_;
  // Per mask column, for three rows at a time: danger in any of 3 columns, pixels set in all 3, in any of 3.
  struct Across {
    std::vector<std::uint8_t> anyDanger, allSet, anySet;
  };
  std::array<Across, 3> across_;
  gfx::RowCrossings row_;
  std::vector<double> sampleX_;
};

// Nothing when the box is over 2048 pixels either way, a scale is not positive, or no memory can be had.
// `crossings` are the path's own.
std::unique_ptr<GlyphSampleMask> makeSampleMask(const gfx::Path& path, const gfx::PathCrossings& crossings,
                                                const PixelBox& box, const SampleGrid& grid);
// The same made in `mask`'s own buffers, grown only when the box needs more: a pass over thousands of stamps
// allocates a few times instead of once a stamp. False where makeSampleMask gives nothing; `mask` then holds
// no box (width and height 0).
bool remakeSampleMask(GlyphSampleMask& mask, const gfx::Path& path, const gfx::PathCrossings& crossings,
                      const PixelBox& box, const SampleGrid& grid);

using HullTriangle = std::array<gfx::Point, 3>;
struct CurveHulls {
  std::vector<HullTriangle> hulls;  // one per quadratic, four per cubic (together its control points' hull)
  gfx::Path edges;                  // separate two-point segments: straight and closing edges, hull sides
};
CurveHulls curveHulls(const gfx::Path& path);

}  // namespace raster::UnhintedCoverage
