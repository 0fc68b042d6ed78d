/*
 * Turns an instruction address of this process into one line of text. symbolicateAddress() asks
 * the libdwfl session first, falls back to dladdr when that yields no module or no name, and hands
 * the result to frameLine(), which demangles the name. The session lives as long as the object and
 * can only find addresses in mappings that refresh() has reported, so the constructor calls it at
 * once.
 */
#include "watchdog/Symbolizer.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <elfutils/libdwfl.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace watchdog {
namespace {

// The session keeps a pointer to this table, so the table must outlive it; hence the namespace
// scope.
const Dwfl_Callbacks kProcessCallbacks = {
    .find_elf = dwfl_linux_proc_find_elf,
    .find_debuginfo = dwfl_standard_find_debuginfo,
    .section_address = nullptr,
    .debuginfo_path = nullptr,
};

// The last component of a file path; "" for names that are no path ("[vdso]", an anonymous mapping).
std::string imageName(const char* path) {
  if (!path || path[0] != '/') return {};
  const std::string text(path);
  return text.substr(text.rfind('/') + 1);
}

std::optional<FrameSymbol> lookUpWithLoader(std::uint64_t address) {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(address)), &info) == 0) return std::nullopt;
  FrameSymbol symbol{imageName(info.dli_fname), info.dli_sname ? info.dli_sname : "", std::nullopt};
  // A symbol at 0x1000 and an address of 0x1050 give offset 80. The comparison keeps the unsigned
  // subtraction from wrapping.
  if (info.dli_sname && info.dli_saddr) {
    const auto start = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(info.dli_saddr));
    symbol.offset = address >= start ? address - start : 0;
  }
  return symbol;
}

}  // namespace

std::string frameLine(std::uint64_t address, const std::optional<FrameSymbol>& symbol) {
  // "0x", up to 16 hex digits and the terminator take 19 bytes, so no 64-bit address is cut short.
  char hex[24];
  std::snprintf(hex, sizeof hex, "0x%" PRIx64, address);
  std::string line = hex;
  if (!symbol) return line;
  line += "  " + (symbol->image.empty() ? std::string("?") : symbol->image);
  if (symbol->name.empty()) return line;
  line += "  " + demangleSymbol(symbol->name);
  if (symbol->offset) line += " + " + std::to_string(*symbol->offset);
  return line;
}

std::string demangleSymbol(const std::string& name) {
  if (name.rfind("_Z", 0) != 0) return name;
  int status = 0;
  // The demangler returns a malloc'ed buffer, which has to go back through free() rather than
  // delete.
  std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status),
                                                        &std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : name;
}

Symbolizer::Symbolizer() : dwfl_(dwfl_begin(&kProcessCallbacks)) { refresh(); }

Symbolizer::~Symbolizer() {
  if (dwfl_) dwfl_end(dwfl_);
}

void Symbolizer::refresh() {
  // Without a session the lookups return early as well, and naming rests on dladdr alone.
  if (!dwfl_) return;
  // Adds what is new and keeps the modules (and their symbol tables) already read.
  dwfl_report_begin_add(dwfl_);
  dwfl_linux_proc_report(dwfl_, ::getpid());
  dwfl_report_end(dwfl_, nullptr, nullptr);
  mapped_ = true;
}

std::optional<FrameSymbol> Symbolizer::lookUpInSymbolTables(std::uint64_t address) {
  if (!dwfl_) return std::nullopt;
  if (!mapped_) refresh();
  Dwfl_Module* module = dwfl_addrmodule(dwfl_, address);
  if (!module) return std::nullopt;
  const char* moduleName = dwfl_module_info(module, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  FrameSymbol symbol{imageName(moduleName), {}, std::nullopt};
  GElf_Off offset = 0;
  GElf_Sym elfSymbol{};
  // The name points into memory owned by the session, so it is copied. When no symbol holds the
  // address, name and offset stay unset and the line ends with the image.
  if (const char* name = dwfl_module_addrinfo(module, address, &offset, &elfSymbol, nullptr, nullptr, nullptr)) {
    symbol.name = name;
    symbol.offset = offset;
  }
  return symbol;
}

std::string Symbolizer::symbolicateAddress(std::uint64_t address) {
  if (address == 0) return frameLine(0, std::nullopt);
  std::optional<FrameSymbol> symbol = lookUpInSymbolTables(address);
  if (!symbol || symbol->name.empty()) {
    // The loader knows exported names even where the file's tables could not be read.
    if (std::optional<FrameSymbol> exported = lookUpWithLoader(address)) {
      // If the module was already known, its image is kept and only name and offset come from the
      // loader, as a pair, since an offset means nothing without its own symbol. A loader answer
      // without a name changes nothing.
      if (!symbol) {
        symbol = exported;
      } else if (!exported->name.empty()) {
        symbol->name = exported->name;
        symbol->offset = exported->offset;
      }
    }
  }
  return frameLine(address, symbol);
}

}  // namespace watchdog
