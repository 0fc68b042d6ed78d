#pragma once
// Names the addresses of this process's frames: libdw reads the symbol tables of every mapped file (so static
// functions and the linked-in MuPDF are named too); dladdr is the fallback where libdw finds nothing.

#include <cstdint>
#include <optional>
#include <string>

struct Dwfl;

namespace watchdog {

// What is known of an address: the file it lies in ("" when the file has no path), and the symbol that
// holds it with the address's distance from the symbol's start (no name when none holds it).
struct FrameSymbol {
  std::string image;
  std::string name;
  std::optional<std::uint64_t> offset;
};

// "0x1a2b" alone when nothing is known; else "0x1a2b  image", "0x1a2b  image  name" or
// "0x1a2b  image  name + 42" as far as the symbol goes; "?" stands for an image without a path.
std::string frameLine(std::uint64_t address, const std::optional<FrameSymbol>& symbol);

// "_Z" names demangled ("_ZN3foo3barEv" -> "foo::bar()"); others, and names the demangler refuses, unchanged.
std::string demangleSymbol(const std::string& name);

// One per reporting thread: it keeps the symbol tables it has read between reports.
class Symbolizer {
 public:
  Symbolizer();
  ~Symbolizer();
  Symbolizer(const Symbolizer&) = delete;
  Symbolizer& operator=(const Symbolizer&) = delete;

  // Reads this process's mappings again: libraries may have been loaded since the last report.
  void refresh();
  // frameLine() for the address; 0 gives "0x0".
  std::string symbolicateAddress(std::uint64_t address);

 private:
  std::optional<FrameSymbol> lookUpInSymbolTables(std::uint64_t address);

  Dwfl* dwfl_ = nullptr;
  bool mapped_ = false;  // refresh() ran at least once
};

}  // namespace watchdog
