#pragma once
// Values of the original file that may stand in place or behind an indirect reference.

#include <cstdint>
#include <optional>

#include "objects/PDFGraph.h"

namespace document {

// The object number of a value that is exactly an indirect reference ("12 0 R"), else nothing.
std::optional<std::int64_t> referencedObject(core::ByteView value);

// The dictionary a value stands for: the value itself when it is one, else the dictionary of the object it
// refers to. Strings inside are as stored (still encrypted in an encrypted file, unless the object came
// from an object stream).
std::optional<core::Bytes> resolvedDictionary(objects::PDFGraph& graph, core::ByteView value);

// The dictionary under a key of a dictionary, inline or referenced.
std::optional<core::Bytes> dictionaryUnder(objects::PDFGraph& graph, core::ByteView dictionary, std::string_view key);

}  // namespace document
