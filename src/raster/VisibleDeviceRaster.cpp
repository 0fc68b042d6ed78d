#include "raster/VisibleDeviceRaster.h"

#include <algorithm>
#include <cmath>

#include "platform/core/InputLimits.h"
#include "raster/DeviceRounding.h"

namespace raster::VisibleDeviceRaster {
namespace {

constexpr double pageMargin = 24;

bool widerAndTallerThanOnePoint(const gfx::Rect& r) {
  return r.standardized().width > 1 && r.standardized().height > 1;
}

// The page edges a piece shares with the grid (sides within half a pixel). The raster's first row is the
// page's top, at the grid's minY when the transform flips y and at its maxY otherwise.
FrameEdgeCoverage::Edges sharedEdges(const gfx::Rect& piece, const RasterScale::DeviceGrid& grid) {
  using FrameEdgeCoverage::Edges;
  const gfx::Rect device = grid.deviceRect.standardized();
  const auto shared = [](double a, double b) { return std::abs(a - b) < 0.5; };
  Edges edges;
  if (shared(piece.minX(), device.minX())) edges |= Edges::left();
  if (shared(piece.maxX(), device.maxX())) edges |= Edges::right();
  if (shared(piece.minY(), device.minY())) edges |= grid.flipY ? Edges::top() : Edges::bottom();
  if (shared(piece.maxY(), device.maxY())) edges |= grid.flipY ? Edges::bottom() : Edges::top();
  return edges;
}

// How many rows a strip grows to, from y0 on, before the next lattice step would take it over the budget:
// the first step is always taken, whatever the width.
double stripEnd(double y0, double end, std::int64_t width) {
  double e = std::min(y0 + latticeStep, end);
  while (end - 0.5 > e) {
    const double next = std::min(e + latticeStep, end);
    const std::int64_t rows = std::max<std::int64_t>(1, roundedPixels(next - y0).value_or(1));
    const std::int64_t widest = rows > core::limits::kMaxStripPixels ? 0 : core::limits::kMaxStripPixels / rows;
    if (widest < width) break;
    e = next;
  }
  return e;
}

}  // namespace

std::vector<Piece> pieces(const RasterScale::DeviceGrid& grid, const gfx::Rect& pageBounds,
                          const gfx::Rect& visibleRect) {
  const std::optional<gfx::Rect> visible = pageBounds.intersection(visibleRect);
  if (!visible || !widerAndTallerThanOnePoint(*visible)) return {};
  const gfx::Rect inset = pageBounds.insetBy(pageMargin, pageMargin);
  if (widerAndTallerThanOnePoint(inset) && !inset.contains(*visible)) return {};

  const gfx::Rect device = grid.deviceRect.standardized();
  const gfx::Rect bounds = grid.renderBounds.standardized();
  if (grid.pixelWidth < 1 || grid.pixelHeight < 1 || !(bounds.width > 0) || !(bounds.height > 0)) return {};

  // The visible part in device space.
  const auto deviceX = [&](double x) {
    return device.minX() + (x - bounds.minX()) / bounds.width * static_cast<double>(grid.pixelWidth);
  };
  const auto deviceY = [&](double y) {
    const double t = (y - bounds.minY()) / bounds.height * static_cast<double>(grid.pixelHeight);
    return grid.flipY ? device.maxY() - t : device.minY() + t;
  };
  const double vx0 = deviceX(visible->minX()), vx1 = deviceX(visible->maxX());
  const double vy0 = deviceY(visible->minY()), vy1 = deviceY(visible->maxY());
  if (!std::isfinite(vx0) || !std::isfinite(vx1) || !std::isfinite(vy0) || !std::isfinite(vy1)) return {};

  // Clipped to the grid, then widened to the lattice anchored at the grid's origin.
  struct Span {
    double from, to;
  };
  const auto snap = [](double lo, double hi, double origin, double far) -> std::optional<Span> {
    const double start = std::max(origin, std::floor(lo));
    const double end = std::min(far, std::ceil(hi));
    if (!(start < end)) return std::nullopt;
    const double step = static_cast<double>(latticeStep);
    const double a = origin + std::floor((start - origin) / step) * step;
    const double b = std::min(far, origin + std::ceil((end - origin) / step) * step);
    if (!(a < b)) return std::nullopt;
    return Span{a, b};
  };
  const std::optional<Span> xs = snap(std::min(vx0, vx1), std::max(vx0, vx1), device.minX(), device.maxX());
  const std::optional<Span> ys = snap(std::min(vy0, vy1), std::max(vy0, vy1), device.minY(), device.maxY());
  if (!xs || !ys) return {};
  const std::optional<std::int64_t> width = roundedPixels(xs->to - xs->from);
  if (!width || *width < 1 || !(ys->to - 0.5 > ys->from)) return {};

  std::vector<Piece> plan;
  double y0 = ys->from;
  for (;;) {
    const double e = stripEnd(y0, ys->to, *width);
    const std::optional<std::int64_t> rows = roundedPixels(e - y0);
    if (!rows || *rows < 1) break;
    Piece piece;
    piece.tileX = roundedPixels(xs->from - device.minX()).value_or(0);
    piece.tileY = roundedPixels(y0 - device.minY()).value_or(0);
    piece.pixelWidth = *width;
    piece.pixelHeight = *rows;
    piece.deviceRect = {xs->from, y0, static_cast<double>(*width), static_cast<double>(*rows)};
    piece.renderBounds = RasterScale::renderBounds(grid, piece.deviceRect);
    piece.edges = sharedEdges(piece.deviceRect, grid);
    plan.push_back(piece);
    if (!(ys->to - 0.5 > e)) break;
    y0 = e;
  }
  return plan;
}

}  // namespace raster::VisibleDeviceRaster
