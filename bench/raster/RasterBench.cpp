// Pixel memory of the rasteriser, each against a peer measured in the same run:
// - the display copy of a letter page at 2x against Qt's own red/blue swap of the same pixels;
// - a pass's buffer taken from the kept scratch buffer against mapping and unmapping one each time;
// - a band loop spread by core::parallelFor against the same loop on one thread.
// A display copy of this size lives in a fresh mapping; where first touches of new pages are dear (virtual
// machines), BM_MappedEachTimePeer shows how much of BM_DisplayCopy that alone takes.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include <QImage>

#include "platform/core/ParallelFor.h"
#include "raster/RasterOwnedImage.h"

namespace {

namespace owned = raster::RasterOwnedImage;

constexpr int kWidth = 1224, kHeight = 1584;  // US Letter at 2 pixels per point
constexpr std::size_t kBytes = std::size_t{kWidth} * kHeight * 4;

raster::RasterImage letterRaster() {
  std::uint8_t* pixels = owned::allocateBySizeRule(kBytes);
  for (std::size_t i = 0; i < kBytes; ++i) pixels[i] = static_cast<std::uint8_t>(i * 7);
  return *owned::wrapPixels(pixels, kBytes, kWidth, kHeight, gfx::PixelOrder::rgba);
}

void BM_DisplayCopy(benchmark::State& state) {
  const raster::RasterImage raster = letterRaster();
  for (auto _ : state) {
    raster::RasterImage copy = owned::displayCopy(raster);
    benchmark::DoNotOptimize(copy.bytes().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_DisplayCopy)->Unit(benchmark::kMillisecond);

void BM_QtRgbSwapPeer(benchmark::State& state) {
  const QImage image = letterRaster().image();
  for (auto _ : state) {
    QImage swapped = image.rgbSwapped();
    benchmark::DoNotOptimize(swapped.constBits());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_QtRgbSwapPeer)->Unit(benchmark::kMillisecond);

// One pass over a page-sized buffer: take it, write every page of it, give it back.
void BM_ScratchReused(benchmark::State& state) {
  owned::releaseScratch();
  for (auto _ : state) {
    owned::Scratch scratch = owned::takeScratch(kBytes);
    for (std::size_t i = 0; i < kBytes; i += 4096) scratch.address[i] = 1;
    owned::giveScratch(scratch);
  }
  owned::releaseScratch();
}
BENCHMARK(BM_ScratchReused)->Unit(benchmark::kMicrosecond);

void BM_MappedEachTimePeer(benchmark::State& state) {
  for (auto _ : state) {
    std::uint8_t* buffer = owned::allocatePixels(kBytes);
    for (std::size_t i = 0; i < kBytes; i += 4096) buffer[i] = 1;
    owned::freePixels(buffer, kBytes);
  }
}
BENCHMARK(BM_MappedEachTimePeer)->Unit(benchmark::kMicrosecond);

// 64 bands of some arithmetic each.
void band(std::size_t index, std::vector<double>& out) {
  double sum = 0;
  for (int i = 0; i < 20'000; ++i) sum += std::sqrt(static_cast<double>(index * 20'000 + i));
  out[index] = sum;
}

void BM_ParallelForBands(benchmark::State& state) {
  std::vector<double> out(64);
  for (auto _ : state) {
    core::parallelFor(out.size(), [&](std::size_t i) { band(i, out); });
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ParallelForBands)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SerialBandsPeer(benchmark::State& state) {
  std::vector<double> out(64);
  for (auto _ : state) {
    for (std::size_t i = 0; i < out.size(); ++i) band(i, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_SerialBandsPeer)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
