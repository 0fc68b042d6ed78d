// Feeds the cross-reference reader and the stream decoder with arbitrary bytes: a whole file for the
// section chain, and the same bytes cut into a stream dictionary and stream data for the decoder.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "objects/Dictionary.h"
#include "objects/OriginalFormSaveError.h"
#include "objects/StreamDecoding.h"
#include "objects/XRefSections.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const objects::ByteView bytes(data, size);

  try {
    const objects::SectionChain chain = objects::readSectionChain(bytes);
    for (const auto& [id, entry] : chain.entries) {
      if (const auto* place = std::get_if<objects::XRefEntry::Uncompressed>(&entry.kind))
        objects::readObject(bytes, place->offset);
    }
  } catch (const objects::OriginalFormSaveError&) {
  }

  // Up to the first NUL: a stream dictionary; after it: the stream's bytes.
  const std::string_view text = objects::latin1View(bytes);
  const std::size_t split = text.find('\0');
  const objects::ByteView dictionary = bytes.first(split == std::string_view::npos ? size : split);
  const objects::ByteView stream = split == std::string_view::npos ? objects::ByteView{} : bytes.subspan(split + 1);
  objects::decodeStream(stream, dictionary, size % 7);
  objects::inflateStream(stream, 1 << 20);
  objects::rewriteDictionaryValues(dictionary, [](const objects::Bytes& value) -> std::optional<objects::Bytes> {
    return objects::stringBytes(value);
  });
  return 0;
}
