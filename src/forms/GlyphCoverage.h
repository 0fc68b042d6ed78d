#pragma once
// Whether, and with which glyphs, a font can show a text. Any thread.
//
// A character is a user-perceived character (extended grapheme cluster); the character map answers per
// UTF-16 unit, so a character of several units (an emoji, a letter with a combining mark, CR LF) never has a
// glyph of its own.

#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <QStringView>

#include "platform/text/Font.h"

namespace forms::DocumentFont {

// Every UTF-16 unit of the text maps to a glyph other than 0; the empty text is covered by every font.
bool coversText(QStringView text, const text::Font& font);

// Exactly one glyph per character, in text order; nothing when any character has none. Empty for "".
std::optional<std::vector<text::GlyphId>> glyphs(QStringView text, const text::Font& font);

// The character map's glyph of a one-unit character, else the glyph of its fallback glyph name.
std::optional<text::GlyphId> characterGlyph(QStringView character, const text::Font& font);

// "space", "hyphen", "quotesingle", "quoteright", or any other one-scalar character below U+0080 itself.
std::optional<std::string> fallbackGlyphName(QStringView character);

}  // namespace forms::DocumentFont
