#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "RasterFixtures.h"
#include "raster/RasterOwnedImage.h"

namespace {

namespace owned = raster::RasterOwnedImage;
using rastertest::makeRaster;
using rastertest::Rgba8;

constexpr std::size_t MiB = 1024 * 1024;

// Whether the address lies in one of the process's mappings, read from /proc/self/maps.
bool inSomeMapping(const void* address) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  const auto p = reinterpret_cast<std::uintptr_t>(address);
  while (std::getline(maps, line)) {
    unsigned long long from = 0, to = 0;
    if (std::sscanf(line.c_str(), "%llx-%llx", &from, &to) == 2 && p >= from && p < to) return true;
  }
  return false;
}

class PixelMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owned::releaseScratch();
    before_ = owned::pixelSetSizes();
  }
  void TearDown() override {
    owned::setMappingFailsForTesting(false);
    owned::releaseScratch();
  }
  std::size_t newlyMapped() const { return owned::pixelSetSizes().mapped - before_.mapped; }
  std::size_t newlyMalloced() const { return owned::pixelSetSizes().malloced - before_.malloced; }

  owned::PixelSetSizes before_;
};

TEST_F(PixelMemoryTest, LargeBuffersAreMappedAndUnmappedWhenFreed) {
  const std::size_t n = owned::mappedBufferMinimum;
  std::uint8_t* large = owned::allocateBySizeRule(n);
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(newlyMapped(), 1u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(large) % 4096, 0u);  // a mapping of its own, not a heap block
  EXPECT_EQ(large[n - 1], 0);                                       // mapped pages arrive zeroed
  std::memset(large, 0xAB, n);
  EXPECT_TRUE(inSomeMapping(large));
  EXPECT_TRUE(inSomeMapping(large + n - 1));
  owned::freePixels(large, n);
  EXPECT_EQ(newlyMapped(), 0u);
  EXPECT_FALSE(inSomeMapping(large));
  EXPECT_FALSE(inSomeMapping(large + n - 1));

  std::uint8_t* small = owned::allocateBySizeRule(n - 4);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(newlyMapped(), 0u);
  EXPECT_EQ(newlyMalloced(), 0u);  // heap buffers taken by the size rule are not recorded
  owned::freePixels(small, n - 4);
}

// Sizes a little under whole large pages are mapped as whole large pages, and freeing unmaps all of them.
TEST_F(PixelMemoryTest, BuffersJustUnderWholeLargePagesAreMappedAndFreedWhole) {
  const struct {
    std::size_t bytes, mapped;
  } cases[] = {
      {2'003'960, 2 * MiB},  // a byte a pixel of an A4 page at two pixels a point
      {4'188'800, 4 * MiB},  // a band of samples of that page
      {8'015'840, 8 * MiB},  // the page's raster
  };
  for (const auto& c : cases) {
    std::uint8_t* buffer = owned::allocateBySizeRule(c.bytes);
    ASSERT_NE(buffer, nullptr) << c.bytes;
    std::memset(buffer, 0xAB, c.bytes);
    EXPECT_TRUE(inSomeMapping(buffer + c.mapped - 1)) << c.bytes;
    owned::freePixels(buffer, c.bytes);
    EXPECT_EQ(newlyMapped(), 0u) << c.bytes;
    EXPECT_FALSE(inSomeMapping(buffer)) << c.bytes;
    EXPECT_FALSE(inSomeMapping(buffer + c.mapped - 1)) << c.bytes;  // the spare end went too
  }
}

TEST_F(PixelMemoryTest, EmptyRequestsTakeOneByte) {
  std::uint8_t* one = owned::allocatePixels(0);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(newlyMapped(), 1u);
  one[0] = 7;  // the byte exists
  owned::freePixels(one, 0);
  EXPECT_EQ(newlyMapped(), 0u);
  EXPECT_FALSE(inSomeMapping(one));

  std::uint8_t* heapOne = owned::allocateBySizeRule(0);
  ASSERT_NE(heapOne, nullptr);
  heapOne[0] = 7;
  owned::freePixels(heapOne, 0);
}

TEST_F(PixelMemoryTest, FailedMappingFallsBackToTheHeapAndIsFreedThere) {
  owned::setMappingFailsForTesting(true);
  std::uint8_t* buffer = owned::allocatePixels(8 * MiB);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(newlyMapped(), 0u);
  EXPECT_EQ(newlyMalloced(), 1u);
  EXPECT_TRUE(std::all_of(buffer, buffer + 8 * MiB, [](std::uint8_t byte) { return byte == 0; }));  // as mapped
  buffer[8 * MiB - 1] = 1;
  owned::setMappingFailsForTesting(false);
  owned::freePixels(buffer, 8 * MiB);  // freed to the heap, not unmapped (ASan would see a bad free)
  EXPECT_EQ(newlyMalloced(), 0u);
}

