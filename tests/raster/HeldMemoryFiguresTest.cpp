/*
 * Checks when held memory figures are reused and when the source behind them is read again. A fake
 * source makes this visible: its nth footprint reading is n MiB and its nth heap reading has n in
 * use, so an expected value tells which reading was handed out. The tests go from plain holding
 * and renewing, through the print and frame passes, to renewals that keep the old footprint while
 * pixel memory and malloc stand as before. Kept scratch memory outlives a case, so the table tests
 * that keep some release it before each case.
 */
#include "raster/HeldMemoryFigures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "raster/CorrectivePasses.h"
#include "raster/CoveragePlan.h"
#include "raster/MemoryDiagnostics.h"
#include "raster/PageRasterizer.h"
#include "raster/RasterFixtures.h"
#include "raster/RasterOwnedImage.h"

namespace {

// Figures that change at every reading and count the readings.
class CountingFigures : public core::MemoryFigures {
 public:
  // Mutable because the figures are read through const methods and each reading has to count
  // itself.
  mutable int footprintReads = 0, heapReads = 0, purgeableReads = 0;
  int relieved = 0;
  bool footprintReadable = true;
  std::int64_t heldFromSystem = 0;  // what malloc holds from the system; 0: twice the readings

  std::optional<std::int64_t> footprint() const override {
    ++footprintReads;
    if (!footprintReadable) return std::nullopt;
    return std::int64_t{footprintReads} * raster::kMiB;
  }
  // With heldFromSystem at 0 the first reading is {1, 2} and the second {2, 4}, as inUse and
  // allocated. Setting heldFromSystem freezes allocated while inUse still rises with each reading.
  core::MallocUsage mallocUsage() const override {
    ++heapReads;
    return {heapReads, heldFromSystem ? heldFromSystem : 2 * heapReads};
  }
  // Counts the attempt although no figure comes back, so that trying again after a failure would
  // show.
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
  // The log line and the direct questions draw on the same held figures, so three rounds still
  // cost one reading of each kind.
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
  // The projection fails on the footprint already held as unreadable, without trying the source
  // again.
  EXPECT_FALSE(raster::projectMemoryFootprint(false, 0, true, held).ok);
  EXPECT_EQ(source.footprintReads, 1);
}

// A white image of a large render in a buffer of its own.
raster::RasterImage ownedWhiteImage(std::int64_t width, std::int64_t height) {
  // Four bytes a pixel: 1000 by 1000 comes to 4,000,000 bytes.
  const std::size_t byteCount = static_cast<std::size_t>(width * height * 4);
  std::uint8_t* pixels = raster::RasterOwnedImage::allocatePixels(byteCount);
  EXPECT_TRUE(pixels);
  std::memset(pixels, 255, byteCount);
  return raster::RasterOwnedImage::wrapPixels(pixels, byteCount, width, height, gfx::PixelOrder::rgba).value();
}

TEST(HeldMemoryFigures, PassesInTheImagesOwnBufferLeaveTheLastReadingStanding) {
  using PassFunction = void (*)(raster::RasterImage&, const raster::PageRasterizer::PassContext&);
  struct Case {
    const char* name;
    PassFunction pass;
    bool sharedBuffer;  // another image holds the pixels too: the pass works on a copy
    int footprintReads;
  };
  // In place, the footprint read after the pass before still stands. Working on a copy takes a new
  // pixel buffer, so one fresh reading is due.
  const Case cases[] = {{"print", &raster::PageRasterizer::printPass, false, 0},
                        {"print", &raster::PageRasterizer::printPass, true, 1},
                        {"frame", &raster::PageRasterizer::framePass, false, 0},
                        {"frame", &raster::PageRasterizer::framePass, true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << (c.sharedBuffer ? " on a shared buffer" : " in place"));
    CountingFigures source;
    raster::HeldMemoryFigures held(source);
    EXPECT_EQ(held.footprint(), 1 * raster::kMiB) << "the reading after the pass before";
    raster::RasterImage image = ownedWhiteImage(1000, 1000);
    // The copy is a second holder of the same pixels and has to live through the pass. An empty
    // image leaves the buffer to the first one alone.
    const raster::RasterImage holder = c.sharedBuffer ? image : raster::RasterImage{};
    raster::PageRasterizer::PassContext context;
    context.edges = 15;
    context.scale = 2;
    // The smallest count that is still a large render: the page-done test below takes only counts
    // under it as small.
    context.pixelCount = raster::PageRasterizer::kLargeRenderPixels;
    context.figures = &held;
    c.pass(image, context);
    EXPECT_EQ(source.footprintReads - 1, c.footprintReads);
    EXPECT_EQ(image.width(), 1000);
  }
}

TEST(HeldMemoryFigures, WhatRunsBesideThePrintPassSeesThePixelMemoryOfBeforeItAndLogsFirst) {
  for (const bool sharedBuffer : {false, true}) {
    SCOPED_TRACE(sharedBuffer ? "on a shared buffer: run first" : "in place: run meanwhile");
    raster::RasterImage image = ownedWhiteImage(1000, 1000);
    const raster::RasterImage holder = sharedBuffer ? image : raster::RasterImage{};
    raster::PageRasterizer::PassContext context;
    context.workers = 2;
    // Taken once the image and its holder exist, so that only pixel memory the pass itself takes
    // could make the callback see another mark.
    const raster::RasterOwnedImage::PixelMemoryMark before = raster::RasterOwnedImage::pixelMemoryMark();
    std::vector<raster::RasterOwnedImage::PixelMemoryMark> seen;
    rastertest::RasterMemoryLog log;
    // The callback must have finished when the pass returns, since what it recorded is read right
    // after without a lock.
    raster::PageRasterizer::printPass(image, context, [&] {
      seen.push_back(raster::RasterOwnedImage::pixelMemoryMark());
      raster::logRasterPass("meanwhile", 1, 1, 0, "");
    });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen.front(), before);
    // Numbers are reduced to N, so timings do not matter but order does: the callback's line comes
    // first even when it runs during the pass.
    EXPECT_EQ(rastertest::lineShapes(log.lines()), (QStringList{"pass meanwhile NxN N ms ", "pass print NxN N ms "}));
    // On a shared buffer the pass has moved the image to its own copy. In place the holder is
    // empty, so there is nothing to share.
    EXPECT_EQ(image.sharesPixelsWith(holder), false);
  }
}

