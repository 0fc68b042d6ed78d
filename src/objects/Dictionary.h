#pragma once
// Values and dictionaries over raw PDF bytes: where one value ends, a walk of a dictionary's top-level
// entries that can rebuild it or only read it, and key lookups. There is no parsed object tree: every
// lookup walks the bytes of the first dictionary in the buffer it is given.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "objects/Syntax.h"

namespace objects {

// Receives the key (without "/"), the value's extent [start, end) and the whole buffer. Absent keeps
// the entry, empty bytes drop it, other bytes replace the value. It may throw; the walk passes it on.
using DictionaryTransform =
    std::function<std::optional<Bytes>(const std::string& key, std::int64_t start, std::int64_t end, ByteView buffer)>;
using ValueTransform = std::function<std::optional<Bytes>(const Bytes& value)>;
// Receives a key (without "/") and its value's bytes, both views into the walked buffer.
using EntryVisitor = std::function<void(std::string_view key, ByteView value)>;

std::optional<std::int64_t> valueEnd(ByteView buffer, std::int64_t index);
// `open` is "<<" or "[", `close` is ">>" or "]".
std::optional<std::int64_t> balancedEnd(ByteView buffer, std::int64_t index, std::string_view open,
                                        std::string_view close);

// The rebuilt buffer, or the input unchanged when the first dictionary is not walked to its ">>".
Bytes rewriteDictionary(ByteView buffer, const DictionaryTransform& transform);
Bytes rewriteDictionaryValues(ByteView buffer, const ValueTransform& transform);
// Reads the top-level entries of the first dictionary in order without building anything, for a reader
// that needs several keys of one dictionary. False when the walk stops before the closing ">>"; the
// entries read until then have been visited.
bool visitDictionaryEntries(ByteView buffer, const EntryVisitor& visit);

// The raw bytes of a top-level key's value in the first dictionary of the buffer; the last one wins.
std::optional<Bytes> dictionaryValue(std::string_view key, ByteView buffer);
// The same value as a view into the buffer, for a reader that does not keep it.
std::optional<ByteView> dictionaryValueInPlace(std::string_view key, ByteView buffer);
// The whole value, trimmed, as one decimal integer ("12 0 R" gives nothing).
std::optional<std::int64_t> integerValue(std::string_view key, ByteView buffer);
// The first space- or line-break-separated piece of the value as a decimal integer ("12 0 R" gives 12).
std::optional<std::int64_t> referenceValue(std::string_view key, ByteView buffer);
// The object numbers of the indirect references in an array value, in order.
std::vector<std::int64_t> referenceIDs(ByteView arrayBytes);

}  // namespace objects
