/*
 * Reads the process's memory use from two sources: /proc text, searched line by line and converted
 * from kilobytes to bytes, and glibc's malloc counters. A /proc figure that cannot be read or
 * parsed comes back as nothing, so callers can tell it from a real zero. Parsing is kept apart
 * from file reading and works on any text handed to it.
 */
#include "platform/core/MemoryFigures.h"

#include <malloc.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <string>

namespace core {

namespace {

std::optional<std::string> readProcFile(const char* path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

}  // namespace

std::optional<std::int64_t> procKilobyteField(std::string_view text, std::string_view name) {
  std::size_t lineStart = 0;
  while (lineStart < text.size()) {
    std::size_t lineEnd = text.find('\n', lineStart);
    if (lineEnd == std::string_view::npos) lineEnd = text.size();
    const std::string_view line = text.substr(lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 1;
    // The colon must follow the name directly, so a search for "Pss" passes over a "Pss_Anon:"
    // line.
    if (line.size() <= name.size() || line.substr(0, name.size()) != name || line[name.size()] != ':') continue;
    std::string_view rest = line.substr(name.size() + 1);
    const std::size_t digits = rest.find_first_not_of(" \t");
    if (digits == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(digits);
    std::int64_t kilobytes = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), kilobytes);
    // The upper bound keeps the multiplication below from overflowing; a field of 123 kB gives
    // 125952.
    if (error != std::errc() || kilobytes < 0 || kilobytes > INT64_MAX / 1024) return std::nullopt;
    return kilobytes * 1024;
  }
  return std::nullopt;
}

std::optional<std::int64_t> footprintFromSmapsRollup(std::string_view text) {
  // A Pss line without a usable number falls through to Rss too, just like a missing one.
  if (auto pss = procKilobyteField(text, "Pss")) return pss;
  return procKilobyteField(text, "Rss");
}

std::optional<std::int64_t> MemoryFigures::footprint() const {
  const auto text = readProcFile("/proc/self/smaps_rollup");
  if (!text) return std::nullopt;
  return footprintFromSmapsRollup(*text);
}

MallocUsage MemoryFigures::mallocUsage() const {
  const struct mallinfo2 info = mallinfo2();
  // Large blocks are mapped on their own (hblkhd) and count both as used and as held.
  return {static_cast<std::int64_t>(info.uordblks + info.hblkhd), static_cast<std::int64_t>(info.arena + info.hblkhd)};
}

std::optional<MallocUsage> MemoryFigures::purgeable() const {
  return MallocUsage{};
}

std::int64_t MemoryFigures::relieve() {
  // The result is the drop in held bytes across the trim; other threads may allocate in between,
  // hence the floor at zero.
  const std::int64_t before = mallocUsage().allocated;
  malloc_trim(0);
  return std::max<std::int64_t>(0, before - mallocUsage().allocated);
}

MemoryFigures& MemoryFigures::system() {
  static MemoryFigures figures;
  return figures;
}

}  // namespace core
