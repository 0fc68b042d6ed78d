#include "platform/gfx/PathCrossings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

namespace gfx {
namespace {

Point at(Path::Verb verb, const Point* p, double t) {
  const double u = 1 - t;
  if (verb == Path::Verb::quad) {
    return {u * u * p[0].x + 2 * t * u * p[1].x + t * t * p[2].x, u * u * p[0].y + 2 * t * u * p[1].y + t * t * p[2].y};
  }
  if (verb == Path::Verb::cubic) {
    const double a = u * u * u, b = 3 * t * u * u, c = 3 * t * t * u, d = t * t * t;
    return {a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x, a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y};
  }
  return {p[0].x + t * (p[1].x - p[0].x), p[0].y + t * (p[1].y - p[0].y)};
}

// dy/dt of a quadratic or cubic at t.
double slopeY(Path::Verb verb, const Point* p, double t) {
  const double u = 1 - t;
  if (verb == Path::Verb::quad) return 2 * (u * (p[1].y - p[0].y) + t * (p[2].y - p[1].y));
  return 3 * (u * u * (p[1].y - p[0].y) + 2 * t * u * (p[2].y - p[1].y) + t * t * (p[3].y - p[2].y));
}

// At most two roots in x and two in y, and the end t = 1: a glyph has thousands of curves, so no heap.
struct CurveStops {
  std::array<double, 5> t{};
  std::size_t count = 0;
  void push_back(double value) { t[count++] = value; }
  double* begin() { return t.data(); }
  double* end() { return t.data() + count; }
};

// Roots of a t^2 + b t + c strictly inside (0, 1).
void addUnitRoots(double a, double b, double c, CurveStops& roots) {
  const auto keep = [&](double t) {
    if (t > 0 && t < 1) roots.push_back(t);
  };
  const double scale = std::max({std::abs(a), std::abs(b), std::abs(c)});
  if (scale == 0) return;
  if (std::abs(a) <= 1e-12 * scale) {
    if (b != 0) keep(-c / b);
    return;
  }
  const double discriminant = b * b - 4 * a * c;
  if (discriminant < 0) return;
  const double q = -0.5 * (b + std::copysign(std::sqrt(discriminant), b));
  keep(q / a);
  if (q != 0) keep(c / q);
}

// Where a curve turns in x or y: the ends of its monotonic stretches.
CurveStops turningPoints(Path::Verb verb, const Point* p) {
  CurveStops ts;
  for (const auto coordinate : {&Point::x, &Point::y}) {
    const double p0 = p[0].*coordinate, p1 = p[1].*coordinate, p2 = p[2].*coordinate;
    if (verb == Path::Verb::quad) {
      addUnitRoots(0, 2 * (p0 - 2 * p1 + p2), 2 * (p1 - p0), ts);
    } else {
      const double p3 = p[3].*coordinate;
      addUnitRoots(p3 - 3 * p2 + 3 * p1 - p0, 2 * (p2 - 2 * p1 + p0), p1 - p0, ts);
    }
  }
  // Sorted by insertion and duplicates dropped: four values at most.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < ts.count; ++i) {
    const double t = ts.t[i];
    std::size_t k = kept;
    for (; k > 0 && t < ts.t[k - 1]; --k) ts.t[k] = ts.t[k - 1];
    ts.t[k] = t;
    ++kept;
  }
  ts.count = static_cast<std::size_t>(std::unique(ts.begin(), ts.begin() + kept) - ts.begin());
  return ts;
}

}  // namespace

RowCrossings::RowCrossings(std::vector<Crossing> crossings, std::vector<Span> flats)
    : crossings_(std::move(crossings)), flats_(std::move(flats)) {
  sortCrossings();
}

