#include "raster/CentreSampleFill.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "raster/SampleSpans.h"

namespace raster::PageRasterizer {
namespace {

// Device coordinates in fixed point, as MuPDF's level-9 rasteriser holds them.
constexpr int kFractionBits = 8;
constexpr int kOne = 1 << kFractionBits;
constexpr int kHalf = kOne / 2;
// Points this far off or further are declined: MuPDF clamps them to its fixed-point range (and bounds the
// fill by them in ways that no longer hold), and within it the differences of two points still fit an int.
constexpr float kReach = 1 << 21;
constexpr int kNoBounds = 1 << 20;  // MuPDF's starting bounds, inside out

int toFixed(float v) { return static_cast<int>(v * kOne); }
// Truncated toward zero to a whole sample, as MuPDF bounds a fill (exact: points are within reach).
float truncated(float v) { return static_cast<float>(static_cast<int>(v)); }
// On the floats' bits, doubled to drop their signs: bits of floats that are not negative order as the floats
// do, and a NaN's lie beyond every number's.
bool withinReach(fz_point p) {
  constexpr std::uint32_t kReachBits = std::bit_cast<std::uint32_t>(kReach) << 1;
  return std::max(std::bit_cast<std::uint32_t>(p.x) << 1, std::bit_cast<std::uint32_t>(p.y) << 1) < kReachBits;
}
int wholeOf(int fixed) { return fixed >> kFractionBits; }  // rounds down, negatives too
// The first row of sample centres (y + 0.5) at or below the fixed-point y.
int firstRowFrom(int fixed) { return wholeOf(fixed + kHalf - 1); }

// How far x moves along an edge `dx` across and `dy` down (dy > 0) in `rise` of its dy, to the nearest step:
// (dx * rise + dy / 2) / dy, truncated toward zero as MuPDF's int64 division is. The product needs 64 bits
// only for edges that start far above the window or run far across: the rest (nearly all) take a 32-bit
// division, which truncates the same way and is the quicker one for the divider.
inline int stepAlong(int dx, int rise, int dy) {
  const std::int64_t numerator = static_cast<std::int64_t>(dx) * rise + (dy >> 1);
  if (numerator == static_cast<int>(numerator)) [[likely]]
    return static_cast<int>(numerator) / dy;
  return static_cast<int>(numerator / dy);
}

// The end of an edge at `p` (within reach).
EdgeEnd edgeEnd(fz_point p) {
  const int fixedY = toFixed(p.y);
  return {FourLanes{p.x, p.y, -p.x, -p.y}, fixedY, firstRowFrom(fixedY)};
}

}  // namespace

// Where an edge crosses a row of sample centres is kept as a key: its x in fixed point with the lowest bit
// standing for its direction, set for edges going up (y falling). MuPDF drops that bit of x the same way,
// and sorting a row's keys puts its crossings in MuPDF's order, ties included.

namespace {

CentreSampleScratch& threadScratch() {
  thread_local CentreSampleScratch scratch;
  return scratch;
}

CentreSampleLines& linesOf(void* arg) { return *static_cast<CentreSampleLines*>(arg); }

void walkMoveTo(fz_context*, void* arg, float x, float y) { linesOf(arg).moveTo(x, y); }
void walkLineTo(fz_context*, void* arg, float x, float y) { linesOf(arg).lineTo(x, y); }
void walkClose(fz_context*, void* arg) { linesOf(arg).close(); }
// Curves are cut by the draw device in its own steps, rectangles may be filled by a rule of their own.
void declineCurve(fz_context*, void* arg, float, float, float, float, float, float) { linesOf(arg).decline(); }
void declineQuad(fz_context*, void* arg, float, float, float, float) { linesOf(arg).decline(); }

const fz_path_walker kLineWalker = {walkMoveTo,  walkLineTo,  declineCurve, walkClose,
                                    declineQuad, declineQuad, declineQuad,  declineQuad};

// Crossings of a row mostly in order already (glyphs come left to right), none far out of place. The slot
// before the row holds the smallest int: a key's place is found with no test for the row's start. Each key
// first changes places with the one before it if that is greater, with no branch: keys out of place are
// mostly out by one (a glyph's contours cross a row one after the other), too often for a branch to predict.
void sortRow(int* keys, int count) {
  for (int i = 1; i < count; ++i) {
    const int key = keys[i], before = keys[i - 1];
    keys[i] = std::max(key, before);
    keys[i - 1] = std::min(key, before);
    if (keys[i - 2] > key) {  // further still
      int j = i - 1;
      for (; keys[j - 1] > key; --j) keys[j] = keys[j - 1];
      keys[j] = key;
    }
  }
}

int windingOf(int key) { return (key & 1) * 2 - 1; }  // 1 going up, -1 going down

// Paints a row's spans between its sorted crossings: samples whose centres lie in [left, right).
void paintRow(const int* keys, int count, bool evenOdd, std::uint8_t* samples, int windowLeft, int width,
              std::uint8_t value) {
  // Inline, or the compiler calls it for every span.
  const auto paint = [&](int left, int right) __attribute__((always_inline)) {
    const int first = std::max(wholeOf((left & ~1) + kHalf) - windowLeft, 0);
    const int end = std::min(wholeOf((right & ~1) + kHalf) - windowLeft, width);
    if (end > first) fillSpan(samples + first, static_cast<std::size_t>(end - first), value);
  };
  if (evenOdd) {
    for (int i = 0; i + 1 < count; i += 2) paint(keys[i], keys[i + 1]);
    return;
  }
  int i = 0;
  while (i < count) {
    const int left = keys[i++];
    int winding = windingOf(left);
    int right = left;
    while (i < count) {
      right = keys[i++];
      winding += windingOf(right);
      if (winding == 0) break;
    }
    paint(left, right);
  }
}

constexpr int kFloor = std::numeric_limits<int>::min();

// The most keys a thread's rows hold: a fill that needs more (a row crossed thousands of times, as by a fine
// hatching drawn as one path) is declined, and goes to MuPDF, rather than the scratch keeping that much for
// the thread's life.
constexpr std::size_t kMostKeys = std::size_t{1} << 20;
// The tallest window taken: its rows are kept whether crossed or not.
constexpr std::size_t kMostRows = kMostKeys / 4;
// The room a row is first given, its floor included.
constexpr int kFirstRowRoom = 16;

// Moves `row`, which is full, to twice its room (a first room when it has none) past the keys given out,
// its floor and keys with it; false when there is none to be had within kMostKeys.
[[gnu::noinline]] bool growRow(CentreSampleScratch& scratch, CrossingRow& row) noexcept {
  const int room = row.count == 0 ? kFirstRowRoom : row.room * 2;
  const std::size_t end = scratch.used + static_cast<std::size_t>(room);
  if (end > kMostKeys) return false;
  std::vector<int>& keys = scratch.keys;
  if (keys.size() < end) {
    try {
      keys.resize(std::min(std::max(end, keys.size() * 2), kMostKeys));
    } catch (...) {
      return false;
    }
  }
  const int start = static_cast<int>(scratch.used);
  if (row.count == 0)
    keys[static_cast<std::size_t>(start)] = kFloor;
  else
    std::memcpy(keys.data() + start, keys.data() + row.start, static_cast<std::size_t>(row.count + 1) * sizeof(int));
  row.start = start;
  row.room = room;
  scratch.used = end;
  return true;
}

}  // namespace

CentreSampleTarget centreSampleTarget(fz_context* ctx, fz_pixmap* pixmap) {
  return {fz_pixmap_samples(ctx, pixmap), static_cast<std::size_t>(fz_pixmap_stride(ctx, pixmap)),
          fz_pixmap_bbox(ctx, pixmap)};
}

void CentreSampleLines::start(const fz_matrix& ctm, const CentreSampleTarget& target) noexcept {
  start(ctm, target, threadScratch());
}

void CentreSampleLines::start(const fz_matrix& ctm, const CentreSampleTarget& target,
                              CentreSampleScratch& scratch) noexcept {
  target_ = target;
  ctm_ = ctm;
  declined_ = false;
  // Rows of crossings for the window's rows, none found yet.
  const int rows = std::max(target.window.y1 - target.window.y0, 0);
  scratch.used = 0;
  bool roomForRows = static_cast<std::size_t>(rows) <= kMostRows;
  if (roomForRows) {
    try {
      scratch.rows.assign(static_cast<std::size_t>(rows), CrossingRow{});
    } catch (...) {
      roomForRows = false;
    }
  }
  if (!roomForRows) {
    scratch.rows.clear();
    declined_ = true;
    target_.window.y1 = target_.window.y0;  // no row for an edge to cross
  }
  rows_ = {scratch.keys.data(), scratch.rows.data(), &scratch};
  beginAt_ = currentAt_ = edgeEnd({0, 0});  // never an edge's end: lines begin with a move, as a path's do
  bounds_ = FourLanes{} + static_cast<float>(kNoBounds);
}

// A point as MuPDF's fill transforms it, in the same float steps.
inline fz_point CentreSampleLines::deviceOf(float x, float y) const noexcept {
  const fz_matrix& m = ctm_;
  return {m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f};
}

namespace {

// Notes the key of a crossing of the window's row `row`; false when there is no room to be had.
[[gnu::always_inline]] inline bool addCrossing(CrossingRows& rows, int row, int key) noexcept {
  CrossingRow& at = rows.rows[row];
  if (at.count + 1 == at.room) [[unlikely]] {
    if (!growRow(*rows.scratch, at)) return false;
    rows.keys = rows.scratch->keys.data();
  }
  rows.keys[at.start + 1 + at.count++] = key;
  return true;
}

// The crossings of an edge past its first row, `row`, where it crosses at `sx` (fixed point), down to its
// last centre `lastCentre`, where it would reach `ex` were it not cut short there. Out of line, as most edges
// of cut curves cross one row only; the rows are taken by value, and the caller reads any room made since
// back from the scratch.
[[gnu::noinline]] bool addLaterCrossings(CrossingRows rows, int row, int steps, int sx, int sy, int ex, int ey,
                                         int lastCentre, int direction) noexcept {
  // The edge is cut short to end at its last centre: dy becomes the rows between, a whole number of them.
  int dx = ex - sx, dy = ey - sy;
  const int cut = dy - (lastCentre - sy);
  dx -= stepAlong(dx, cut, dy);
  const int sign = dx < 0 ? -1 : 1;
  const int magnitude = dx < 0 ? -dx : dx;
  const int whole = magnitude / steps;
  const int remainder = magnitude - whole * steps;
  int error = steps >> 1;
  for (int i = 0; i < steps; ++i) {
    sx += sign * whole;
    error -= remainder;
    if (error < 0) {
      error += steps;
      sx += sign;
    }
    if (!addCrossing(rows, ++row, (sx & ~1) | direction)) return false;
  }
  return true;
}

}  // namespace

// The crossings of the edge from `from` to `to` (device space) with the window's rows of sample centres. An edge
// holds the rows whose centres lie in [top, bottom) of it; it starts at its first such row within the window
// (x rounded there to the nearest step), ends at its last such row within it, and steps x between them
// evenly, the remainder spread from the middle of a step: the same x on every row as MuPDF. Run for every
// line of every glyph: kept inline.
[[gnu::always_inline]] inline void CentreSampleLines::addEdge(const EdgeEnd& from, const EdgeEnd& to) noexcept {
  if (from.lanes[1] == to.lanes[1]) return;  // level: neither bounds nor crosses a row
  bounds_ = __builtin_ia32_minps(bounds_, __builtin_ia32_minps(from.lanes, to.lanes));
  // The rows of centres at or below the ends are equal when no centre lies between them.
  if (from.row == to.row) return;
  int sy = from.fixedY, ey = to.fixedY;
  int topRow = from.row, bottomRow = to.row;
  const float x0 = from.lanes[0], x1 = to.lanes[0];
  int sx = toFixed(x0), ex = toFixed(x1);
  const int direction = sy > ey ? 1 : 0;
  if (direction) {
    std::swap(sx, ex);
    std::swap(sy, ey);
    std::swap(topRow, bottomRow);
  }
  const int windowTop = target_.window.y0;
  const int firstRow = std::max(topRow, windowTop);
  const int endRow = std::min(bottomRow, target_.window.y1);
  if (firstRow >= endRow) return;  // its rows all outside the window
  const int firstCentre = firstRow * kOne + kHalf;
  const int lastCentre = (endRow - 1) * kOne + kHalf;
  {  // x at the first row's centre, rounded to the nearest step (none added when the edge starts on it)
    const int dx = ex - sx, dy = ey - sy, rise = firstCentre - sy;
    sx += stepAlong(dx, rise, dy);
    sy = firstCentre;
  }
  const int steps = endRow - firstRow - 1;
  const int row = firstRow - windowTop;
  if (!addCrossing(rows_, row, (sx & ~1) | direction)) {
    declined_ = true;  // no room to be had
    return;
  }
  if (steps == 0) return;
  if (!addLaterCrossings(rows_, row, steps, sx, sy, ex, ey, lastCentre, direction)) declined_ = true;
  rows_.keys = rows_.scratch->keys.data();
}

// A subpath left open is closed by a line back to its start, as a fill closes it. (A closed one's ends meet:
// the line would be level, and make nothing.)
[[gnu::always_inline]] inline void CentreSampleLines::closeOpen() noexcept { addEdge(currentAt_, beginAt_); }

// A point out of reach (or not a number) declines the fill, and stands at the origin from then on: the fill
// is not painted, and the edges to it must still convert to fixed point without overflow.
[[gnu::always_inline]] inline EdgeEnd CentreSampleLines::reachable(fz_point at) noexcept {
  if (withinReach(at)) return edgeEnd(at);
  declined_ = true;
  return edgeEnd({0, 0});
}

// Every edge's ends pass through these three, with the start of the subpath and the current point: the
// members, or copies that take keeps in registers.
[[gnu::always_inline]] inline void CentreSampleLines::moveAt(fz_point at, EdgeEnd& begin, EdgeEnd& current) noexcept {
  const EdgeEnd end = reachable(at);
  addEdge(current, begin);  // the subpath left open is closed
  begin = current = end;
}

[[gnu::always_inline]] inline void CentreSampleLines::lineAt(fz_point at, EdgeEnd& current) noexcept {
  const EdgeEnd end = reachable(at);
  addEdge(current, end);
  current = end;
}

// A line back to the start of the subpath.
[[gnu::always_inline]] inline void CentreSampleLines::closeAt(const EdgeEnd& begin, EdgeEnd& current) noexcept {
  addEdge(current, begin);
  current = begin;
}

void CentreSampleLines::moveTo(float x, float y) noexcept { moveAt(deviceOf(x, y), beginAt_, currentAt_); }
void CentreSampleLines::lineTo(float x, float y) noexcept { lineAt(deviceOf(x, y), currentAt_); }
void CentreSampleLines::close() noexcept { closeAt(beginAt_, currentAt_); }

void CentreSampleLines::take(const gfx::LineStep* steps, int count) noexcept {
  // Worked on in a copy of its own, which the crossings written cannot change: the compiler then keeps the
  // window and bounds in registers instead of reading them again after every crossing.
  CentreSampleLines lines = *this;
  EdgeEnd begin = beginAt_, current = currentAt_;
  for (const gfx::LineStep* step = steps; step < steps + count; ++step) {
    switch (step->kind) {
      case gfx::LineStep::Kind::move: lines.moveAt(step->at, begin, current); break;
      case gfx::LineStep::Kind::line: lines.lineAt(step->at, current); break;
      case gfx::LineStep::Kind::close: lines.closeAt(begin, current); break;
    }
  }
  lines.beginAt_ = begin;
  lines.currentAt_ = current;
  *this = lines;
}

bool CentreSampleLines::paint(bool evenOdd, std::uint8_t value) noexcept {
  const CentreSampleTarget& target = target_;
  const int rows = target.window.y1 - target.window.y0;
  const int width = target.window.x1 - target.window.x0;
  closeOpen();
  if (declined_) return false;
  if (rows <= 0 || width <= 0) return true;
  if (truncated(bounds_[0]) >= truncated(-bounds_[2]) || truncated(bounds_[1]) >= truncated(-bounds_[3])) return true;
  for (int row = 0; row < rows; ++row) {
    const CrossingRow& at = rows_.rows[row];
    const int count = at.count;
    if (count == 0) continue;
    int* keys = rows_.keys + at.start + 1;
    sortRow(keys, count);
    paintRow(keys, count, evenOdd, target.samples + static_cast<std::size_t>(row) * target.stride, target.window.x0,
             width, value);
  }
  return true;
}

bool fillCentreSamples(fz_context* ctx, const fz_path* path, bool evenOdd, const fz_matrix& ctm,
                       const CentreSampleTarget& target, std::uint8_t value) noexcept {
  if (target.window.y1 <= target.window.y0 || target.window.x1 <= target.window.x0) return true;
  CentreSampleLines lines;
  lines.start(ctm, target);
  bool walked = false;
  fz_var(walked);
  fz_try(ctx) {
    fz_walk_path(ctx, path, &kLineWalker, &lines);
    walked = true;
  }
  fz_catch(ctx) {}
  return walked && lines.paint(evenOdd, value);
}

}  // namespace raster::PageRasterizer
