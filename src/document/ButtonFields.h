#pragma once
// Check boxes and radio groups are written as names: /V and each widget's /AS take the widget's own
// on-state name or /Off; their appearance streams stay as they are. A value turns a button on when it is
// "1" or, in any case, "on"; a radio group turns on its first widget that has an on state, or the widgets whose
// on state the value names.

#include <QString>

#include <cstdint>

#include "document/SaveState.h"

namespace document {

// Whether the field's flags (/Ff) make it a radio group or a push button.
bool isRadioFlags(std::int64_t flags);
bool isPushButtonFlags(std::int64_t flags);
bool turnsButtonOn(const QString& value);

// Writes the button field `id` (and its widgets) into the update; a push button is left alone.
void writeButtonValue(SaveState& state, std::int64_t id, const QString& value, std::int64_t flags);

}  // namespace document
