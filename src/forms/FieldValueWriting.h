#pragma once
// Writes field values into the widgets of the form index. Read-only widgets are never written and signature
// fields never take a string. Check boxes are on for "1" or "on" in any letter case, off otherwise; a radio
// group given the on state of one of its buttons turns that one on (the others go off), "1" keeps the button
// already chosen or turns on its first writable widget, anything else turns all off.
// Text and choice widgets are written only when the value differs from what they hold. Main thread.

#include "forms/FieldValues.h"
#include "forms/FormIndex.h"

namespace forms {

void applyFieldValues(const FieldValues& values, const WidgetsByName& widgets);

}  // namespace forms
