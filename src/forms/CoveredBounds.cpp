/*
 * Compares each operation's standardized rectangle with the bounds until one matches; no
 * operations means not covered.
 */
#include "forms/CoveredBounds.h"

#include "forms/AppearanceStreams.h"

namespace forms {

bool isCovered(const gfx::Rect& bounds, std::span<const NameDrawOp> ops) {
  for (const NameDrawOp& op : ops)
    if (AppearanceReplay::rectMatchesBounds(op.bounds.standardized(), bounds)) return true;
  return false;
}

}  // namespace forms
