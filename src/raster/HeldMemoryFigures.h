// raster-internal: include only from src/raster and its own tests, benchmarks and fuzzers.
#pragma once
// The process's memory figures read once and given again until renewed. Reading the footprint walks every
// mapping of the process: where a render logs several footprint tags with nothing allocated or freed between
// them, one reading serves them all.

#include <cstdint>
#include <optional>

#include "platform/core/MemoryFigures.h"
#include "raster/RasterOwnedImage.h"

namespace raster {

class HeldMemoryFigures final : public core::MemoryFigures {
 public:
  explicit HeldMemoryFigures(core::MemoryFigures& source = core::MemoryFigures::system()) : source_(source) {}

  // Each figure is read from the source the first time it is asked for after construction or renew().
  std::optional<std::int64_t> footprint() const override;
  core::MallocUsage mallocUsage() const override;
  std::optional<core::MallocUsage> purgeable() const override;
  // Relieves the source; the figures are read again afterwards.
  std::int64_t relieve() override;

  // Forgets what was read: memory has been allocated or freed since.
  void renew();
  // After memory was only freed since the last reading: reads the heap figures again and keeps the footprint
  // when malloc holds as much from the system as before. A free leaves every page where it was unless malloc
  // gives memory back (trimming a heap or unmapping a block), and that lowers what it holds. Otherwise (or
  // with no heap figures to compare) the footprint is read again when next asked for. Whether it was kept.
  bool renewAfterFreeing();
  // After work that may have allocated or freed anything: as renewAfterFreeing, and the footprint is kept only
  // when the pixel memory marks too are as they were when it was read (see RasterOwnedImage): what the work
  // made it freed again, and it left the kept scratch buffer alone. Whether it was kept.
  bool renewUnlessUnchanged();

 private:
  core::MemoryFigures& source_;
  mutable std::optional<std::optional<std::int64_t>> footprint_;
  mutable RasterOwnedImage::PixelMemoryMark pixelsAtFootprint_;  // as the footprint was read
  mutable std::optional<core::MallocUsage> heap_;
  mutable std::optional<std::optional<core::MallocUsage>> purgeable_;
};

}  // namespace raster
