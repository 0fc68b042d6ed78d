#pragma once
// Small rasters for the tests: filled pixel by pixel through the rasteriser's own wrapping.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QStringList>

#include "raster/RasterImage.h"

namespace rastertest {

struct Rgba8 {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  friend bool operator==(const Rgba8&, const Rgba8&) = default;
};

// A width x height RGBA raster whose pixel (x, y), row 0 on top, is fill(x, y).
raster::RasterImage makeRaster(int width, int height, const std::function<Rgba8(int x, int y)>& fill);

// Collects the RasterMemory log lines written while it lives, from any thread. `onLine`, when given, is called
// with each line on the thread that writes it, after the line is collected.
class RasterMemoryLog {
 public:
  explicit RasterMemoryLog(std::function<void(const QString& line)> onLine = {});
  ~RasterMemoryLog();
  RasterMemoryLog(const RasterMemoryLog&) = delete;
  RasterMemoryLog& operator=(const RasterMemoryLog&) = delete;
  QStringList lines() const;
};

// The pass lines and footprint tags among `lines`, each with its numbers written as N.
QStringList lineShapes(const QStringList& lines);

}  // namespace rastertest
