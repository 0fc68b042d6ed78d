#pragma once
// Whether a name draw operation sits on an annotation: its rectangle matches the annotation's bounds when
// their centre x, centre y, width and height each differ by less than 2 points. Pure; any thread.

#include <span>

#include "forms/NameDrawOp.h"
#include "platform/gfx/Rect.h"

namespace forms {

// Some operation's rectangle matches the bounds.
bool isCovered(const gfx::Rect& bounds, std::span<const NameDrawOp> ops);

}  // namespace forms
