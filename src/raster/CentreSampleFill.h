// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// A filler for the shape that costs a band the most: a solid fill of straight-line outlines (glyphs whose
// curves were already cut) into one-byte samples. It marks exactly the samples MuPDF's draw device marks at
// antialiasing level 9 (a sample is set when its centre is inside the outline, edges in fixed point with 8
// fraction bits, each edge started at the window's top row), for less work: one walk of the path, no
// edge table sized in a first walk, and rows sorted in place.

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
}

#include "platform/gfx/RelayDevice.h"

namespace raster::PageRasterizer {

// Where a row's crossings lie among the scratch's keys: its floor at `start`, then `count` keys, in `room`
// slots in all (the floor's included).
struct CrossingRow {
  int start = 0;
  int count = 0;
  int room = 1;  // full: the row's first crossing finds it room
};

// The rows of crossings of fills, kept from fill to fill. A row's keys (its crossings, see the filler) lie
// together among `keys`, after a floor (the smallest int, which the sort relies on), in the order they were
// found. A row is given room when its first crossing is found and moved to twice the room when it fills, so
// the keys taken follow the crossings a fill has, not the height of its window, within a bound on them all.
// Each thread has one for its fills (the two workers fill at once); a fill made while another is in progress
// on the thread takes one of its own.
struct CentreSampleScratch {
  std::vector<int> keys;
  std::size_t used = 0;  // keys given to the rows of the fill in progress
  std::vector<CrossingRow> rows;
};

// The rows of crossings of a fill in progress, as CentreSampleScratch keeps them.
struct CrossingRows {
  int* keys = nullptr;
  CrossingRow* rows = nullptr;
  CentreSampleScratch* scratch = nullptr;  // the fill's
};

// One-byte samples of the window `pixmap` covers (its own position and size), with no clip of any kind
// active: the draw device's whole window.
struct CentreSampleTarget {
  std::uint8_t* samples = nullptr;  // the window's first sample
  std::size_t stride = 0;           // bytes of a sample row
  fz_irect window{};                // sample space
};

CentreSampleTarget centreSampleTarget(fz_context* ctx, fz_pixmap* pixmap);

// Four floats that are worked on at once.
typedef float FourLanes __attribute__((vector_size(16)));

// An end of an edge as the filler holds it, each point worked out once for the two edges it ends: its device
// point and that point negated, {x, y, -x, -y} (the fill's bounds take their least), its y in fixed point, and
// the first row of sample centres at or below that.
struct EdgeEnd {
  FourLanes lanes;
  int fixedY;
  int row;
};

// One fill built from its lines as a walk of their path would send them (path space, placed by `ctm`, or
// already placed in device space), for callers that have the lines without a path: they begin with a move,
// as a path's do. Trivially destroyed: it may live inside MuPDF's calls.
class CentreSampleLines {
 public:
  void start(const fz_matrix& ctm, const CentreSampleTarget& target) noexcept;
  // The same, its crossings kept in `scratch` (which must outlive the fill) instead of the thread's.
  void start(const fz_matrix& ctm, const CentreSampleTarget& target, CentreSampleScratch& scratch) noexcept;
  void moveTo(float x, float y) noexcept;
  void lineTo(float x, float y) noexcept;
  void close() noexcept;
  // Steps placed in device space as MuPDF's fill under `ctm` would place them.
  void take(const gfx::LineStep* steps, int count) noexcept;
  // Something the filler does not take: the fill is declined.
  void decline() noexcept { declined_ = true; }
  // Fills the lines sent since start with `value`, by the nonzero or even-odd rule. False, with nothing
  // written, when the fill was declined (see fillCentreSamples).
  bool paint(bool evenOdd, std::uint8_t value) noexcept;

 private:
  fz_point deviceOf(float x, float y) const noexcept;
  EdgeEnd reachable(fz_point at) noexcept;
  void moveAt(fz_point at, EdgeEnd& begin, EdgeEnd& current) noexcept;
  void lineAt(fz_point at, EdgeEnd& current) noexcept;
  void closeAt(const EdgeEnd& begin, EdgeEnd& current) noexcept;
  void addEdge(const EdgeEnd& from, const EdgeEnd& to) noexcept;
  void closeOpen() noexcept;

  CentreSampleTarget target_;
  fz_matrix ctm_{};
  CrossingRows rows_;
  EdgeEnd beginAt_{};  // of the subpath
  EdgeEnd currentAt_{};
  bool declined_ = false;
  // MuPDF bounds a fill by the ends of its edges that are not level, each truncated toward zero to a whole
  // sample, and draws nothing when those bounds are empty: a sliver within one column or row of whole
  // samples is left out even where it covers a sample centre. (Bounds that merely miss the window do not
  // stop it.) Kept as the outermost ends themselves, {x0, y0, -x1, -y1}, and truncated when painting:
  // truncation keeps their order.
  FourLanes bounds_{};
};

// Fills `path` under `ctm` (device space = sample space) with the byte `value`, by the nonzero or even-odd
// rule, as MuPDF's level-9 fill would. False, with nothing written, when the path is not one this filler
// takes: a curve or rectangle in it, or a point so far off that MuPDF's fixed point would clamp it. Runs in
// a MuPDF device call: nothing thrown out of it.
bool fillCentreSamples(fz_context* ctx, const fz_path* path, bool evenOdd, const fz_matrix& ctm,
                       const CentreSampleTarget& target, std::uint8_t value) noexcept;

}  // namespace raster::PageRasterizer