// A row meets a glyph a handful of times: insertion sort, without the library sort's block moves, unless
// the outline is unusually busy. The order of crossings at the same x does not matter, since a point there is
// on the outline.
void RowCrossings::sortCrossings() {
  if (crossings_.size() > 32) {
    std::sort(crossings_.begin(), crossings_.end(), [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
    return;
  }
  for (std::size_t i = 1; i < crossings_.size(); ++i) {
    const Crossing c = crossings_[i];
    std::size_t k = i;
    for (; k > 0 && c.x < crossings_[k - 1].x; --k) crossings_[k] = crossings_[k - 1];
    crossings_[k] = c;
  }
}

bool RowCrossings::onFlat(double x) const {
  return std::any_of(flats_.begin(), flats_.end(), [x](const Span& s) { return s.minX <= x && x <= s.maxX; });
}

bool RowCrossings::contains(double x) const { return Scan(*this).contains(x); }

PathCrossings::PathCrossings(const Path& path) { addPieces(path, -INFINITY, INFINITY); }

PathCrossings::PathCrossings(const Path& path, double minY, double maxY) {
  // A curve's pieces lie within its control points' range in y, up to the rounding of points on it: the
  // range is widened far past that before a segment is left out.
  const double slack = 1e-6 * (1 + std::abs(minY) + std::abs(maxY));
  addPieces(path, minY - slack, maxY + slack);
}

void PathCrossings::addPieces(const Path& path, double minY, double maxY) {
  // Whether a segment through these points may reach the rows.
  const auto reaches = [&](std::initializer_list<Point> points) {
    double low = INFINITY, high = -INFINITY;
    for (const Point& p : points) {
      low = std::min(low, p.y);
      high = std::max(high, p.y);
    }
    return !(high < minY || low > maxY);
  };
  Point current, start;
  bool open = false;  // a subpath whose closing edge is still owed
  const auto closeSubpath = [&] {
    if (open && reaches({current, start})) addLine(current, start);
    current = start;
    open = false;
  };
  for (const Path::Element& e : path.elements()) {
    switch (e.verb) {
      case Path::Verb::move:
        closeSubpath();
        current = start = e.points[0];
        open = true;
        break;
      case Path::Verb::line:
        if (reaches({current, e.points[0]})) addLine(current, e.points[0]);
        current = e.points[0];
        open = true;
        break;
      case Path::Verb::quad: {
        const Point p[3] = {current, e.points[0], e.points[1]};
        if (reaches({p[0], p[1], p[2]})) addCurve(e.verb, p);
        current = e.points[1];
        open = true;
        break;
      }
      case Path::Verb::cubic: {
        const Point p[4] = {current, e.points[0], e.points[1], e.points[2]};
        if (reaches({p[0], p[1], p[2], p[3]})) addCurve(e.verb, p);
        current = e.points[2];
        open = true;
        break;
      }
      case Path::Verb::close: closeSubpath(); break;
    }
  }
  closeSubpath();
}

void PathCrossings::addLine(Point a, Point b) {
  Piece piece;
  piece.verb = Path::Verb::line;
  piece.p[0] = piece.start = a;
  piece.p[1] = piece.end = b;
  piece.minY = std::min(a.y, b.y);
  piece.maxY = std::max(a.y, b.y);
  piece.direction = b.y > a.y ? 1 : b.y < a.y ? -1 : 0;
  pieces_.push_back(piece);
}

void PathCrossings::addCurve(Path::Verb verb, const Point* points) {
  const int count = verb == Path::Verb::quad ? 3 : 4;
  CurveStops ends = turningPoints(verb, points);
  ends.push_back(1);
  double t0 = 0;
  Point start = points[0];
  for (double t1 : ends) {
    Piece piece;
    piece.verb = verb;
    std::copy(points, points + count, piece.p);
    piece.t0 = t0;
    piece.t1 = t1;
    piece.start = start;
    // The curve's own end point at t = 1, so that joined pieces meet exactly.
    piece.end = t1 == 1 ? points[count - 1] : at(verb, points, t1);
    piece.minY = std::min(piece.start.y, piece.end.y);
    piece.maxY = std::max(piece.start.y, piece.end.y);
    piece.direction = piece.end.y > piece.start.y ? 1 : piece.end.y < piece.start.y ? -1 : 0;
    pieces_.push_back(piece);
    t0 = t1;
    start = piece.end;
  }
}

double PathCrossings::solveX(const Piece& piece, double y) const {
  if (y == piece.start.y) return piece.start.x;
  if (piece.verb == Path::Verb::line) {
    return piece.start.x + (y - piece.start.y) * (piece.end.x - piece.start.x) / (piece.end.y - piece.start.y);
  }
  // y(t) is monotonic on [t0, t1]: a Newton search kept inside a shrinking bracket.
  double lo = piece.t0, hi = piece.t1;
  const double sign = piece.direction;  // y(t) - y grows with t times sign
  double t = lo + (hi - lo) * (y - piece.start.y) / (piece.end.y - piece.start.y);
  for (int i = 0; i < 64; ++i) {
    const double f = (at(piece.verb, piece.p, t).y - y) * sign;
    if (f == 0) break;
    if (f < 0) lo = t; else hi = t;
    if (hi - lo <= 1e-15) break;
    const double slope = slopeY(piece.verb, piece.p, t) * sign;
    double next = slope > 0 ? t - f / slope : lo - 1;
    if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
    if (next == t) break;
    t = next;
  }
  return at(piece.verb, piece.p, t).x;
}

RowCrossings PathCrossings::row(double y) const {
  RowCrossings result;
  row(y, result);
  return result;
}

void PathCrossings::row(double y, RowCrossings& into) const {
  std::vector<RowCrossings::Crossing>& crossings = into.crossings_;
  std::vector<RowCrossings::Span>& flats = into.flats_;
  crossings.clear();
  flats.clear();
  for (const Piece& piece : pieces_) {
    if (y < piece.minY || y > piece.maxY) continue;
    if (piece.direction == 0) {
      flats.push_back({std::min(piece.start.x, piece.end.x), std::max(piece.start.x, piece.end.x)});
    } else if (y < piece.maxY) {
      crossings.push_back({solveX(piece, y), piece.direction});
    } else {
      // The piece's upper end lies on the row: that one point is on the outline.
      const double x = piece.start.y == y ? piece.start.x : piece.end.x;
      flats.push_back({x, x});
    }
  }
  into.sortCrossings();
}

double PathCrossings::xAt(const Piece& piece, double y) const {
  if (y == piece.end.y) return piece.end.x;
  return solveX(piece, y);
}

void PathCrossings::nearRow(double y, double delta, std::vector<RowCrossings::Span>& into) const {
  into.clear();
  const double low = y - delta, high = y + delta;
  for (const Piece& piece : pieces_) {
    if (high < piece.minY || low > piece.maxY) continue;
    double x0 = 0, x1 = 0;
    if (piece.direction == 0) {
      x0 = piece.start.x;
      x1 = piece.end.x;
    } else {
      // Pieces are monotonic in x as well as y: the stretch within the band lies between its two ends.
      x0 = xAt(piece, std::max(low, piece.minY));
      x1 = xAt(piece, std::min(high, piece.maxY));
    }
    into.push_back({std::min(x0, x1) - delta, std::max(x0, x1) + delta});
  }
}

bool Path::contains(Point p) const { return PathCrossings(*this).contains(p); }

}  // namespace gfx