TEST_F(PixelMemoryTest, PixelByteCountsRefuseNegativeAndOverflowingSizes) {
  struct Case {
    std::int64_t width, height;
    std::optional<std::size_t> bytes;
  };
  const Case cases[] = {
      {0, 0, 0},
      {1, 1, 4},
      {29'999, 29'999, std::size_t{29'999} * 29'999 * 4},
      {-1, 4, std::nullopt},
      {4, -1, std::nullopt},
      {std::int64_t{1} << 31, std::int64_t{1} << 31, std::nullopt},  // 2^64 bytes
      {std::int64_t{1} << 30, std::int64_t{1} << 31, std::nullopt},  // 2^63 bytes: one past the largest
      {std::int64_t{1} << 30, (std::int64_t{1} << 31) - 1, (std::size_t{1} << 63) - (std::size_t{1} << 32)},
      {std::int64_t{1} << 62, 2, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(owned::pixelByteCount(c.width, c.height), c.bytes) << c.width << " x " << c.height;
}

TEST_F(PixelMemoryTest, ScratchIsHandedOutWhenLargeEnoughAndOtherwiseLeftCached) {
  // A cached 8 MiB buffer serves a 1,000-byte request whole and leaves the cache empty.
  owned::Scratch big = owned::takeScratch(8 * MiB);
  ASSERT_NE(big.address, nullptr);
  EXPECT_EQ(big.capacity, 8 * MiB);
  owned::giveScratch(big);
  owned::Scratch handed = owned::takeScratch(1'000);
  EXPECT_EQ(handed.address, big.address);
  EXPECT_EQ(handed.capacity, 8 * MiB);
  owned::Scratch fresh = owned::takeScratch(1'000);  // nothing cached now
  EXPECT_NE(fresh.address, big.address);
  EXPECT_EQ(fresh.capacity, 1'000u);
  owned::freePixels(fresh.address, fresh.capacity);
  owned::giveScratch(handed);

  // A cached 500-byte buffer is too small for 1,000: a new heap buffer comes out and the 500 stays.
  EXPECT_TRUE(owned::releaseScratch()) << "the 8 MiB buffer was cached";
  EXPECT_FALSE(owned::releaseScratch()) << "nothing is cached any more";
  owned::Scratch five = owned::takeScratch(500);
  owned::giveScratch(five);
  owned::Scratch thousand = owned::takeScratch(1'000);
  EXPECT_NE(thousand.address, five.address);
  EXPECT_EQ(thousand.capacity, 1'000u);
  EXPECT_EQ(owned::takeScratch(0).address, five.address);
  owned::freePixels(five.address, five.capacity);
  owned::freePixels(thousand.address, thousand.capacity);
}

TEST_F(PixelMemoryTest, ScratchIsZeroedOnlyWhenNewFromAllocatePixels) {
  // Mapped, or from the heap when mapping fails: zeroed. From the cache, written by its last user: not.
  for (const bool mappingFails : {false, true}) {
    SCOPED_TRACE(mappingFails);
    owned::setMappingFailsForTesting(mappingFails);
    owned::Scratch fresh = owned::takeScratch(2 * MiB);
    ASSERT_NE(fresh.address, nullptr);
    EXPECT_TRUE(fresh.zeroed);
    EXPECT_TRUE(std::all_of(fresh.address, fresh.address + 2 * MiB, [](std::uint8_t byte) { return byte == 0; }));
    fresh.address[0] = 7;
    owned::giveScratch(fresh);
    const owned::Scratch reused = owned::takeScratch(1 * MiB);
    EXPECT_EQ(reused.address, fresh.address);
    EXPECT_FALSE(reused.zeroed);
    owned::giveScratch(reused);
    owned::releaseScratch();
  }
  owned::setMappingFailsForTesting(false);
  // Below the mapping size a buffer comes from the heap as it is.
  const owned::Scratch small = owned::takeScratch(1'000);
  EXPECT_FALSE(small.zeroed);
  owned::freePixels(small.address, small.capacity);
}

TEST_F(PixelMemoryTest, GivingBackKeepsTheLargerBufferAndTheReturnedOneOnATie) {
  // More than 32 MiB is never kept, even with the cache empty.
  owned::Scratch huge = owned::takeScratch(40 * MiB);
  EXPECT_EQ(newlyMapped(), 1u);
  owned::giveScratch(huge);
  EXPECT_EQ(newlyMapped(), 0u);
  EXPECT_FALSE(inSomeMapping(huge.address));
  owned::Scratch exactlyMax = owned::takeScratch(32 * MiB);
  owned::giveScratch(exactlyMax);
  EXPECT_EQ(newlyMapped(), 1u);  // 32 MiB itself is kept
  owned::releaseScratch();
  EXPECT_EQ(newlyMapped(), 0u);

  // Same capacity: the returned buffer stays, the cached one goes.
  owned::Scratch first = owned::takeScratch(6 * MiB);
  owned::Scratch second = owned::takeScratch(6 * MiB);
  owned::giveScratch(first);
  owned::giveScratch(second);
  EXPECT_EQ(newlyMapped(), 1u);
  EXPECT_FALSE(inSomeMapping(first.address));
  EXPECT_EQ(owned::takeScratch(1).address, second.address);
  owned::giveScratch(second);

  // Smaller returned: freed; larger returned: replaces the cached one.
  owned::Scratch smaller = owned::takeScratch(5 * MiB);
  owned::giveScratch(smaller);
  EXPECT_EQ(owned::takeScratch(1).address, second.address);
  owned::giveScratch(second);
  owned::Scratch larger = owned::takeScratch(7 * MiB);
  owned::giveScratch(larger);
  EXPECT_FALSE(inSomeMapping(second.address));
  EXPECT_EQ(owned::takeScratch(1).address, larger.address);
  owned::giveScratch(larger);
  owned::releaseScratch();
  EXPECT_EQ(newlyMapped(), 0u);
  owned::releaseScratch();  // nothing cached: nothing happens
}

TEST_F(PixelMemoryTest, WrappedImagesAreCountedLoggedAndFreedByTheirLastOwner) {
  rastertest::RasterMemoryLog log;
  const auto start = owned::displayBitmapCounts();
  std::optional<raster::RasterImage> a = makeRaster(2, 3, [](int, int) { return Rgba8{}; });
  EXPECT_EQ(owned::displayBitmapCounts().images - start.images, 1);
  {
    raster::RasterImage b = makeRaster(1024, 1024, [](int, int) { return Rgba8{}; });  // 4 MiB: mapped
    EXPECT_EQ(newlyMapped(), 1u);
    EXPECT_EQ(owned::displayBitmapCounts().images - start.images, 2);
    EXPECT_EQ(owned::displayBitmapCounts().bytes - start.bytes, 24 + 4 * 1'048'576);
    raster::RasterImage copy = b;  // a second owner
  }
  EXPECT_EQ(newlyMapped(), 0u);
  EXPECT_EQ(owned::displayBitmapCounts().images - start.images, 1);
  a.reset();
  EXPECT_EQ(owned::displayBitmapCounts().images - start.images, 0);

  const QStringList lines = log.lines();
  ASSERT_EQ(lines.size(), 4);
  EXPECT_EQ(lines[0], QString("display bitmap +24 live %1 images %2 bytes").arg(start.images + 1).arg(start.bytes + 24));
  EXPECT_EQ(lines[1], QString("display bitmap +4194304 live %1 images %2 bytes")
                          .arg(start.images + 2)
                          .arg(start.bytes + 24 + 4'194'304));
  EXPECT_EQ(lines[2], QString("display bitmap freed 4194304 live %1 images %2 bytes")
                          .arg(start.images + 1)
                          .arg(start.bytes + 24));
  EXPECT_EQ(lines[3], QString("display bitmap freed 24 live %1 images %2 bytes").arg(start.images).arg(start.bytes));
}

TEST_F(PixelMemoryTest, CountersNeverGoBelowZero) {
  const auto start = owned::displayBitmapCounts();
  owned::noteDisplayBitmapFreed(start.bytes + 100);
  for (std::int64_t i = 0; i < start.images + 2; ++i) owned::noteDisplayBitmapFreed(0);
  EXPECT_EQ(owned::displayBitmapCounts().images, 0);
  EXPECT_EQ(owned::displayBitmapCounts().bytes, 0);
  // Put the counts back for the tests that follow.
  for (std::int64_t i = 0; i < start.images; ++i) owned::noteDisplayBitmap(i == 0 ? start.bytes : 0);
}

TEST_F(PixelMemoryTest, UnwrappableBuffersAreFreedAndGiveNothing) {
  const auto start = owned::displayBitmapCounts();
  struct Case {
    std::size_t bytes;
    std::int64_t width, height;
  };
  const Case cases[] = {
      {4 * 4 * 4 - 1, 4, 4},                      // one byte short of the pixels
      {16, 0, 4},                                 // no width
      {16, 4, -1},                                // negative height
      {16, std::int64_t{1} << 40, std::int64_t{1} << 40},  // size overflows
      {4 * MiB, 1 << 30, 1},                      // wider than an image can be
  };
  for (const Case& c : cases) {
    std::uint8_t* buffer = owned::allocateBySizeRule(c.bytes);
    EXPECT_FALSE(owned::wrapPixels(buffer, c.bytes, c.width, c.height, gfx::PixelOrder::rgba).has_value())
        << c.width << " x " << c.height;
  }
  EXPECT_EQ(newlyMapped(), 0u);  // the mapped one was unmapped; the heap ones are checked by LSan
  EXPECT_EQ(owned::displayBitmapCounts().images, start.images);
  EXPECT_FALSE(owned::wrapPixels(nullptr, 16, 2, 2, gfx::PixelOrder::rgba).has_value());
}

TEST_F(PixelMemoryTest, QImageSharesThePixelsAndKeepsThemAlive) {
  const auto start = owned::displayBitmapCounts();
  QImage qimage;
  {
    raster::RasterImage image = makeRaster(3, 2, [](int x, int y) {
      return Rgba8{static_cast<std::uint8_t>(x * 50), static_cast<std::uint8_t>(y * 100), 7, 255};
    });
    qimage = image.image();
    EXPECT_EQ(qimage.constBits(), image.bytes().data());  // no copy
    EXPECT_EQ(qimage.format(), QImage::Format_RGBA8888_Premultiplied);
    EXPECT_EQ(qimage.bytesPerLine(), 12);
  }
  EXPECT_EQ(owned::displayBitmapCounts().images - start.images, 1);  // the QImage still owns them
  EXPECT_EQ(qimage.pixel(2, 1), qRgba(100, 100, 7, 255));
  qimage = QImage();
  EXPECT_EQ(owned::displayBitmapCounts().images - start.images, 0);
  EXPECT_TRUE(raster::RasterImage().image().isNull());
}

TEST_F(PixelMemoryTest, DisplayCopySwapsRedAndBlue) {
  const raster::RasterImage one = makeRaster(1, 1, [](int, int) { return Rgba8{10, 20, 30, 255}; });
  const raster::RasterImage copy = owned::displayCopy(one);
  EXPECT_FALSE(copy.sharesPixelsWith(one));
  EXPECT_EQ(copy.order(), gfx::PixelOrder::bgra);
  ASSERT_EQ(copy.bytes().size(), 4u);
  EXPECT_EQ(std::vector<std::uint8_t>(copy.bytes().begin(), copy.bytes().end()),
            (std::vector<std::uint8_t>{30, 20, 10, 255}));
  // Qt reads the copy as the same colour the original had.
  EXPECT_EQ(copy.image().format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(copy.image().pixel(0, 0), one.image().pixel(0, 0));

  // A large one, over a mapping of its own, every pixel and row in place.
  const raster::RasterImage large = makeRaster(1500, 800, [](int x, int y) {
    return Rgba8{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(x ^ y), 255};
  });
  const raster::RasterImage largeCopy = owned::displayCopy(large);
  EXPECT_EQ(largeCopy.width(), 1500);
  EXPECT_EQ(largeCopy.height(), 800);
  EXPECT_EQ(largeCopy.image().convertToFormat(QImage::Format_RGBA8888_Premultiplied),
            large.image().convertToFormat(QImage::Format_RGBA8888_Premultiplied));

  // An empty image, and one already blue-first, come back as they are.
  const raster::RasterImage none;
  EXPECT_TRUE(owned::displayCopy(none).sharesPixelsWith(none));
  EXPECT_TRUE(owned::displayCopy(copy).sharesPixelsWith(copy));
}

TEST_F(PixelMemoryTest, TwoImagesReleasedOnTwoThreadsAtOnce) {
  const auto start = owned::displayBitmapCounts();
  rastertest::RasterMemoryLog log;
  std::vector<std::int64_t> live;
  auto first = std::make_unique<raster::RasterImage>(makeRaster(1024, 1100, [](int, int) { return Rgba8{}; }));
  live.push_back(owned::displayBitmapCounts().images - start.images);
  auto second = std::make_unique<raster::RasterImage>(makeRaster(16, 16, [](int, int) { return Rgba8{}; }));
  live.push_back(owned::displayBitmapCounts().images - start.images);

  std::barrier ready(2);
  std::thread t1([&] {
    ready.arrive_and_wait();
    first.reset();
  });
  std::thread t2([&] {
    ready.arrive_and_wait();
    second.reset();
  });
  t1.join();
  t2.join();
  EXPECT_EQ(owned::displayBitmapCounts().images, start.images);
  EXPECT_EQ(owned::displayBitmapCounts().bytes, start.bytes);
  EXPECT_EQ(newlyMapped(), 0u);

  // The two freed lines may be written in either order; between them they report one and then none left.
  std::vector<std::int64_t> freedLive;
  for (const QString& line : log.lines()) {
    const QStringList words = line.split(' ');
    if (line.startsWith("display bitmap freed")) freedLive.push_back(words[5].toLongLong() - start.images);
  }
  std::sort(freedLive.begin(), freedLive.end(), std::greater<>());
  live.insert(live.end(), freedLive.begin(), freedLive.end());
  EXPECT_EQ(live, (std::vector<std::int64_t>{1, 2, 1, 0}));
}

}  // namespace
