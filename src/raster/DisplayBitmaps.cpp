// Counts of the live display bitmaps, with a RasterMemory line for each one made and freed.

#include <algorithm>
#include <mutex>

#include "platform/core/Log.h"
#include "raster/RasterOwnedImage.h"

namespace raster::RasterOwnedImage {
namespace {

struct Counters {
  std::mutex lock;
  DisplayBitmapCounts live;
};

Counters& counters() {
  static auto* c = new Counters;  // never freed: the last images may go during static destruction
  return *c;
}

}  // namespace

void noteDisplayBitmap(std::int64_t byteCount) {
  DisplayBitmapCounts now;
  {
    std::lock_guard lock(counters().lock);
    counters().live.images += 1;
    counters().live.bytes += byteCount;
    now = counters().live;
  }
  qCInfo(lcRasterMemory, "display bitmap %s%lld live %lld images %lld bytes", "+",
         static_cast<long long>(byteCount), static_cast<long long>(now.images), static_cast<long long>(now.bytes));
}

void noteDisplayBitmapFreed(std::int64_t byteCount) {
  DisplayBitmapCounts now;
  {
    std::lock_guard lock(counters().lock);
    counters().live.images = std::max<std::int64_t>(counters().live.images - 1, 0);
    counters().live.bytes = std::max<std::int64_t>(counters().live.bytes - byteCount, 0);
    now = counters().live;
  }
  qCInfo(lcRasterMemory, "display bitmap freed %lld live %lld images %lld bytes", static_cast<long long>(byteCount),
         static_cast<long long>(now.images), static_cast<long long>(now.bytes));
}

DisplayBitmapCounts displayBitmapCounts() {
  std::lock_guard lock(counters().lock);
  return counters().live;
}

}  // namespace raster::RasterOwnedImage
