#pragma once
// The working state of one incremental save, dropped when the save returns.

#include <cstdint>
#include <map>

#include "document/UpdateFormat.h"
#include "objects/PDFGraph.h"

namespace document {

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

  std::int64_t take() { return next++; }
};

}  // namespace document
