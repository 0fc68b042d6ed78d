// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// The sample masks of one render's glyphs. A page shows a few dozen glyphs thousands of times: each glyph at
// one size and slant is filled once, at the origin, by the same centre-of-pixel rule the bands fill by, and
// its samples are stamped at every instance with the instance's origin moved to the nearest sample.
//
// A mask is found by the glyph's face identity (what its outline is made from, never an address), its glyph
// id, the samples a pixel has across (a pass's own key space) and the 2 x 2 part of its matrix from glyph
// space to samples, rounded so that equal sizes and slants meet. Masks are added by whichever band thread
// fills them first, under a lock, and found without one: a mask never changes or moves once added, and lives
// until the store goes at the render's end.
//
// Memory is taken in blocks of pixel memory (see RasterOwnedImage), written whole as they are made, so that
// the render's footprint tags count it. Once the store's bound is reached nothing more is added: glyphs
// without a mask are then drawn from their outlines, and no mask is ever dropped while bands draw.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
}

#include "platform/gfx/FaceIdentity.h"

namespace raster::PageRasterizer {

// One run of a mask row's samples that are set: columns from `from` to `to` (exclusive), counted from the
// mask's left.
struct MaskSpan {
  std::uint16_t from;
  std::uint16_t to;
};

struct GlyphMaskKey {
  gfx::FaceIdentity face;
  std::int32_t stretch = -1;  // gfx::stretchedWidth of the glyph
  std::int32_t gid = 0;
  std::int32_t grid = 0;      // samples a pixel has across
  std::int32_t linear[4] = {};  // a, b, c, d of glyph space to samples, in units of kMatrixStep
  bool operator==(const GlyphMaskKey&) const = default;
};

// The glyph's samples at origin (0, 0): rows top to bottom from `top`, each a run of spans.
struct GlyphMask {
  GlyphMaskKey key;
  // A glyph drawn from its outline at every instance: too large for a mask, or one the filler declines.
  bool outlineOnly = false;
  std::int32_t left = 0;  // sample bounds
  std::int32_t top = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  const std::uint32_t* rowStarts = nullptr;  // height + 1 entries: row r's spans are [rowStarts[r], rowStarts[r + 1])
  const MaskSpan* spans = nullptr;
};

class GlyphMaskStore {
 public:
  // Bytes a store may take: about 1,000 glyphs of body text at 8 x 8 samples, and far more than a page of
  // them needs; a page of a few thousand distinct ideographs reaches it.
  static constexpr std::size_t kDefaultByteBound = std::size_t{8} << 20;
  // A glyph's matrix entries are rounded to this many samples an em.
  static constexpr float kMatrixStep = 1.0f / 1024;
  // Masks at most this many samples either way: 128 pixels at 8 x 8 samples, 256 at 4 x 4. Larger glyphs are
  // headings, drawn few times each, and would hold the filler's rows for the largest windows it takes.
  static constexpr std::int32_t kMostSide = 1024;

  explicit GlyphMaskStore(std::size_t byteBound = kDefaultByteBound);
  ~GlyphMaskStore();
  GlyphMaskStore(const GlyphMaskStore&) = delete;
  GlyphMaskStore& operator=(const GlyphMaskStore&) = delete;

  static std::uint64_t hashOf(const GlyphMaskKey& key) noexcept;

  // The mask added for the key, or nullptr. Takes no lock.
  const GlyphMask* find(const GlyphMaskKey& key, std::uint64_t hash) const noexcept;
  // Adds the mask `mask` describes (its rows and spans copied from `rowStarts` and `spans`), unless another
  // thread added one for its key first: the mask now stored either way. Nullptr when the bound is reached
  // (from then on nothing more is added) or no memory can be had.
  const GlyphMask* add(const GlyphMask& mask, std::uint64_t hash, std::span<const std::uint32_t> rowStarts,
                       std::span<const MaskSpan> spans) noexcept;
  // Whether masks are still added.
  bool open() const noexcept { return open_.load(std::memory_order_relaxed); }

  // The identity of a font this store has seen; false when the font has none (see gfx::faceIdentity). Known
  // fonts are found without a lock and kept until the store goes.
  bool faceOf(fz_context* ctx, fz_font* font, gfx::FaceIdentity* identity) noexcept;

  // Bytes taken: blocks of masks and the store's tables.
  std::size_t bytes() const noexcept;

 private:
  struct Block {
    std::uint8_t* data;
    std::size_t size;
  };
  // A font seen, written whole before the count that makes it visible.
  struct Face {
    fz_font* font = nullptr;  // kept by the store
    gfx::FaceIdentity identity;
    bool known = false;  // whether it has an identity
  };
  // Room for `size` bytes (8-aligned) in the current block or a new one; nullptr past the bound. Under the lock.
  std::uint8_t* take(std::size_t size) noexcept;

  std::size_t byteBound_;
  std::unique_ptr<std::atomic<const GlyphMask*>[]> slots_;
  std::size_t slotMask_ = 0;
  std::size_t entries_ = 0;
  std::atomic<bool> open_{true};
  std::unique_ptr<Face[]> faces_;
  std::atomic<std::size_t> faceCount_{0};
  mutable std::mutex lock_;  // adding masks and faces
  std::vector<Block> blocks_;
  std::size_t used_ = 0;  // bytes of the last block taken
  std::atomic<std::size_t> bytes_{0};
};

}  // namespace raster::PageRasterizer
