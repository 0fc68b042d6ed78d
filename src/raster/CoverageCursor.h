// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// The band claims of one render, shared by its workers: bands are handed out top to bottom, and a failed or
// cancelled band stops every worker at its next claim.

#include <cstdint>
#include <mutex>
#include <optional>

namespace raster::PageRasterizer {

struct BandClaim {
  std::int64_t firstRow = 0;  // output rows firstRow up to endRow (exclusive)
  std::int64_t endRow = 0;
};

class CoverageCursor {
 public:
  // The next band of `bandRows` output rows of a `height`-row image; nothing once the rows are all claimed
  // or the render failed.
  std::optional<BandClaim> claim(std::int64_t bandRows, std::int64_t height);
  void fail();
  bool failed() const;
  std::int64_t bands() const;

 private:
  mutable std::mutex lock_;
  std::int64_t next_ = 0;
  std::int64_t bands_ = 0;
  bool failed_ = false;
};

}  // namespace raster::PageRasterizer