TEST(HeldMemoryFigures, AfterFreeingTheFootprintStandsWhileMallocHoldsAsMuchFromTheSystem) {
  CountingFigures source;
  source.heldFromSystem = 64 * raster::kMiB;
  raster::HeldMemoryFigures held(source);
  // The call has nothing to compare with, but it leaves a heap reading behind for the next call to
  // compare against.
  EXPECT_FALSE(held.renewAfterFreeing()) << "no heap figures to compare with";
  EXPECT_EQ(held.footprint(), 1 * raster::kMiB);

  // inUse goes from 1 to 2 while allocated stays at 64 MiB, and the footprint stands: what malloc
  // holds from the system decides, not what is in use.
  EXPECT_TRUE(held.renewAfterFreeing());
  EXPECT_EQ(held.mallocUsage().inUse, 2) << "the heap figures are read again";
  EXPECT_EQ(held.footprint(), 1 * raster::kMiB);
  EXPECT_EQ(source.footprintReads, 1);

  source.heldFromSystem = 48 * raster::kMiB;  // malloc gave memory back
  EXPECT_FALSE(held.renewAfterFreeing());
  EXPECT_EQ(held.footprint(), 2 * raster::kMiB);
  EXPECT_EQ(held.mallocUsage().inUse, 3) << "the heap figures read after the freeing stand";
}

