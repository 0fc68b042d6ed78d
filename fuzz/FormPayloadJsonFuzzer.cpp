// Feeds arbitrary bytes to the form payload's JSON reader, which reads what a fallback package carries.
// Whatever the bytes, a payload it accepts writes back to JSON that reads as the same payload.
#include <cstddef>
#include <cstdint>

#include "forms/FormPayloadJson.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace forms::PDFWriting::FendryPackage;
  const auto payload = decodeFormPayload(core::ByteView(data, size));
  if (!payload) return 0;
  // Writing refuses only numbers that are not finite, which JSON cannot hold.
  const auto written = encodeFormPayload(*payload);
  if (!written) __builtin_trap();
  const auto again = decodeFormPayload(*written);
  if (!again || !(*again == *payload)) __builtin_trap();
  return 0;
}
