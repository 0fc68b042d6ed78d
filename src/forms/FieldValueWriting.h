#pragma once
// Writes field values into the widgets of the form index. Read-only widgets are never written and signature
// fields never take a string; push buttons take nothing. Buttons take values as ButtonValues.h says. A
// widget is written only when the value differs from what it shows. Main thread.

#include "forms/FieldValues.h"
#include "forms/FormIndex.h"

namespace forms {

void applyFieldValues(const FieldValues& values, const WidgetsByName& widgets);

}  // namespace forms
