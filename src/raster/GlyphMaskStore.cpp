/*
 * Keeps glyph masks in an open-addressed hash table whose entries point into large blocks, and
 * fonts in a small array searched by address. Readers probe both without a lock, while writers
 * take one mutex, fill an entry completely and only then publish it with a release store, which
 * the readers' acquire loads pair with. A caller hashes its key once with hashOf and passes the
 * same hash to find and, after a miss, to add. Nothing is removed before the destructor, so a
 * pointer handed out stays valid until then.
 */
#include "raster/GlyphMaskStore.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/core/Hash.h"
#include "platform/mupdf/Context.h"
#include "raster/RasterOwnedImage.h"

namespace raster::PageRasterizer {
namespace {

// Slots of the table of masks, at most three quarters of them taken; a page of more distinct glyphs than
// that draws the rest from their outlines.
constexpr std::size_t kSlots = 4096;
// A power of two lets slotMask_ wrap a probe from slot 4095 back to 0 with a single AND.
static_assert((kSlots & (kSlots - 1)) == 0);
// 3072 entries, which leaves at least 1024 slots null; the probe loops have no other end for an
// absent key.
constexpr std::size_t kMostEntries = kSlots / 4 * 3;
// Fonts a store tells apart; the glyphs of further fonts are drawn from their outlines.
constexpr std::size_t kMostFaces = 64;
// Masks are laid out in blocks of this many bytes, or one of its own for a larger mask.
constexpr std::size_t kBlockBytes = 64 * 1024;

// Rounds up to a multiple of 8: 13 gives 16, and 16 stays 16.
constexpr std::size_t aligned(std::size_t bytes) { return (bytes + 7) & ~std::size_t{7}; }

// Where a key's probe starts: the hash's high bits, which its last multiply mixes best.
constexpr std::size_t firstSlot(std::uint64_t hash) { return static_cast<std::size_t>(hash >> 32) % kSlots; }

}  // namespace

GlyphMaskStore::GlyphMaskStore(std::size_t byteBound)
    : byteBound_(byteBound),
      slots_(new (std::nothrow) std::atomic<const GlyphMask*>[kSlots]),
      slotMask_(kSlots - 1),
      faces_(new (std::nothrow) Face[kMostFaces]) {
  // With either table absent the store starts closed: add returns at once, and find and faceOf
  // test for their own table.
  if (!slots_ || !faces_) {
    open_ = false;
    return;
  }
  for (std::size_t i = 0; i < kSlots; ++i) slots_[i].store(nullptr, std::memory_order_relaxed);
  bytes_ = kSlots * sizeof(slots_[0]) + kMostFaces * sizeof(Face);
}

GlyphMaskStore::~GlyphMaskStore() {
  for (const Block& block : blocks_) RasterOwnedImage::freePixels(block.data, block.size);
  if (!faces_) return;
  fz_context* ctx = mupdf::context();
  const std::size_t faces = faceCount_.load(std::memory_order_acquire);
  for (std::size_t i = 0; i < faces; ++i) fz_drop_font(ctx, faces_[i].font);
}

std::uint64_t GlyphMaskStore::hashOf(const GlyphMaskKey& key) noexcept {
  std::uint64_t hash = 0;
  std::uint64_t words[2];
  std::memcpy(words, key.face.digest, sizeof words);
  core::combineHash(hash, words[0]);
  core::combineHash(hash, words[1]);
  core::combineHash(hash, (static_cast<std::uint64_t>(static_cast<std::uint32_t>(key.face.faceIndex)) << 32) |
                              key.face.synthetic);
  // The casts to 32 bits unsigned stop sign extension: a gid below zero would otherwise overwrite
  // the half that holds stretch.
  core::combineHash(hash, (static_cast<std::uint64_t>(static_cast<std::uint32_t>(key.stretch)) << 32) |
                              static_cast<std::uint32_t>(key.gid));
  core::combineHash(hash, static_cast<std::uint64_t>(static_cast<std::uint32_t>(key.grid)));
  for (const std::int32_t entry : key.linear) core::combineHash(hash, static_cast<std::uint32_t>(entry));
  return hash * 0x9E3779B97F4A7C15ull;
}

const GlyphMask* GlyphMaskStore::find(const GlyphMaskKey& key, std::uint64_t hash) const noexcept {
  if (!slots_) return nullptr;
  for (std::size_t slot = firstSlot(hash);; slot = (slot + 1) & slotMask_) {
    // Acquire makes the mask's fields, rows and spans visible along with its pointer.
    const GlyphMask* mask = slots_[slot].load(std::memory_order_acquire);
    if (!mask) return nullptr;
    if (mask->key == key) return mask;
  }
}

std::uint8_t* GlyphMaskStore::take(std::size_t size) noexcept {
  size = aligned(size);
  if (!blocks_.empty() && used_ + size <= blocks_.back().size) {
    std::uint8_t* at = blocks_.back().data + used_;
    used_ += size;
    return at;
  }
  // What is left of the previous block is given up, since only the last block is ever filled.
  const std::size_t blockSize = std::max(kBlockBytes, size);
  if (bytes_.load(std::memory_order_relaxed) + blockSize > byteBound_) return nullptr;
  try {
    // Reserved before the pixels are allocated, so that push_back below cannot throw in a noexcept
    // function with the new block still unowned.
    blocks_.reserve(blocks_.size() + 1);
  } catch (...) {
    return nullptr;
  }
  std::uint8_t* data = RasterOwnedImage::allocatePixels(blockSize);
  if (!data) return nullptr;
  // Written whole now: the footprint read at a later tag holds all of it (see RasterOwnedImage).
  std::memset(data, 0, blockSize);
  blocks_.push_back({data, blockSize});
  used_ = size;
  bytes_.fetch_add(blockSize, std::memory_order_relaxed);
  return data;
}

const GlyphMask* GlyphMaskStore::add(const GlyphMask& mask, std::uint64_t hash,
                                     std::span<const std::uint32_t> rowStarts,
                                     std::span<const MaskSpan> spans) noexcept {
  if (!open()) return nullptr;
  const std::lock_guard lock(lock_);
  std::size_t slot = firstSlot(hash);
  // Probed again under the lock, as another thread may have added the key since the caller's find.
  // Relaxed loads do here because slots are written only under this lock.
  for (;; slot = (slot + 1) & slotMask_) {
    const GlyphMask* there = slots_[slot].load(std::memory_order_relaxed);
    if (!there) break;
    if (there->key == mask.key) return there;
  }
  // One allocation holds the mask, its row starts and its spans in that order. Eleven row starts
  // take 44 bytes, padded to 48 before the spans.
  const std::size_t headBytes = aligned(sizeof(GlyphMask));
  const std::size_t rowBytes = aligned(rowStarts.size_bytes());
  std::uint8_t* at = entries_ < kMostEntries ? take(headBytes + rowBytes + spans.size_bytes()) : nullptr;
  // A full table, the byte bound and a failed allocation all close the store for good, even to
  // smaller masks; those already stored are still found.
  if (!at) {
    open_.store(false, std::memory_order_relaxed);
    return nullptr;
  }
  auto* rows = reinterpret_cast<std::uint32_t*>(at + headBytes);
  auto* runs = reinterpret_cast<MaskSpan*>(at + headBytes + rowBytes);
  if (!rowStarts.empty()) std::memcpy(rows, rowStarts.data(), rowStarts.size_bytes());
  if (!spans.empty()) std::memcpy(runs, spans.data(), spans.size_bytes());
  auto* stored = new (at) GlyphMask(mask);
  // The copied mask still carries the caller's pointers, so both are redirected to the store's
  // copies before the slot is published.
  stored->rowStarts = rows;
  stored->spans = runs;
  slots_[slot].store(stored, std::memory_order_release);
  ++entries_;
  return stored;
}

bool GlyphMaskStore::faceOf(fz_context* ctx, fz_font* font, gfx::FaceIdentity* identity) noexcept {
  if (!faces_) return false;
  const auto lookUp = [&](std::size_t count) -> const Face* {
    for (std::size_t i = 0; i < count; ++i)
      if (faces_[i].font == font) return &faces_[i];
    return nullptr;
  };
  const Face* face = lookUp(faceCount_.load(std::memory_order_acquire));
  if (!face) {
    const std::lock_guard lock(lock_);
    const std::size_t count = faceCount_.load(std::memory_order_relaxed);
    // Searched again under the lock, so that two threads meeting a font together do not enter it
    // twice.
    face = lookUp(count);
    if (!face) {
      if (count == kMostFaces) return false;
      Face& added = faces_[count];
      // A font without an identity takes an entry too, so later calls get their answer without
      // asking again.
      added.known = gfx::faceIdentity(ctx, font, &added.identity);
      // Kept: no other font takes its address while the store tells fonts apart by it.
      added.font = fz_keep_font(ctx, font);
      faceCount_.store(count + 1, std::memory_order_release);
      face = &added;
    }
  }
  if (!face->known) return false;
  *identity = face->identity;
  return true;
}

std::size_t GlyphMaskStore::bytes() const noexcept { return bytes_.load(std::memory_order_relaxed); }

}  // namespace raster::PageRasterizer
