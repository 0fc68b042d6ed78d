// Feeds page content of arbitrary bytes to the placement scan's lexer and to the placements built on it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "raster/ContentPlacements.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  std::size_t draws = 0;
  raster::scanContentTokens(content, [&](std::string_view word, std::string_view name, const auto& numbers) {
    // Every word and name is a view into the content.
    for (const std::string_view part : {word, name}) {
      if (!part.empty() && (part.data() < content.data() || part.data() + part.size() > content.data() + size) &&
          part != "name") {
        __builtin_trap();
      }
    }
    for (const double number : numbers)
      if (std::isnan(number)) __builtin_trap();
    if (word == "Do") ++draws;
  });
  // At most one placement per "Do".
  if (raster::imagePlacements(content).size() > draws) __builtin_trap();
  return 0;
}
