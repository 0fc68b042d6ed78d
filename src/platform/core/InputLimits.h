#pragma once
// Every limit on sizes that a file can choose, with the reason it holds.

#include <cstdint>

namespace core::limits {

// A page's raster is at most this many device pixels a side: page boxes come from the file, and a larger
// raster would not fit the memory budget of the screen caches.
inline constexpr std::int64_t maxRasterSide = 29'999;
// One render of a large page covers at most this many pixels (24 MB of pixels), so a page of any size is
// drawn in strips that each fit the render budget.
inline constexpr std::int64_t maxStripPixels = 6'000'000;

}  // namespace core::limits
