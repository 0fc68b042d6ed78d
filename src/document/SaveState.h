#pragma once
// The working state of one incremental save, dropped when the save returns.

#include <cstdint>
#include <map>
#include <vector>

#include "document/AppearanceFontServices.h"
#include "document/UpdateFormat.h"
#include "objects/PDFGraph.h"

namespace document {

// A new appearance in an embedded font, to be written once the save has met them all: what it shows, and the
// numbers its caller took for its font and its stream.
struct EmbeddedLine {
  LineToDraw line;
  std::int64_t font = 0;
  std::int64_t stream = 0;
};

struct SaveState {
  explicit SaveState(objects::PDFGraph& g) : graph(g), next(g.maxID() + 1) {}

  objects::PDFGraph& graph;
  NewObjectTable table;
  // The next free object number; only ever counts up.
  std::int64_t next;
  bool needsAppearances = false;
  // Dictionaries (or arrays) this save already rewrote, by object number, so that a second edit of the same
  // object builds on the first.
  std::map<std::int64_t, Bytes> rewritten;
  // The new appearances in embedded fonts met so far, in order, until they are written.
  std::vector<EmbeddedLine> embeddedLines;

  std::int64_t take() { return next++; }

  // The object's dictionary as this save last wrote it, or as the file has it (ready to be written back).
  Bytes currentDictionary(const objects::PDFObject& object) const;
  // Puts the object, with this dictionary and no stream, into the update.
  void put(const objects::PDFObject& object, Bytes dictionary);
};

}  // namespace document
