#pragma once
// A filled text field's value and the appearance that shows it: the field's existing stream with its last
// shown string replaced when the stream's own font can show the value and no other widget shares it, else
// a new one-line appearance built from the field's /DA, /Rect, /Q, /MK /R and comb flag.

#include <QString>

#include <cstdint>
#include <optional>

#include "document/FormFieldTree.h"
#include "document/SaveState.h"

namespace document {

// The existing appearance stream `appearance` with its last "Tj" operand showing the value; false when
// the stream cannot be rewritten in place (shared, several text operators, no usable operand, or a font
// that cannot show the value). On success the stream is in the update under its own number.
bool rewriteAppearanceInPlace(SaveState& state, const FormFieldTree& tree, std::int64_t appearance,
                              const QString& value);

// A new appearance for the field; its number, or nothing when the field has no usable /Rect (no number
// is then taken) or no font could show the value. A widget of a field (`parent`) takes the field's /DA,
// /Q and flags where it has none of its own.
std::optional<std::int64_t> makeFieldAppearance(SaveState& state, ByteView fieldDictionary, std::int64_t id,
                                                const QString& value, std::optional<std::int64_t> parent = std::nullopt);

// True when the text (or choice) field already holds the value and has an appearance that shows it: a save
// writes nothing for it.
bool showsTextValue(objects::PDFGraph& graph, std::int64_t id, const QString& value);

// When no field was left asking for an appearance: whether every text and choice field with a value that
// this save did not write shows it, so that the form no longer needs to ask readers to draw its fields.
bool everyValuedFieldShowsValue(SaveState& state, const FormFieldTree& tree);

// Writes a text (or choice) field's /V and appearance, as the save's step for one field object. True when
// the field already holds the value and has an appearance: nothing is then written, on any save of the file.
bool writeTextValue(SaveState& state, const FormFieldTree& tree, std::int64_t id, const QString& value);

}  // namespace document