TEST(HeldMemoryFigures, AfterWorkTheFootprintStandsOnlyWhenPixelMemoryAndMallocAreAsWhenItWasRead) {
  namespace owned = raster::RasterOwnedImage;
  constexpr std::size_t kBuffer = 2 * raster::kMiB;
  using Buffers = std::vector<std::uint8_t*>;  // live from before the reading on; the work may free or add some
  struct Case {
    const char* name;
    bool scratchKept;  // a scratch buffer is kept from before the reading
    void (*work)(Buffers& live);
    bool mallocGaveBack;
    bool kept;
  };
  // An equal total is not enough to keep the footprint. Freeing an older buffer and making another
  // of the same size counts as a change, and so does using a scratch buffer kept from before the
  // reading. Memory both made and freed within the work does not.
  const Case cases[] = {
      {"nothing", true, [](Buffers&) {}, false, true},
      {"a buffer made and freed again", true,
       [](Buffers&) { owned::freePixels(owned::allocatePixels(kBuffer), kBuffer); }, false, true},
      {"a fresh scratch buffer used and freed", false,
       [](Buffers&) {
         owned::giveScratch(owned::takeScratch(kBuffer));
         owned::releaseScratch();
       },
       false, true},
      {"a buffer made and kept", true, [](Buffers& live) { live.push_back(owned::allocatePixels(kBuffer)); }, false,
       false},
      {"a buffer freed", true,
       [](Buffers& live) {
         owned::freePixels(live.back(), kBuffer);
         // The freed pointer must leave the list, or the cleanup after the case would free it
         // twice.
         live.pop_back();
       },
       false, false},
      {"a buffer freed and another made in its place", true,
       [](Buffers& live) {
         owned::freePixels(live.back(), kBuffer);
         live.back() = owned::allocatePixels(kBuffer);
       },
       false, false},
      {"the kept scratch buffer handed out and given back", true,
       [](Buffers&) { owned::giveScratch(owned::takeScratch(kBuffer)); }, false, false},
      {"malloc gave memory back", true, [](Buffers&) {}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A buffer left by the case before would otherwise be there for the case that needs a fresh
    // one.
    owned::releaseScratch();
    if (c.scratchKept) owned::giveScratch(owned::takeScratch(kBuffer));
    Buffers live{owned::allocatePixels(kBuffer)};
    CountingFigures source;
    source.heldFromSystem = 64 * raster::kMiB;
    raster::HeldMemoryFigures held(source);
    // Takes the footprint and heap readings the work is measured against, so the scratch and live
    // buffers must exist by now.
    raster::logMemoryFootprint("phase print", held);
    c.work(live);
    if (c.mallocGaveBack) source.heldFromSystem = 48 * raster::kMiB;
    EXPECT_EQ(held.renewUnlessUnchanged(), c.kept);
    // 1 MiB is still the reading taken for the log line, 2 MiB a fresh one.
    EXPECT_EQ(held.footprint(), (c.kept ? 1 : 2) * raster::kMiB);
    EXPECT_EQ(held.mallocUsage().inUse, 2) << "the heap figures are read again either way";
    // By case, none, one or two buffers are left here.
    for (std::uint8_t* buffer : live) owned::freePixels(buffer, kBuffer);
  }
  owned::releaseScratch();
}

TEST(HeldMemoryFigures, PageDoneKeepsTheFootprintOnlyWhenTheRenderHasOnlyFreedHeapMemorySince) {
  struct Case {
    const char* name;
    std::int64_t width, height;
    bool scratchKept, onlyFreed, mallocGaveBack;
    int footprintReads;
  };
  // Freeing the kept scratch buffer costs a large render a new reading. The small one, with
  // 999,000 pixels, leaves both the buffer and the held footprint alone.
  const Case cases[] = {{"only freed", 1000, 1000, false, true, false, 0},
                        {"a scratch buffer freed", 1000, 1000, true, true, false, 1},
                        {"ended before its passes", 1000, 1000, false, false, false, 1},
                        {"malloc gave memory back", 1000, 1000, false, true, true, 1},
                        {"small render", 999, 1000, true, true, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    raster::RasterOwnedImage::releaseScratch();
    if (c.scratchKept) raster::RasterOwnedImage::giveScratch(raster::RasterOwnedImage::takeScratch(2 * raster::kMiB));
    CountingFigures source;
    source.heldFromSystem = 64 * raster::kMiB;
    raster::HeldMemoryFigures held(source);
    raster::logMemoryFootprint("phase frame", held);  // the last pass's tag
    // Changed only after the log line has read 64 MiB, so that page-done finds less than the held
    // figure.
    if (c.mallocGaveBack) source.heldFromSystem = 48 * raster::kMiB;
    raster::PageRasterizer::logPageDone(c.width, c.height, 0, held, c.onlyFreed);
    EXPECT_EQ(source.footprintReads - 1, c.footprintReads);
    const bool small = c.width * c.height < raster::PageRasterizer::kLargeRenderPixels;
    EXPECT_EQ(source.heapReads, small ? 1 : 2) << "a large render's page-done reads the heap again";
    // The result tells whether a buffer was still kept, and the call also clears it away for what
    // runs next.
    EXPECT_EQ(raster::RasterOwnedImage::releaseScratch(), c.scratchKept && small)
        << "a large render frees the kept buffer, a small one leaves it";
  }
}

}  // namespace
