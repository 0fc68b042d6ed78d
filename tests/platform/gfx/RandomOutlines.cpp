/*
 * Makes random paths for tests and works out winding numbers for them by brute force. The
 * reference answer comes from turning each subpath into a polygon and testing the point against
 * every edge, which is slow but simple. Curves become chords, so the answer is exact for the
 * flattened outline and only approximate for the true one; the distance returned with it tells how
 * close the point lies to an edge, where the two may disagree.
 */
#include "RandomOutlines.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace gfxtest {
namespace {

// Gives one polygon per subpath and leaves the edge back to its start implicit. The path must
// begin with a move, since other verbs extend the last polygon.
std::vector<std::vector<gfx::Point>> flattened(const gfx::Path& path, int steps) {
  std::vector<std::vector<gfx::Point>> polygons;
  gfx::Point current;
  for (const gfx::Path::Element& e : path.elements()) {
    const auto curve = [&](auto point) {
      // Starts at 1 because the curve's first point is already in the polygon, and ends at t = 1.
      // With 4 steps t runs 0.25, 0.5, 0.75, 1.
      for (int i = 1; i <= steps; ++i) polygons.back().push_back(point(double(i) / steps));
    };
    switch (e.verb) {
      case gfx::Path::Verb::move: polygons.push_back({e.points[0]}); break;
      case gfx::Path::Verb::line: polygons.back().push_back(e.points[0]); break;
      case gfx::Path::Verb::quad: {
        const gfx::Point p0 = current, p1 = e.points[0], p2 = e.points[1];
        curve([&](double t) {
          const double u = 1 - t;
          return gfx::Point{u * u * p0.x + 2 * t * u * p1.x + t * t * p2.x, u * u * p0.y + 2 * t * u * p1.y + t * t * p2.y};
        });
        break;
      }
      case gfx::Path::Verb::cubic: {
        const gfx::Point p0 = current, p1 = e.points[0], p2 = e.points[1], p3 = e.points[2];
        curve([&](double t) {
          const double u = 1 - t, a = u * u * u, b = 3 * t * u * u, c = 3 * t * t * u, d = t * t * t;
          return gfx::Point{a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
        });
        break;
      }
      // Drawing after a close resumes at the subpath's start, so a new polygon begins there. If a
      // move follows instead, the lone point adds no winding and no new distance.
      case gfx::Path::Verb::close: polygons.push_back({polygons.back().front()}); break;
    }
    if (!polygons.empty()) current = polygons.back().back();
  }
  return polygons;
}

double distanceToSegment(gfx::Point p, gfx::Point a, gfx::Point b) {
  const double dx = b.x - a.x, dy = b.y - a.y, length = dx * dx + dy * dy;
  // t is the projection of p, held within the segment; equal ends use a. For a = (0, 0), b = (10,
  // 0), p = (14, 3), t = 1.4 becomes 1 and the distance is 5.
  const double t = length == 0 ? 0 : std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

}  // namespace

gfx::Path randomOutline(std::mt19937& random) {
  std::uniform_real_distribution<double> coordinate(0, 100);
  std::uniform_int_distribution<int> pick(0, 99);
  const auto point = [&] { return gfx::Point{coordinate(random), coordinate(random)}; };
  gfx::Path path;
  const int subpaths = 1 + pick(random) % 3;
  for (int s = 0; s < subpaths; ++s) {
    path.moveTo(point());
    const int segments = 2 + pick(random) % 5;
    for (int i = 0; i < segments; ++i) {
      switch (pick(random) % 3) {
        case 0: path.lineTo(point()); break;
        case 1: path.quadTo(point(), point()); break;
        default: path.curveTo(point(), point(), point()); break;
      }
    }
    if (pick(random) % 2 == 0) path.close();
  }
  std::uniform_real_distribution<double> unit(-1, 1);
  // The diagonal terms stay at or above 0.5 and the others within 0.3, so the determinant is at
  // least 0.25 - 0.09 = 0.16: the outline is never flattened or mirrored.
  const gfx::Affine transform = gfx::Affine{1 + 0.5 * unit(random), 0.3 * unit(random), 0.3 * unit(random),
                                            1 + 0.5 * unit(random), 50 * unit(random), 50 * unit(random)}
                                    .rotatedBy(std::numbers::pi * unit(random));
  return path.transformed(transform);
}

BruteForceWinding bruteForceWinding(const gfx::Path& path, gfx::Point p, int steps) {
  BruteForceWinding result;
  // Stays infinite, with winding 0, for a path without elements.
  result.distance = std::numeric_limits<double>::infinity();
  for (const std::vector<gfx::Point>& polygon : flattened(path, steps)) {
    for (std::size_t i = 0; i < polygon.size(); ++i) {
      // The modulo joins the last point to the first, closing open subpaths too.
      const gfx::Point a = polygon[i], b = polygon[(i + 1) % polygon.size()];
      result.distance = std::min(result.distance, distanceToSegment(p, a, b));
      const double side = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
      // Each edge includes its lower end and excludes its upper one, so a vertex level with p is
      // not counted twice. For p = (5, 5), the edge (10, 0) to (10, 10) has side 50 and adds 1.
      if (a.y <= p.y) {
        if (b.y > p.y && side > 0) ++result.winding;
      } else if (b.y <= p.y && side < 0) {
        --result.winding;
      }
    }
  }
  return result;
}

}  // namespace gfxtest
