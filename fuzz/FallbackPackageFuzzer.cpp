// Feeds arbitrary bytes to the fallback package reader: every file the application opens passes through
// it, so it must never crash, hang or allocate more than the data can expand to.
#include <cstddef>
#include <cstdint>

#include "document/FallbackPackage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace document::PDFWriting::FendryPackage;
  const core::ByteView bytes(data, size);
  const ReadResult result = read(bytes);
  // A file is either whole, or cut at the legacy marker with what follows it read.
  if (result.visible.size() > size) __builtin_trap();
  (void)inlineValue("Template", bytes);
  return 0;
}
