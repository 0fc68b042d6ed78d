/*
 * Runs renders in parallel over one snapshot, request and tuning, all shared by reference, and
 * compares the results with the reference after the threads have been joined.
 */
#include "raster/ConcurrentRenders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <thread>
#include <vector>

namespace rastertest {

void expectConcurrentRendersEqual(const raster::RasterPageSnapshot& snapshot,
                                  const raster::PageRasterizer::RenderRequest& request,
                                  const raster::PageRasterizer::RenderTuning& tuning,
                                  const raster::RasterImage& reference) {
  // The vector has its full size before the first thread starts, so the references the threads
  // hold stay valid. Each thread writes its own element, and no lock is needed.
  std::vector<std::optional<raster::RasterImage>> images(4);
  std::vector<std::thread> threads;
  for (auto& image : images)
    threads.emplace_back([&] {
      raster::CancelFlag cancel;
      image = raster::PageRasterizer::render(snapshot, request, cancel, tuning);
    });
  for (std::thread& t : threads) t.join();
  for (const auto& image : images) {
    ASSERT_TRUE(image);
    EXPECT_TRUE(std::equal(image->bytes().begin(), image->bytes().end(), reference.bytes().begin(),
                           reference.bytes().end()));
  }
}

}  // namespace rastertest
