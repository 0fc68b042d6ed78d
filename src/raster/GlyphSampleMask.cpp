#include "raster/GlyphSampleMask.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "raster/RasterOwnedImage.h"

namespace raster::UnhintedCoverage {
namespace {

using SampleWords::bytesAt;
using SampleWords::kOnes;
using SampleWords::storeBytes;

// Samples a mask holds at most either way: 4 x 2048 pixels.
constexpr std::int64_t kMaxSamples = 8192;
// The band around every edge is this many samples wide (at the smaller of the two scales).
constexpr double kBandSamples = 5;

struct Interval {
  double lo = INFINITY;
  double hi = -INFINITY;
  bool empty() const { return lo > hi; }
  void add(double x) {
    lo = std::min(lo, x);
    hi = std::max(hi, x);
  }
};

// Where the row y meets a convex polygon, ends included.
void addConvexRow(const gfx::Point* points, int count, double y, Interval& out) {
  Interval row;
  for (int k = 0; k < count; ++k) {
    const gfx::Point a = points[k], b = points[(k + 1) % count];
    if (y < std::min(a.y, b.y) || y > std::max(a.y, b.y)) continue;
    if (a.y == b.y) {
      row.add(a.x);
      row.add(b.x);
    } else {
      row.add(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
    }
  }
  if (!row.empty()) {
    out.add(row.lo);
    out.add(row.hi);
  }
}

void addDiscRow(gfx::Point centre, double radius, double y, Interval& out) {
  const double dy = y - centre.y;
  if (std::abs(dy) > radius) return;
  const double half = std::sqrt(radius * radius - dy * dy);
  out.add(centre.x - half);
  out.add(centre.x + half);
}

// A convex shape the danger mask marks: every sample whose centre lies in it (ends included: danger may only
// ever be too large).
class DangerPainter {
 public:
  DangerPainter(GlyphSampleMask& mask, const PixelBox& box, const SampleGrid& grid)
      : mask_(mask), box_(box), grid_(grid) {}

  template <class RowInterval>
  void paint(double minY, double maxY, RowInterval&& rowInterval) {
    // Sample row r sits at y(r) = maxY - (y0 + (r + 0.5) / 4) / scaleY, falling as r grows.
    const std::int64_t first = std::max<std::int64_t>(0, sampleIndex(grid_.scaleY * (grid_.top - maxY), box_.y0, std::ceil));
    const std::int64_t last =
        std::min(mask_.height - 1, sampleIndex(grid_.scaleY * (grid_.top - minY), box_.y0, std::floor));
    for (std::int64_t r = first; r <= last; ++r) {
      const double y = grid_.y(box_.y0 + r / 4, static_cast<int>(r % 4));
      Interval interval;
      rowInterval(y, interval);
      if (interval.empty()) continue;
      const std::int64_t c0 =
          std::max<std::int64_t>(0, sampleIndex(grid_.scaleX * (interval.lo - grid_.left), box_.x0, std::ceil));
      const std::int64_t c1 = std::min(
          mask_.width - 1, sampleIndex(grid_.scaleX * (interval.hi - grid_.left), box_.x0, std::floor));
      if (c1 >= c0) std::memset(mask_.danger + r * mask_.rowBytes + c0, 1, static_cast<std::size_t>(c1 - c0 + 1));
    }
  }

 private:
  // The sample whose centre sits at `pixels` from the image's edge, rounded by `round`; clamped far outside
  // the mask so that a huge or infinite value cannot overflow.
  static std::int64_t sampleIndex(double pixels, std::int64_t origin, double (*round)(double)) {
    const double index = round(4 * (pixels - static_cast<double>(origin)) - 0.5);
    return static_cast<std::int64_t>(std::clamp(index, -1.0, static_cast<double>(kMaxSamples) + 1));
  }

  GlyphSampleMask& mask_;
  const PixelBox& box_;
  const SampleGrid& grid_;
};

void paintTriangle(DangerPainter& painter, const HullTriangle& t) {
  const double minY = std::min({t[0].y, t[1].y, t[2].y}), maxY = std::max({t[0].y, t[1].y, t[2].y});
  painter.paint(minY, maxY, [&](double y, Interval& out) { addConvexRow(t.data(), 3, y, out); });
}

// A stroke of width 2 radius with round caps: the two discs and the rectangle between them.
void paintCapsule(DangerPainter& painter, gfx::Point a, gfx::Point b, double radius) {
  const double length = std::hypot(b.x - a.x, b.y - a.y);
  if (!(length > 0)) return;
  const double nx = -(b.y - a.y) / length * radius, ny = (b.x - a.x) / length * radius;
  const gfx::Point side[4] = {{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}};
  painter.paint(std::min(a.y, b.y) - radius, std::max(a.y, b.y) + radius, [&](double y, Interval& out) {
    addDiscRow(a, radius, y, out);
    addDiscRow(b, radius, y, out);
    addConvexRow(side, 4, y, out);
  });
}

// The hull triangles of an outline's curves (one per quadratic, four per cubic) and the segments whose
// bands the danger plane holds: straight and closing edges and the hull sides, degenerate ones left out.
template <class OnHull, class OnEdge>
void forEachHull(const gfx::Path& path, OnHull&& onHull, OnEdge&& onEdge) {
  gfx::Point current, start;
  bool hasPoint = false, closed = true;
  const auto addEdge = [&](gfx::Point a, gfx::Point b) {
    if (a.x == b.x && a.y == b.y) return;
    onEdge(a, b);
  };
  const auto addHull = [&](gfx::Point p, gfx::Point q, gfx::Point s) {
    onHull(HullTriangle{p, q, s});
    addEdge(p, q);
    addEdge(q, s);
    addEdge(s, p);
  };
  for (const gfx::Path::Element& e : path.elements()) {
    switch (e.verb) {
      case gfx::Path::Verb::move:
        if (hasPoint && !closed) addEdge(current, start);
        current = start = e.points[0];
        hasPoint = true;
        closed = false;
        continue;
      case gfx::Path::Verb::line: addEdge(current, e.points[0]); current = e.points[0]; break;
      case gfx::Path::Verb::quad:
        addHull(current, e.points[0], e.points[1]);
        current = e.points[1];
        break;
      case gfx::Path::Verb::cubic: {
        const gfx::Point p0 = current, p1 = e.points[0], p2 = e.points[1], p3 = e.points[2];
        addHull(p0, p1, p2);
        addHull(p0, p1, p3);
        addHull(p0, p2, p3);
        addHull(p1, p2, p3);
        current = p3;
        break;
      }
      case gfx::Path::Verb::close:
        addEdge(current, start);
        current = start;
        hasPoint = false;
        closed = true;
        continue;
    }
    hasPoint = true;
    // Drawing on after a close without a move reopens the subpath from its start; its fill closes it again.
    closed = false;
  }
  if (hasPoint && !closed) addEdge(current, start);
}

}  // namespace

GlyphSampleMask::~GlyphSampleMask() {
  RasterOwnedImage::freePixels(pixels, static_cast<std::size_t>(capacity_));
  RasterOwnedImage::freePixels(danger, static_cast<std::size_t>(capacity_));
}

bool GlyphSampleMask::reserve(std::int64_t bytes) {
  if (bytes <= capacity_ && pixels && danger) return true;
  RasterOwnedImage::freePixels(pixels, static_cast<std::size_t>(capacity_));
  RasterOwnedImage::freePixels(danger, static_cast<std::size_t>(capacity_));
  // A page makes thousands of small masks: the heap below the mapping size, not a mapping each.
  pixels = RasterOwnedImage::allocateBySizeRule(static_cast<std::size_t>(bytes));
  danger = RasterOwnedImage::allocateBySizeRule(static_cast<std::size_t>(bytes));
  capacity_ = bytes;
  return pixels && danger;
}

GlyphSampleMask::Answer GlyphSampleMask::lookup(std::int64_t c, std::int64_t r) const {
  if (c <= 0 || r <= 0 || c >= width - 1 || r >= height - 1) return Answer::undecided;
  const std::uint8_t* centre = pixels + r * rowBytes + c;
  const bool covered = *centre != 0;
  for (std::int64_t dr = -1; dr <= 1; ++dr) {
    const std::uint8_t* p = centre + dr * rowBytes;
    const std::uint8_t* d = danger + (r + dr) * rowBytes + c;
    for (std::int64_t dc = -1; dc <= 1; ++dc) {
      if (d[dc] != 0 || (p[dc] != 0) != covered) return Answer::undecided;
    }
  }
  return covered ? Answer::inside : Answer::outside;
}

// The lookup's rule for every sample at once: a sample is decided when the 3 x 3 samples around it hold no
// danger and agree in `pixels` (both planes hold 0 or 1). Border samples and the padding stay undecided.
// Every byte of the box is written, so the buffer needs no clearing between stamps.
void GlyphSampleMask::decideAll() {
  decisions_.resize(static_cast<std::size_t>(count));
  const auto rowLength = static_cast<std::size_t>(rowBytes);
  if (width < 3 || height < 3) {
    std::memset(decisions_.data(), 0, decisions_.size());
    return;
  }
  const auto w = static_cast<std::size_t>(width);
  for (Across& a : across_) {
    a.anyDanger.resize(w);
    a.allSet.resize(w);
    a.anySet.resize(w);
  }
  // Both planes hold only 0 and 1, so eight samples go through one 64-bit word at a time: no sum or shift
  // below crosses from one byte into the next.
  const auto across = [&](std::int64_t r, Across& a) {
    const std::uint8_t* d = danger + r * rowBytes;
    const std::uint8_t* p = pixels + r * rowBytes;
    std::size_t c = 1;
    for (; c + 9 <= w; c += 8) {
      const std::uint64_t d0 = bytesAt(d + c - 1), d1 = bytesAt(d + c), d2 = bytesAt(d + c + 1);
      const std::uint64_t p0 = bytesAt(p + c - 1), p1 = bytesAt(p + c), p2 = bytesAt(p + c + 1);
      storeBytes(a.anyDanger.data() + c, d0 | d1 | d2);
      storeBytes(a.allSet.data() + c, p0 & p1 & p2);
      storeBytes(a.anySet.data() + c, p0 | p1 | p2);
    }
    for (; c + 1 < w; ++c) {
      a.anyDanger[c] = d[c - 1] | d[c] | d[c + 1];
      a.allSet[c] = p[c - 1] & p[c] & p[c + 1];
      a.anySet[c] = p[c - 1] | p[c] | p[c + 1];
    }
  };
  across(0, across_[0]);
  across(1, across_[1]);
  std::memset(decisions_.data(), 0, rowLength);
  std::memset(decisions_.data() + (height - 1) * rowBytes, 0, rowLength);
  static_assert(kOutside == 1 && kInside == 2);
  // All set and none set cannot both hold: kInside (2), kOutside (1) or undecided, and nothing when any
  // of the nine is in danger.
  const auto decide = [](std::uint64_t anyDanger, std::uint64_t all, std::uint64_t any) {
    const std::uint64_t clear = anyDanger ^ kOnes, none = any ^ kOnes;
    return ((all << 1) | none) & ((clear << 1) | clear);
  };
  for (std::int64_t r = 1; r + 1 < height; ++r) {
    const Across &up = across_[(r - 1) % 3], &mid = across_[r % 3];
    Across& down = across_[(r + 1) % 3];
    across(r + 1, down);
    std::uint8_t* out = decisions_.data() + r * rowBytes;
    out[0] = 0;
    std::size_t c = 1;
    for (; c + 9 <= w; c += 8) {
      const std::uint64_t anyDanger =
          bytesAt(up.anyDanger.data() + c) | bytesAt(mid.anyDanger.data() + c) | bytesAt(down.anyDanger.data() + c);
      const std::uint64_t all =
          bytesAt(up.allSet.data() + c) & bytesAt(mid.allSet.data() + c) & bytesAt(down.allSet.data() + c);
      const std::uint64_t any =
          bytesAt(up.anySet.data() + c) | bytesAt(mid.anySet.data() + c) | bytesAt(down.anySet.data() + c);
      storeBytes(out + c, decide(anyDanger, all, any));
    }
    for (; c + 1 < w; ++c) {
      out[c] = static_cast<std::uint8_t>(decide(up.anyDanger[c] | mid.anyDanger[c] | down.anyDanger[c],
                                                up.allSet[c] & mid.allSet[c] & down.allSet[c],
                                                up.anySet[c] | mid.anySet[c] | down.anySet[c]) & 0xff);
    }
    std::memset(out + w - 1, 0, rowLength - (w - 1));
  }
}

void GlyphSampleMask::sumHits() {
  const std::int64_t pixelsWide = width / 4, pixelsHigh = height / 4;
  hits_.resize(static_cast<std::size_t>(pixelsWide * pixelsHigh));
  decidedRows_.resize(static_cast<std::size_t>(pixelsHigh));
  for (std::int64_t y = 0; y < pixelsHigh; ++y) {
    const std::uint8_t* rows[4];
    std::int64_t decided = 0;
    for (int j = 0; j < 4; ++j) {
      rows[j] = pixels + (4 * y + j) * rowBytes;
      // Decisions are 0, 1 or 2 and the padding 0: eight a word, each counted once when non-zero.
      const std::uint8_t* d = decisions(4 * y + j);
      for (std::int64_t c = 0; c < rowBytes; c += 8) {
        const std::uint64_t word = bytesAt(d + c);
        decided += SampleWords::byteSum((word | (word >> 1)) & kOnes);
      }
    }
    decidedRows_[static_cast<std::size_t>(y)] = decided;
    sumPixelHits(rows, pixelsWide, hits_.data() + y * pixelsWide);
  }
}

void sumPixelHits(const std::uint8_t* const rows[4], std::int64_t pixels, std::uint8_t* out) {
  std::int64_t x = 0;
  // Two pixels' samples a word: the four rows' bytes summed (at most 4 a byte), then each pixel's four.
  for (; x + 2 <= pixels; x += 2) {
    const std::uint64_t column = bytesAt(rows[0] + 4 * x) + bytesAt(rows[1] + 4 * x) + bytesAt(rows[2] + 4 * x) +
                                 bytesAt(rows[3] + 4 * x);
    const std::uint64_t pairs = column + (column >> 8);
    const std::uint64_t quads = pairs + (pairs >> 16);
    out[x] = static_cast<std::uint8_t>(quads & 0xff);
    out[x + 1] = static_cast<std::uint8_t>((quads >> 32) & 0xff);
  }
  for (; x < pixels; ++x) {
    int sum = 0;
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) sum += rows[j][4 * x + i];
    out[x] = static_cast<std::uint8_t>(sum);
  }
}

void sampleColumns(const SampleGrid& grid, const PixelBox& box, std::vector<double>& into) {
  into.resize(static_cast<std::size_t>(4 * std::max<std::int64_t>(box.w, 0)));
  for (std::size_t c = 0; c < into.size(); ++c)
    into[c] = grid.x(box.x0 + static_cast<std::int64_t>(c / 4), static_cast<int>(c % 4));
}

void exactSampleRow(const gfx::PathCrossings& crossings, double y, std::span<const double> sampleX,
                    gfx::RowCrossings& scratch, std::uint8_t* out) {
  crossings.row(y, scratch);
  if (scratch.crossings().empty()) {
    std::memset(out, 0, sampleX.size());
    return;
  }
  gfx::RowCrossings::Scan scan(scratch);
  for (std::size_t c = 0; c < sampleX.size(); ++c) out[c] = scan.contains(sampleX[c]);
}

std::unique_ptr<GlyphSampleMask> makeSampleMask(const gfx::Path& path, const gfx::PathCrossings& crossings,
                                                const PixelBox& box, const SampleGrid& grid) {
  auto mask = std::make_unique<GlyphSampleMask>();
  if (!remakeSampleMask(*mask, path, crossings, box, grid)) return nullptr;
  return mask;
}

bool remakeSampleMask(GlyphSampleMask& mask, const gfx::Path& path, const gfx::PathCrossings& crossings,
                      const PixelBox& box, const SampleGrid& grid) {
  mask.width = mask.height = mask.rowBytes = mask.count = 0;
  if (box.w <= 0 || box.h <= 0 || box.w > kMaxSamples / 4 || box.h > kMaxSamples / 4) return false;
  if (!(grid.scaleX > 0) || !(grid.scaleY > 0)) return false;
  const std::int64_t width = 4 * box.w, height = 4 * box.h, rowBytes = (width + 15) / 16 * 16;
  if (!mask.reserve(rowBytes * height)) return false;
  mask.minX = box.x0;
  mask.minY = box.y0;
  mask.width = width;
  mask.height = height;
  mask.rowBytes = rowBytes;
  mask.count = rowBytes * height;
  std::memset(mask.danger, 0, static_cast<std::size_t>(mask.count));

  sampleColumns(grid, box, mask.sampleX_);
  for (std::int64_t r = 0; r < height; ++r) {
    std::uint8_t* out = mask.pixels + r * rowBytes;
    exactSampleRow(crossings, grid.y(box.y0 + r / 4, static_cast<int>(r % 4)), mask.sampleX_, mask.row_, out);
    std::memset(out + width, 0, static_cast<std::size_t>(rowBytes - width));
  }

  DangerPainter painter(mask, box, grid);
  const double radius = kBandSamples / (4 * std::min(grid.scaleX, grid.scaleY)) / 2;
  forEachHull(
      path, [&](const HullTriangle& triangle) { paintTriangle(painter, triangle); },
      [&](gfx::Point a, gfx::Point b) { paintCapsule(painter, a, b, radius); });
  mask.decideAll();
  mask.sumHits();
  return true;
}

CurveHulls curveHulls(const gfx::Path& path) {
  CurveHulls result;
  forEachHull(
      path, [&](const HullTriangle& triangle) { result.hulls.push_back(triangle); },
      [&](gfx::Point a, gfx::Point b) {
        result.edges.moveTo(a);
        result.edges.lineTo(b);
      });
  return result;
}

}  // namespace raster::UnhintedCoverage
