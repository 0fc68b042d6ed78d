#pragma once
// Check boxes and radio groups are written as names: /V and each widget's /AS take the widget's own
// on-state name or /Off; their appearance streams stay as they are. Values are read as ButtonValues.h
// says: a check box is on for "1" or "on"; a radio group turns on exactly the buttons of the state its
// value names, keeps its chosen button for "1" and turns all off for "0". Only what differs from the file
// is written, and a field without /V gets none for being off.

#include <QString>

#include <cstdint>

#include "document/SaveState.h"

namespace document {

// Whether the field's flags (/Ff) make it a radio group or a push button.
bool isRadioFlags(std::int64_t flags);
bool isPushButtonFlags(std::int64_t flags);

// Writes the button field `id` (and its widgets) into the update; a push button is left alone.
void writeButtonValue(SaveState& state, std::int64_t id, const QString& value, std::int64_t flags);

}  // namespace document
