#pragma once
// A new appearance stream showing one line of text, with its font, put into the update: in a standard
// font with WinAnsiEncoding when the text has WinAnsi codes, else in an embedded subset of a font that has
// its characters. Shared by filled fields and new text boxes.

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

#include "document/AppearanceStreams.h"
#include "document/SaveState.h"

namespace document {

struct NewAppearanceRequest {
  QString text;
  LineStyle style;          // style.fontResource names the font in the stream's resources
  std::string baseFont;     // the /BaseFont of a standard-font appearance, as a PDF name
  std::string measureFont;  // the standard font whose widths place the text
  AppearanceFrame frame;
};

// The numbers `font` and `stream` are the caller's, taken in the order the update numbers its objects. The
// stream's bytes are encrypted for its number in an encrypted file (throws
// OriginalFormSaveError::unsupportedEncryption when that fails). False when no appearance could be made;
// nothing is then added. An appearance in an embedded font is only noted here: writeEmbeddedAppearances
// writes it.
bool addTextAppearance(SaveState& state, const NewAppearanceRequest& request, std::int64_t font, std::int64_t stream);

// Once the save has met every new appearance: those in embedded fonts are drawn together and written, so that
// the update carries one subset of each face, shared by all of them, instead of one for each. Their fonts
// take the numbers the callers took first, then the save's next ones. Should drawing them together fail,
// each is written with fonts of its own.
void writeEmbeddedAppearances(SaveState& state);

}  // namespace document
