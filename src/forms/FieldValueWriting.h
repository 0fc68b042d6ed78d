#pragma once
// Writes field values into the widgets of the form index. Read-only widgets are never written and signature
// fields never take a string. Check boxes are on for "1" or "on" in any letter case, off otherwise; a radio
// group given "1" turns on its first writable widget only (the group's others go off), "0" turns all off.
// Text and choice widgets are written only when the value differs from what they hold. Main thread.

#include "forms/FieldValues.h"
#include "forms/FormIndex.h"

namespace forms {

void applyFieldValues(const FieldValues& values, const WidgetsByName& widgets);

}  // namespace forms
