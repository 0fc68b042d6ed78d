/*
 * Lets repeated edits of one object within a save build on each other: put remembers the
 * dictionary it serialized, and currentDictionary prefers that to the file's own.
 */
#include "document/SaveState.h"

#include "document/NeedAppearances.h"

namespace document {

Bytes SaveState::currentDictionary(const objects::PDFObject& object) const {
  if (const auto found = rewritten.find(object.id); found != rewritten.end()) return found->second;
  return writableDictionary(graph, object);
}

void SaveState::put(const objects::PDFObject& object, Bytes dictionary) {
  table[object.id] = serializeObject(object.id, object.generation, dictionary);
  // Comes after serialization because the move gives the bytes away.
  rewritten[object.id] = std::move(dictionary);
}

}  // namespace document
