#pragma once
// Shows field values on the pages: each value is written into its field's widgets, and every filled widget
// gets this program's own overlay (TextOverlay.h), named after its field and position so that the next
// application replaces it. Check boxes, radio buttons and signature fields never take or show a text.
//
// Main thread: it changes the live document's widgets and the pages' overlay lists.

#include <optional>
#include <set>

#include <QString>

#include "forms/FieldValues.h"
#include "forms/FormIndex.h"
#include "forms/FormTextStyle.h"
#include "forms/NameDrawOp.h"

namespace pdf {
class Document;
}

namespace forms {

// Writes the values and replaces the overlays of the widgets of `widgetsByName`, names in field order. With
// `pages` and `document` given, only widgets on those pages (0-based) and widgets on no page are touched.
// Where the document does not allow comments, old overlays go and no new one is added. A field with one
// widget whose own appearance does not replay is restyled to look as its overlay paints.
void applyVisibleFieldValues(const FieldValues& values, const std::optional<std::set<int>>& pages,
                             pdf::Document* document, const WidgetsByName& widgetsByName, const FormTextStyle& style);

// What the overlay of one widget paints for the value: the value's name draw operation for the widget's slot
// (its own appearance read as the form index reads it). Nothing for an empty value.
std::optional<NameDrawOp> overlayDrawOp(const QString& value, const FormSlot& slot, const FormTextStyle& style);

}  // namespace forms
