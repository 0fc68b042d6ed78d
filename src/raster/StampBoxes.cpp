#include "raster/StampBoxes.h"

#include <algorithm>
#include <cmath>

namespace raster::UnhintedCoverage {
namespace {

// A grown outline this narrow or low (points) paints nothing.
constexpr double kSmallestBox = 0.05;
// An edge this close (pixels) to a whole pixel, or a size this close (points) to kSmallestBox, could fall either
// way between the extent's bounds and the placed points' (they differ only in the last bits of the far edges):
// such stamps are placed point by point.
constexpr double kUnsure = 1e-3;
// Where those bits stay far below kUnsure: coordinates (points), scales and outlines (points) within these.
constexpr double kFarthest = 1e5, kLeastScale = 1e-3, kGreatestScale = 1e3;
constexpr std::size_t kMostElements = 10000;

// Pixel edges of the box as doubles; nothing when one is not a finite 64-bit value.
std::optional<std::int64_t> wholePixel(double value) {
  if (!std::isfinite(value) || value < -9.2e18 || value > 9.2e18) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

int pointsOf(gfx::Path::Verb verb) {
  switch (verb) {
    case gfx::Path::Verb::move:
    case gfx::Path::Verb::line: return 1;
    case gfx::Path::Verb::quad: return 2;
    case gfx::Path::Verb::cubic: return 3;
    case gfx::Path::Verb::close: return 0;
  }
  return 0;
}

bool withinReach(double value) { return std::abs(value) <= kFarthest; }

// Whether `value` lies too close to a whole number to be rounded with confidence.
bool nearWhole(double value) { return std::abs(value - std::nearbyint(value)) <= kUnsure; }

}  // namespace

std::optional<PixelBox> StampBoxes::of(const Stamp& stamp) {
  if (const std::optional<std::optional<PixelBox>> box = fromExtent(stamp)) return *box;
  const std::optional<gfx::Rect> bounds = stamp.bounds();
  if (!bounds) return std::nullopt;
  return ofBounds(*bounds);
}

std::optional<PixelBox> StampBoxes::ofBounds(const gfx::Rect& bounds) const {
  const gfx::Rect b = bounds.insetBy(-growth_, -growth_);
  if (!(b.width > kSmallestBox) || !(b.height > kSmallestBox)) return std::nullopt;
  const auto x0 = wholePixel(std::floor((b.minX() - rect_.minX()) * scaleX_) - 1);
  const auto x1 = wholePixel(std::ceil((b.maxX() - rect_.minX()) * scaleX_) + 1);
  const auto y0 = wholePixel(std::floor((rect_.maxY() - b.maxY()) * scaleY_) - 1);
  const auto y1 = wholePixel(std::ceil((rect_.maxY() - b.minY()) * scaleY_) + 1);
  if (!x0 || !x1 || !y0 || !y1) return std::nullopt;
  const std::int64_t left = std::max<std::int64_t>(*x0, 0), top = std::max<std::int64_t>(*y0, 0);
  const std::int64_t right = std::min(*x1, width_), bottom = std::min(*y1, height_);
  if (right <= left || bottom <= top) return std::nullopt;
  return PixelBox{left, top, right - left, bottom - top};
}

const StampBoxes::Extent& StampBoxes::extentOf(const gfx::Path& outline) {
  const auto found = extents_.find(&outline);
  if (found != extents_.end()) return found->second;
  Extent extent;
  const std::vector<gfx::Path::Element>& elements = outline.elements();
  if (elements.size() <= kMostElements) {
    extent = {INFINITY, -INFINITY, INFINITY, -INFINITY, true};
    for (const gfx::Path::Element& e : elements) {
      for (int k = 0; k < pointsOf(e.verb); ++k) {
        const gfx::Point p = e.points[k];
        extent.finite = extent.finite && std::isfinite(p.x) && std::isfinite(p.y);
        extent.minX = std::min(extent.minX, p.x);
        extent.maxX = std::max(extent.maxX, p.x);
        extent.minY = std::min(extent.minY, p.y);
        extent.maxY = std::max(extent.maxY, p.y);
      }
    }
    extent.finite = extent.finite && extent.minX <= extent.maxX;  // and not without points
  }
  return extents_.emplace(&outline, extent).first->second;
}

std::optional<std::optional<PixelBox>> StampBoxes::fromExtent(const Stamp& stamp) {
  const gfx::Affine& m = stamp.placement;
  if (m.b != 0 || m.c != 0) return std::nullopt;  // turned or sheared: the extent's corners are not the bounds'
  if (!(scaleX_ >= kLeastScale && scaleX_ <= kGreatestScale && scaleY_ >= kLeastScale && scaleY_ <= kGreatestScale &&
        growth_ >= 0 && growth_ <= kFarthest && withinReach(rect_.minX()) && withinReach(rect_.maxY()))) {
    return std::nullopt;
  }
  const Extent& extent = extentOf(*stamp.outline);
  if (!extent.finite) return std::nullopt;
  // Without turning, each coordinate of a placed point grows or falls with the outline's own: the extent's
  // corners placed as the points are give the least and greatest of them.
  const gfx::Point p = m.apply(gfx::Point{extent.minX, extent.minY}), q = m.apply(gfx::Point{extent.maxX, extent.maxY});
  if (!withinReach(p.x) || !withinReach(p.y) || !withinReach(q.x) || !withinReach(q.y)) return std::nullopt;
  const gfx::Rect bounds =
      gfx::Rect::fromEdges(std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y));
  const gfx::Rect b = bounds.insetBy(-growth_, -growth_);
  if (std::abs(b.width - kSmallestBox) <= kUnsure || std::abs(b.height - kSmallestBox) <= kUnsure) return std::nullopt;
  // The least x and y are the placed points' own to the bit (the least of values that only grow or only fall
  // with the outline's is the value at its extent): only the right and top edges can be off.
  if (nearWhole((b.maxX() - rect_.minX()) * scaleX_) || nearWhole((rect_.maxY() - b.maxY()) * scaleY_)) {
    return std::nullopt;
  }
  return ofBounds(bounds);
}

}  // namespace raster::UnhintedCoverage
