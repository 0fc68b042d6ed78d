/*
 * Makes images pixel by pixel and captures the log lines of one logging category for the raster
 * tests. While a RasterMemoryLog lives, a Qt message handler keeps those lines in a shared list
 * and passes other messages on. The handler, list and observer are global, so only one such log
 * may be alive at a time.
 */
#include "RasterFixtures.h"

#include <QLoggingCategory>
#include <QRegularExpression>

#include <cstring>
#include <mutex>

#include <gtest/gtest.h>

#include "raster/RasterOwnedImage.h"

namespace rastertest {

raster::RasterImage makeRaster(int width, int height, const std::function<Rgba8(int x, int y)>& fill) {
  namespace owned = raster::RasterOwnedImage;
  // Width and height must not be negative or overflow, since the count is read without a check.
  const std::size_t count = *owned::pixelByteCount(width, height);
  std::uint8_t* pixels = owned::allocateBySizeRule(count);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgba8 c = fill(x, y);
      // In an image 3 wide, pixel (2, 1) starts at byte (1 * 3 + 2) * 4 = 20.
      std::uint8_t* p = pixels + (static_cast<std::size_t>(y) * width + x) * 4;
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
      p[3] = c.a;
    }
  }
  // The wrapper takes over the buffer and frees it even when it refuses it, so nothing is freed
  // here.
  auto image = owned::wrapPixels(pixels, count, width, height, gfx::PixelOrder::rgba);
  EXPECT_TRUE(image.has_value());
  return image.value_or(raster::RasterImage{});
}

namespace {

std::mutex logMutex;
QStringList collected;
QtMessageHandler previous = nullptr;
std::function<void(const QString&)> observer;  // set and cleared while no line is written

void collect(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (context.category && std::strcmp(context.category, "org.ravavidir.RAVAvidir.RasterMemory") == 0) {
    {
      std::lock_guard lock(logMutex);
      collected << message;
    }
    // Called after the lock is released, so an observer may call lines() without a deadlock.
    if (observer) observer(message);
    return;
  }
  if (previous) previous(type, context, message);
}

}  // namespace

RasterMemoryLog::RasterMemoryLog(std::function<void(const QString& line)> onLine) {
  {
    std::lock_guard lock(logMutex);
    collected.clear();
  }
  observer = std::move(onLine);
  // Installed last, so the first line caught finds an empty list and its observer in place.
  previous = qInstallMessageHandler(collect);
}

RasterMemoryLog::~RasterMemoryLog() {
  // The old handler returns first, so later messages no longer reach the observer being cleared.
  qInstallMessageHandler(previous);
  observer = nullptr;
}

QStringList RasterMemoryLog::lines() const {
  std::lock_guard lock(logMutex);
  return collected;
}

// Keeps only pass and phase lines and turns each run of digits, with a minus before it, into N:
// "pass 12 of -3" becomes "pass N of N", and 1.5 becomes N.N.
QStringList lineShapes(const QStringList& lines) {
  QStringList shapes;
  static const QRegularExpression numbers(QStringLiteral("-?\\d+"));
  for (QString line : lines)
    if (line.startsWith(QLatin1String("pass ")) || line.startsWith(QLatin1String("phase ")))
      shapes << line.replace(numbers, QStringLiteral("N"));
  return shapes;
}

}  // namespace rastertest
