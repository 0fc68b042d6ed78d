// Feeds arbitrary bytes to the fallback package's classic-PDF scanner, each reader on its own: the newest
// table and every table its /Prev chain names, the trailer values, each object's stream through the table,
// hex strings, and the inflater with a size claimed by the file. Whatever the bytes, the readers answer
// within the bytes, a stream's length is what was claimed, and deflated data inflates back to itself.
#include <cstddef>
#include <cstdint>
#include <set>

#include "document/PackageScanner.h"

namespace {

using namespace document::PDFWriting::ClassicPDF;

void check(bool holds) {
  if (!holds) __builtin_trap();
}

// Reads every table of the /Prev chain and every stream its rows lead to; a loop in the chain ends it.
void readTables(ByteView bytes) {
  std::set<std::int64_t> seen;
  std::optional<XRefTable> table = readXRefTable(bytes);
  while (table && seen.insert(table->offset).second) {
    const auto end = static_cast<std::int64_t>(bytes.size());
    check(table->offset >= 0 && table->offset < end && table->tail > table->offset && table->tail <= end);
    (void)trailerValue("Root", bytes, table->tail);
    (void)trailerValue("Encrypt", bytes, table->tail);
    int streams = 0;
    for (const auto& [number, entry] : table->entries) {
      if (++streams > 64) break;
      (void)streamData(number, table->entries, bytes);
    }
    const auto previous = integerForKey("Prev", bytes, table->tail);
    table = previous ? readXRefTableAt(bytes, *previous) : std::nullopt;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ByteView bytes(data, size);
  readTables(bytes);

  (void)integerAfter("/Size", bytes);
  for (std::int64_t at = find(bytes, "<"), count = 0; at >= 0 && count < 16; at = find(bytes, "<", at + 1), ++count) {
    if (const auto hex = hexString(bytes, at)) check(hex->size() <= (size - static_cast<std::size_t>(at)) / 2);
  }

  // The first byte scales the size the data claims to inflate to, the rest is the data.
  if (size > 0) {
    const ByteView rest = bytes.subspan(1);
    const std::int64_t claimed = static_cast<std::int64_t>(data[0]) * static_cast<std::int64_t>(rest.size() + 1);
    if (const auto inflated = inflate(rest, claimed)) check(static_cast<std::int64_t>(inflated->size()) == claimed);
  }
  if (const auto deflated = deflate(bytes)) {
    const auto inflated = inflate(*deflated, static_cast<std::int64_t>(size));
    check(inflated && *inflated == Bytes(bytes.begin(), bytes.end()));
  }
  return 0;
}
