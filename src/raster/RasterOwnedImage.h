#pragma once
// Pixel memory of the rasteriser: buffers that every render and pass allocates, the images that own them,
// one reusable scratch buffer, and the screen-order copies the raster cache keeps.
//
// Buffers of 1 MiB and more are anonymous mappings (unmapped when freed, so large rasters and a render's
// working buffers give their memory straight back to the system); smaller ones come from the heap. Every buffer, however it was made, is freed
// with freePixels. An image made by wrapPixels owns its buffer and frees it through releasePixels when its last
// copy goes, on whichever thread that happens. Each live image is counted, with a line on the RasterMemory log
// for each one made and freed.
//
// Locks: the pixel sets, the scratch buffer and the counters each have their own. The scratch lock may be held
// while the pixel-set lock is taken (handing out or giving back the scratch buffer allocates or frees), never
// the reverse; log lines are written after the counters' lock is released.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/gfx/Pixmap.h"
#include "raster/RasterImage.h"

namespace raster::RasterOwnedImage {

// Buffers of this size and more are mapped; smaller ones come from the heap. The application keeps up to 32 MiB
// freed on each thread's heap, and glibc gives back only the main thread's: a byte-a-pixel map or a band of
// samples (2 and 4 MiB for a page at two pixels a point) freed on a render's threads stayed there: 38 MiB on
// seven threads after scrolling eight pages.
inline constexpr std::size_t mappedBufferMinimum = 1024 * 1024;
// A scratch buffer larger than this is never kept between renders.
inline constexpr std::size_t scratchCapacityMaximum = 32 * 1024 * 1024;

// What wrapPixels' image holds: the buffer's first byte and its size. Freeing is releasePixels' job.
struct OwnedPixels {
  std::uint8_t* pointer = nullptr;
  std::int64_t count = 0;
};

// max(byteCount, 1) bytes, mapped anonymously or, when the mapping fails, from the heap; recorded either way.
// They arrive zeroed either way. Nothing when the heap is exhausted too.
std::uint8_t* allocatePixels(std::size_t byteCount);
// The size rule: the heap below mappedBufferMinimum, allocatePixels from there on.
std::uint8_t* allocateBySizeRule(std::size_t byteCount);
// Frees a buffer from either allocator: unmapped when it was mapped, else returned to the heap.
void freePixels(std::uint8_t* address, std::size_t byteCount);

// width x height pixels of 4 bytes each; nothing when a side is negative or the size does not fit 64 bits.
std::optional<std::size_t> pixelByteCount(std::int64_t width, std::int64_t height);

struct Scratch {
  std::uint8_t* address = nullptr;
  std::size_t capacity = 0;
  bool zeroed = false;  // as handed out: every byte is 0 (a new buffer from allocatePixels)
};
// The cached scratch buffer when it holds byteCount bytes (the cache is then empty), else a new buffer of
// max(byteCount, 1) bytes by the size rule, the cache left as it was.
Scratch takeScratch(std::size_t byteCount);
// Gives a scratch buffer back with the capacity takeScratch gave: the larger of it and the cached one is kept
// (the returned one on a tie), the other freed; one above scratchCapacityMaximum is freed at once.
void giveScratch(Scratch scratch);
// Frees the cached scratch buffer, if any, leaving none; whether there was one.
bool releaseScratch();

// Whether byteCount bytes hold width x height pixels that an image can show.
bool fitsImage(std::size_t byteCount, std::int64_t width, std::int64_t height);
// Wraps a filled buffer of width x height pixels, rows packed (width x 4 bytes), as an image that owns it.
// The buffer must come from allocatePixels or the size rule. When it cannot be wrapped (a side below 1 or too
// large for an image, or fewer than width x height x 4 bytes) it is freed and nothing is given: the caller
// keeps its input image.
std::optional<RasterImage> wrapPixels(std::uint8_t* address, std::size_t byteCount, std::int64_t width,
                                      std::int64_t height, gfx::PixelOrder order);
// The release path of a wrapped image's pixels: counted as freed, then freed.
void releasePixels(OwnedPixels* info);

// The live display bitmaps, each logged as it is made and freed. Counts never go below 0.
void noteDisplayBitmap(std::int64_t byteCount);
void noteDisplayBitmapFreed(std::int64_t byteCount);
struct DisplayBitmapCounts {
  std::int64_t images = 0;
  std::int64_t bytes = 0;
};
DisplayBitmapCounts displayBitmapCounts();

// A finished raster in the screen's byte order (blue first, alpha premultiplied: Qt's ARGB32 premultiplied on
// little-endian machines), over pixels of its own. The input itself when it is empty, already blue-first, or
// cannot be copied.
RasterImage displayCopy(const RasterImage& image);

// Buffers recorded by allocatePixels and not yet freed: mapped ones, and heap ones taken after a failed mapping.
struct PixelSetSizes {
  std::size_t mapped = 0;
  std::size_t malloced = 0;
  friend bool operator==(const PixelSetSizes&, const PixelSetSizes&) = default;
};
PixelSetSizes pixelSetSizes();
// Which buffers recorded by allocatePixels are live: the same number again means the same buffers, however many
// were made and freed meanwhile (each buffer made counts as a new one, wherever it lies).
std::uint64_t liveBuffersMark();
// What the process's footprint takes from pixel memory, as marks: equal marks at two moments mean that meanwhile
// every buffer made was freed again and the kept scratch buffer was not handed out. Buffers are written whole
// as they are made, so only the kept scratch buffer can take more pages while it lives.
struct PixelMemoryMark {
  std::uint64_t liveBuffers = 0;
  std::uint64_t scratchReuses = 0;  // times the kept scratch buffer was handed out
  friend bool operator==(const PixelMemoryMark&, const PixelMemoryMark&) = default;
};
PixelMemoryMark pixelMemoryMark();
// Makes every mapping fail, to exercise the heap fallback in tests.
void setMappingFailsForTesting(bool fails);

}  // namespace raster::RasterOwnedImage
