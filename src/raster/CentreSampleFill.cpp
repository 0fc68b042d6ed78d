#include "raster/CentreSampleFill.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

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
int wholeOf(int fixed) { return fixed >> kFractionBits; }  // rounds down, negatives too

// Where an edge crosses the row of sample centres `row` (of the window): its x in fixed point with the lowest
// bit standing for its direction, set for edges going up (y falling). MuPDF drops that bit of x the same way,
// and sorting these keys puts crossings in its order, ties included.
struct Crossing {
  int row;
  int key;
};

// Kept from fill to fill by each thread: the two workers fill at once.
struct Scratch {
  std::vector<Crossing> crossings;
  std::vector<int> rowEnds;
  std::vector<int> keys;
};

Scratch& threadScratch() {
  thread_local Scratch scratch;
  return scratch;
}

struct Walk {
  fz_matrix ctm;
  int top = 0;   // the window's first sample row
  int rows = 0;  // and how many
  std::vector<Crossing>* crossings = nullptr;  // the first `found` are this fill's
  std::size_t found = 0;
  fz_point begin{0, 0};    // of the subpath, path space
  fz_point current{0, 0};  // path space
  fz_point beginAt{0, 0};  // the same two in device space
  fz_point currentAt{0, 0};
  bool declined = false;
  // MuPDF bounds a fill by the ends of its edges that are not level, each truncated toward zero to a whole
  // sample, and draws nothing when those bounds are empty: a sliver within one column or row of whole
  // samples is left out even where it covers a sample centre. (Bounds that merely miss the window do not
  // stop it.)
  int boundsX0 = kNoBounds, boundsY0 = kNoBounds, boundsX1 = -kNoBounds, boundsY1 = -kNoBounds;
};

void growBounds(Walk& walk, float x0, float y0, float x1, float y1) {
  if (y0 == y1) return;
  const float left = std::min(x0, x1), right = std::max(x0, x1);
  const float top = std::min(y0, y1), bottom = std::max(y0, y1);
  if (left < static_cast<float>(walk.boundsX0)) walk.boundsX0 = static_cast<int>(left);
  if (right > static_cast<float>(walk.boundsX1)) walk.boundsX1 = static_cast<int>(right);
  if (top < static_cast<float>(walk.boundsY0)) walk.boundsY0 = static_cast<int>(top);
  if (bottom > static_cast<float>(walk.boundsY1)) walk.boundsY1 = static_cast<int>(bottom);
}

bool boundsEmpty(const Walk& walk) { return walk.boundsX0 >= walk.boundsX1 || walk.boundsY0 >= walk.boundsY1; }

// Room for `count` more crossings; false (the fill declined) when there is none to be had.
bool makeRoom(Walk& walk, std::size_t count) noexcept {
  std::vector<Crossing>& crossings = *walk.crossings;
  if (walk.found + count <= crossings.size()) return true;
  try {
    crossings.resize(std::max(crossings.size() * 2, walk.found + count));
    return true;
  } catch (...) {
    walk.declined = true;
    return false;
  }
}

// A point as MuPDF's fill transforms it, in the same float steps.
fz_point deviceOf(const fz_matrix& m, fz_point p) { return {m.a * p.x + m.c * p.y + m.e, m.b * p.x + m.d * p.y + m.f}; }

// The crossings of the edge from `from` to `to` (device space) with the window's rows of sample centres. An edge
// holds the rows whose centres lie in [top, bottom) of it; it starts at its first such row within the window
// (x rounded there to the nearest step), ends at its last such row within it, and steps x between them
// evenly, the remainder spread from the middle of a step: the same x on every row as MuPDF.
void addEdge(Walk& walk, fz_point from, fz_point to) {
  const float x0 = from.x, y0 = from.y, x1 = to.x, y1 = to.y;
  if (!(std::fabs(x0) < kReach && std::fabs(y0) < kReach && std::fabs(x1) < kReach && std::fabs(y1) < kReach)) {
    walk.declined = true;
    return;
  }
  growBounds(walk, x0, y0, x1, y1);
  int sx = toFixed(x0), sy = toFixed(y0), ex = toFixed(x1), ey = toFixed(y1);
  if (wholeOf(sy + kHalf - 1) == wholeOf(ey + kHalf - 1)) return;  // no row of centres between its ends
  int direction = 0;
  if (sy > ey) {
    std::swap(sx, ex);
    std::swap(sy, ey);
    direction = 1;
  }
  int firstCentre = ((sy + kHalf - 1) & ~(kOne - 1)) | kHalf;
  int lastCentre = ((ey - kHalf - 1) & ~(kOne - 1)) | kHalf;
  const int topCentre = walk.top * kOne + kHalf;
  const int bottomCentre = (walk.top + walk.rows - 1) * kOne + kHalf;
  if (firstCentre < topCentre) firstCentre = topCentre;
  if (ey <= firstCentre) return;
  if (lastCentre > bottomCentre) lastCentre = bottomCentre;
  if (sy > lastCentre) return;
  if (firstCentre > sy) {
    const int dx = ex - sx, dy = ey - sy, rise = firstCentre - sy;
    sx += static_cast<int>((static_cast<std::int64_t>(dx) * rise + (dy >> 1)) / dy);
    sy = firstCentre;
  }
  int dx = ex - sx, dy = ey - sy;
  const int cut = dy - (lastCentre - firstCentre);
  if (cut > 0) {
    dx -= static_cast<int>((static_cast<std::int64_t>(dx) * cut + (dy >> 1)) / dy);
    dy -= cut;
  }
  const int steps = wholeOf(dy);
  if (!makeRoom(walk, static_cast<std::size_t>(steps) + 1)) return;
  Crossing* crossing = walk.crossings->data() + walk.found;
  walk.found += static_cast<std::size_t>(steps) + 1;
  int row = wholeOf(sy) - walk.top;
  *crossing++ = {row, (sx & ~1) | direction};
  if (steps == 0) return;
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
    *crossing++ = {++row, (sx & ~1) | direction};
  }
}

