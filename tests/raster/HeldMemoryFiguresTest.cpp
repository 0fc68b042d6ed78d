#include "raster/HeldMemoryFigures.h"

#include <gtest/gtest.h>

#include "raster/MemoryDiagnostics.h"

namespace {

// Figures that change at every reading and count the readings.
class CountingFigures : public core::MemoryFigures {
 public:
  mutable int footprintReads = 0, heapReads = 0, purgeableReads = 0;
  int relieved = 0;
  bool footprintReadable = true;

  std::optional<std::int64_t> footprint() const override {
    ++footprintReads;
    if (!footprintReadable) return std::nullopt;
    return std::int64_t{footprintReads} * raster::kMiB;
  }
  core::MallocUsage mallocUsage() const override {
    ++heapReads;
    return {heapReads, 2 * heapReads};
  }
  std::optional<core::MallocUsage> purgeable() const override {
    ++purgeableReads;
    return std::nullopt;
  }
  std::int64_t relieve() override {
    ++relieved;
    return 7;
  }
};

TEST(HeldMemoryFigures, ReadsEachFigureOnceUntilRenewed) {
  CountingFigures source;
  raster::HeldMemoryFigures held(source);
  EXPECT_EQ(source.footprintReads, 0) << "nothing is read before it is asked for";
  for (int tag = 0; tag < 3; ++tag) {
    raster::logMemoryFootprint("phase held", held);
    EXPECT_EQ(held.footprint(), 1 * raster::kMiB);
    EXPECT_EQ(held.mallocUsage().allocated, 2);
    EXPECT_FALSE(held.purgeable()) << "an unreadable figure is held as unreadable";
  }
  EXPECT_EQ(source.footprintReads, 1);
  EXPECT_EQ(source.heapReads, 1);
  EXPECT_EQ(source.purgeableReads, 1);

  held.renew();
  EXPECT_EQ(held.footprint(), 2 * raster::kMiB);
  EXPECT_EQ(held.mallocUsage().inUse, 2);
  EXPECT_EQ(source.footprintReads, 2);

  // Relieving frees memory: the figures after it are new ones.
  EXPECT_EQ(held.relieve(), 7);
  EXPECT_EQ(source.relieved, 1);
  EXPECT_EQ(held.footprint(), 3 * raster::kMiB);
}

TEST(HeldMemoryFigures, AnUnreadableFootprintIsNotReadAgain) {
  CountingFigures source;
  source.footprintReadable = false;
  raster::HeldMemoryFigures held(source);
  EXPECT_FALSE(held.footprint());
  EXPECT_FALSE(held.footprint());
  EXPECT_EQ(source.footprintReads, 1);
  EXPECT_FALSE(raster::projectMemoryFootprint(false, 0, true, held).ok);
  EXPECT_EQ(source.footprintReads, 1);
}

}  // namespace
