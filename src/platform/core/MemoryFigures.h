#pragma once
// The process's memory figures as the memory diagnostics and the raster cache read them.
//
// Linux stand-ins: the footprint is the proportional set size (Pss) of /proc/self/smaps_rollup, which charges
// shared pages by share and so tracks what this process costs the machine; where the kernel gives no Pss line
// the resident size (Rss) is used. The heap figures come from mallinfo2(). glibc has no purgeable memory, so
// the purgeable totals are 0/0. Tests replace the whole source (a reader that fails, fixed figures).

#include <cstdint>
#include <optional>
#include <string_view>

namespace core {

struct MallocUsage {
  std::int64_t inUse = 0;      // bytes handed out by malloc
  std::int64_t allocated = 0;  // bytes malloc holds from the system
};

class MemoryFigures {
 public:
  virtual ~MemoryFigures() = default;

  // Bytes; nothing when the figure cannot be read.
  virtual std::optional<std::int64_t> footprint() const;
  virtual MallocUsage mallocUsage() const;
  // In use and allocated bytes of purgeable memory; nothing when unreadable.
  virtual std::optional<MallocUsage> purgeable() const;
  // Gives free heap memory back to the system; returns the bytes given back (never negative).
  virtual std::int64_t relieve();

  // The figures of this process.
  static MemoryFigures& system();
};

// The footprint in bytes from the text of smaps_rollup: its Pss line, else its Rss line; nothing without either.
std::optional<std::int64_t> footprintFromSmapsRollup(std::string_view text);
// The value in bytes of a "Name:   123 kB" line of a /proc status-like text; nothing when absent.
std::optional<std::int64_t> procKilobyteField(std::string_view text, std::string_view name);

}  // namespace core
