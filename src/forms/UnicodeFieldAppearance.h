#pragma once
// A text field whose value has characters its own font cannot encode (a name like "Zoë Łódź" in a field
// set in Helvetica with WinAnsi) would show dots where they stand. Such a field gets a normal appearance of
// our own: the characters the field's standard font can encode stay in that font, and every other one is
// drawn in an embedded Unicode face (a subset, Identity-H, with a ToUnicode map), so that every character
// shows and extracts. Main thread: it changes the live document.

#include <QStringView>

namespace pdf {
class Document;
class Widget;
}  // namespace pdf

namespace forms {

// True when every character is a line break or has a WinAnsi code, which the standard fonts show.
bool encodableInStandardFont(QStringView text);

// Whether the platform's own appearance would lose characters of the widget's value: any that the standard
// fonts cannot encode, and in a comb field any beyond ASCII (the platform's comb layout writes them as dots).
bool needsUnicodeAppearance(const pdf::Widget& widget, QStringView value);

// Writes the widget's normal appearance for its current value. Nothing for a widget on no page.
void writeUnicodeAppearance(pdf::Widget& widget);

// Has every text value set on a widget from now on drawn by us where the platform's drawing would lose
// characters (and the form's /NeedAppearances settled then), whichever road sets it. Idempotent.
void useOwnTextAppearances();

// A form whose /NeedAppearances asks readers to draw fields themselves would have them draw our values
// again, in the field's font alone. Once a value needs our appearance, every text and choice field of the
// document gets a real appearance (ours where its value needs one, the platform's otherwise) and the flag
// is cleared, so that every reader shows what is written. Nothing when the flag is not set.
void settleNeedAppearances(pdf::Document& document);

}  // namespace forms
