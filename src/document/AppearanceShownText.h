#pragma once
// Reads back what an appearance stream shows, through the fonts it names, so that a value whose stream was
// made elsewhere (by another program, or by a road that lost letters) is not taken as shown when it is not.
// Simple fonts decode through their single-byte encoding and, when embedded, must have the glyphs; composite
// fonts decode through their /ToUnicode map with two-byte codes. Anything else cannot be read back and
// counts as showing nothing.

#include <QString>

#include <optional>

#include "objects/PDFGraph.h"

namespace document {

// The text the stream shows, its strings joined in order, or nothing when a string cannot be read back.
std::optional<QString> shownText(objects::PDFGraph& graph, core::ByteView streamDictionary, core::ByteView stream);

// True when the shown text is the value, white space aside: lines, comb cells and word gaps are laid out
// by position, not by the characters shown.
bool showsSameText(const QString& shown, const QString& value);

}  // namespace document
