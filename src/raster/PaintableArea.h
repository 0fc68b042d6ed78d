// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// Where the unhinted glyph pass may repaint the page image: a bit per pixel, rows from the top. A byte per
// pixel would be a page-sized buffer of fresh memory on every render, costing more to fault in than to fill.

#include <cstdint>
#include <vector>

namespace raster::UnhintedCoverage {

class PaintableArea {
 public:
  PaintableArea(std::int64_t width, std::int64_t height)
      : width_(width), height_(height), bits_(static_cast<std::size_t>((width * height + 63) / 64), 0) {}

  std::int64_t width() const { return width_; }
  std::int64_t height() const { return height_; }
  // Pixel `index` counted row after row from the top-left.
  bool at(std::int64_t index) const {
    return (bits_[static_cast<std::size_t>(index >> 6)] >> (index & 63) & 1) != 0;
  }
  bool at(std::int64_t x, std::int64_t y) const { return at(y * width_ + x); }
  void set(std::int64_t index) { bits_[static_cast<std::size_t>(index >> 6)] |= std::uint64_t{1} << (index & 63); }
  // Pixels index ... index + count - 1, count 1 ... 64.
  void setRun(std::int64_t index, int count) {
    const std::uint64_t ones = count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
    const auto word = static_cast<std::size_t>(index >> 6);
    const int shift = static_cast<int>(index & 63);
    bits_[word] |= ones << shift;
    if (shift + count > 64) bits_[word + 1] |= ones >> (64 - shift);
  }

 private:
  std::int64_t width_;
  std::int64_t height_;
  std::vector<std::uint64_t> bits_;
};

}  // namespace raster::UnhintedCoverage