Walk& walkOf(void* arg) { return *static_cast<Walk*>(arg); }

// A subpath left open is closed by a line back to its start, as a fill closes it.
void closeOpen(Walk& walk) {
  if (walk.current.x != walk.begin.x || walk.current.y != walk.begin.y) addEdge(walk, walk.currentAt, walk.beginAt);
}

void walkMoveTo(fz_context*, void* arg, float x, float y) {
  Walk& walk = walkOf(arg);
  closeOpen(walk);
  walk.begin = walk.current = {x, y};
  walk.beginAt = walk.currentAt = deviceOf(walk.ctm, walk.begin);
}
void walkLineTo(fz_context*, void* arg, float x, float y) {
  Walk& walk = walkOf(arg);
  const fz_point at = deviceOf(walk.ctm, {x, y});
  addEdge(walk, walk.currentAt, at);
  walk.current = {x, y};
  walk.currentAt = at;
}
void walkClose(fz_context*, void* arg) {
  Walk& walk = walkOf(arg);
  addEdge(walk, walk.currentAt, walk.beginAt);
  walk.current = walk.begin;
  walk.currentAt = walk.beginAt;
}
// Curves are cut by the draw device in its own steps, rectangles may be filled by a rule of their own.
void declineCurve(fz_context*, void* arg, float, float, float, float, float, float) { walkOf(arg).declined = true; }
void declineQuad(fz_context*, void* arg, float, float, float, float) { walkOf(arg).declined = true; }

const fz_path_walker kLineWalker = {walkMoveTo,  walkLineTo,  declineCurve, walkClose,
                                    declineQuad, declineQuad, declineQuad,  declineQuad};

// Few crossings a row, mostly in order already (glyphs come left to right).
void sortRow(int* keys, int count) {
  for (int i = 1; i < count; ++i) {
    const int key = keys[i];
    int j = i;
    for (; j > 0 && keys[j - 1] > key; --j) keys[j] = keys[j - 1];
    keys[j] = key;
  }
}

int windingOf(int key) { return (key & 1) ? 1 : -1; }

// Paints a row's spans between its sorted crossings: samples whose centres lie in [left, right).
void paintRow(const int* keys, int count, bool evenOdd, std::uint8_t* samples, int windowLeft, int width,
              std::uint8_t value) {
  const auto paint = [&](int left, int right) {
    const int first = std::max(wholeOf((left & ~1) + kHalf) - windowLeft, 0);
    const int end = std::min(wholeOf((right & ~1) + kHalf) - windowLeft, width);
    if (end > first) std::memset(samples + first, value, static_cast<std::size_t>(end - first));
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

// The first `found` crossings grouped by row, in the order they were found within each row.
bool groupByRow(Scratch& scratch, std::size_t found, int rows) noexcept {
  try {
    scratch.rowEnds.assign(static_cast<std::size_t>(rows) + 1, 0);
    if (scratch.keys.size() < found) scratch.keys.resize(found);
  } catch (...) {
    return false;
  }
  const Crossing* crossings = scratch.crossings.data();
  int* ends = scratch.rowEnds.data();
  for (std::size_t i = 0; i < found; ++i) ++ends[crossings[i].row + 1];
  for (int r = 1; r <= rows; ++r) ends[r] += ends[r - 1];
  // ends[r] is now where row r starts; placing its crossings moves it to where the row ends.
  int* keys = scratch.keys.data();
  for (std::size_t i = 0; i < found; ++i) keys[ends[crossings[i].row]++] = crossings[i].key;
  return true;
}

}  // namespace

CentreSampleTarget centreSampleTarget(fz_context* ctx, fz_pixmap* pixmap) {
  return {fz_pixmap_samples(ctx, pixmap), static_cast<std::size_t>(fz_pixmap_stride(ctx, pixmap)),
          fz_pixmap_bbox(ctx, pixmap)};
}

bool fillCentreSamples(fz_context* ctx, const fz_path* path, bool evenOdd, const fz_matrix& ctm,
                       const CentreSampleTarget& target, std::uint8_t value) noexcept {
  const int rows = target.window.y1 - target.window.y0;
  const int width = target.window.x1 - target.window.x0;
  if (rows <= 0 || width <= 0) return true;
  Scratch& scratch = threadScratch();
  Walk walk;
  walk.ctm = ctm;
  walk.beginAt = walk.currentAt = deviceOf(ctm, walk.begin);
  walk.top = target.window.y0;
  walk.rows = rows;
  walk.crossings = &scratch.crossings;
  bool walked = false;
  fz_var(walked);
  fz_try(ctx) {
    fz_walk_path(ctx, path, &kLineWalker, &walk);
    closeOpen(walk);
    walked = true;
  }
  fz_catch(ctx) {}
  if (!walked || walk.declined || !groupByRow(scratch, walk.found, rows)) return false;
  if (boundsEmpty(walk)) return true;
  int begin = 0;
  for (int row = 0; row < rows; ++row) {
    const int end = scratch.rowEnds[static_cast<std::size_t>(row)];
    if (end > begin) {
      int* keys = scratch.keys.data() + begin;
      sortRow(keys, end - begin);
      paintRow(keys, end - begin, evenOdd, target.samples + static_cast<std::size_t>(row) * target.stride,
               target.window.x0, width, value);
    }
    begin = end;
  }
  return true;
}

}  // namespace raster::PageRasterizer
