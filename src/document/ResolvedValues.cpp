/*
 * Follows a raw PDF value to the dictionary it stands for, working on bytes: a key's value is
 * looked up, then taken in place or fetched from the graph by object number. A step that finds
 * nothing ends the search with an empty result.
 */
#include "document/ResolvedValues.h"

#include <array>

#include "objects/Dictionary.h"

namespace document {

std::optional<std::int64_t> referencedObject(core::ByteView value) {
  // Read in place: the form walk asks this of every widget's /AP /N.
  std::array<std::string_view, 3> pieces;
  // For "12 0 R" the pieces are 12, 0 and R, and 12 is returned. The generation must be a number
  // but is then dropped.
  if (objects::firstWhitespacePieces(objects::latin1View(value), pieces.data(), pieces.size()) != 3 ||
      pieces[2] != "R" || !objects::decimalInteger(pieces[1]))
    return std::nullopt;
  return objects::decimalInteger(pieces[0]);
}

std::optional<core::Bytes> resolvedDictionary(objects::PDFGraph& graph, core::ByteView value) {
  const auto start = objects::skipWhitespaceAndComments(value, 0);
  // Two brackets are needed because a single one opens a hexadecimal string; the length test keeps
  // the second read inside the value.
  if (start + 1 < static_cast<std::int64_t>(value.size()) && value[start] == '<' && value[start + 1] == '<')
    return core::Bytes(value.begin() + start, value.end());
  const auto id = referencedObject(value);
  if (!id) return std::nullopt;
  auto object = graph.object(*id);
  if (!object || !object->dictionary) return std::nullopt;
  return std::move(object->dictionary);
}

std::optional<core::Bytes> dictionaryUnder(objects::PDFGraph& graph, core::ByteView dictionary, std::string_view key) {
  const auto value = objects::dictionaryValue(key, dictionary);
  if (!value) return std::nullopt;
  return resolvedDictionary(graph, *value);
}

}  // namespace document
