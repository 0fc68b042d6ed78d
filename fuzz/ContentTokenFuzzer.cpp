// Feeds page content of arbitrary bytes to the content tokenizer, every array read to its deepest level.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "raster/ContentToken.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  const auto tokens = raster::tokenizeContent(content);
  // The pulled form must agree with the expanded one on the number of top-level tokens.
  raster::ContentTokenizer pulled(content);
  std::size_t count = 0;
  while (pulled.next()) ++count;
  if (count != tokens.size()) __builtin_trap();
  return 0;
}
