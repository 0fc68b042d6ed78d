// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// The render's scratch buffer held by one pass: given back exactly once, however the pass ends.

#include <cstdint>
#include <utility>

#include "raster/RasterOwnedImage.h"

namespace raster::RasterOwnedImage {

class HeldScratch {
 public:
  explicit HeldScratch(std::size_t byteCount) : scratch_(takeScratch(byteCount)) {}
  ~HeldScratch() { giveBack(); }
  HeldScratch(const HeldScratch&) = delete;
  HeldScratch& operator=(const HeldScratch&) = delete;

  std::uint8_t* address() const { return scratch_.address; }
  void giveBack() {
    if (scratch_.address) giveScratch(std::exchange(scratch_, {}));
  }

 private:
  Scratch scratch_;
};

}  // namespace raster::RasterOwnedImage
